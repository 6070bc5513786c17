// What the form says is what runs: an edit of a running task's expression is
// applied when it is valid and editing finishes, and otherwise leaves the task
// running on what it ran, saying so; a text typed and not applied yet is shown
// as such; a run that did nothing says why on "Last run:" and in the log; a
// name typed in the header is kept without Enter. Through the panel's widgets.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "EditableLabel.h"
#include "RunTimes.h"
#include "SchedulerMainView.h"
#include "TabHeader.h"
#include "TaskTestSupport.h"
#include "ViewTestAccess.h"
#include "cronkit/civil.h"
#include "cronkit/cron_data.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"

using namespace tasktest;

namespace {

const QString kRedBorder = QStringLiteral("border:2px solid red");
const char kStillAt23[] = "Still runs: At 23:00 every day";

void Clear(QLineEdit* field) {
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
}

bool InErrorColour(QWidget* task, QLabel* label) {
  return label->palette().color(QPalette::WindowText) ==
         ExpressionExplainer::ErrorColour(task->palette().color(QPalette::Window));
}

}  // namespace

class TestTaskEdits : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<SchedulerMainView> view;
  SchedulerMainViewTestAccess::Seams real_seams{};
  // The present of the panel and its tasks, pinned by init; read in UTC.
  cronkit_test::ManualClocks pinned;

  nlohmann::json Saved() const {
    return nlohmann::json::parse(host->ReadSettings().toStdString(), nullptr, /*allow_exceptions=*/false);
  }
  // Waits until the view has written the file once more than `after` times.
  bool WaitForSave(std::uint64_t after) {
    return QTest::qWaitFor([&] { return SchedulerMainViewTestAccess::SavesWritten(*view) > after; }, 10000);
  }

  // The panel, shown and active, with one stopped task on `expression`,
  // after its restore.
  ScheduledTask* PanelWithTask(const QString& expression) {
    view = std::make_unique<SchedulerMainView>(host.get(), nullptr, pinned);
    view->resize(1100, 500);
    view->show();
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view.get(), 10000)) return nullptr;
    if (!QTest::qWaitFor([&] { return !SchedulerMainViewTestAccess::RestoreTimer(*view)->isActive(); }, 10000))
      return nullptr;
    auto* task = SchedulerMainViewTestAccess::NewTask(*view);
    view->AddTask(task);
    QLineEdit* field = CronLine(task);
    field->setFocus();
    Clear(field);
    QTest::keyClicks(field, expression);
    QTest::keyClick(field, Qt::Key_Return);
    return task;
  }
  TabHeader* HeaderOf(ScheduledTask* task) {
    auto* tabs = view->findChild<QTabWidget*>("tabs");
    return qobject_cast<TabHeader*>(tabs->tabBar()->tabButton(tabs->indexOf(task), QTabBar::RightSide));
  }
  QToolButton* StartStop(ScheduledTask* task) { return HeaderOf(task)->findChild<QToolButton*>("start_stop"); }

  // The first run listed, after the line that says a stopped task's runs
  // are what a start would bring.
  static QString FirstRun(ScheduledTask* task) {
    const QStringList lines = NextRuns(task)->text().split('\n');
    return lines.value(lines.front() == kOnceStarted ? 1 : 0);
  }

 private slots:
  void initTestCase() {
    qRegisterMetaType<std::string>();
    // The pinned times are read in UTC, whatever zone the machine is in.
    setenv("TZ", "UTC0", 1);
    tzset();
    real_seams = SchedulerMainViewTestAccess::Swap({0, 20});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->AddController("A");
    host->SetProfiles({"Warm", "Cold"});
    // A Saturday morning: 23:00 is hours away.
    pinned.set_system(At(2024, 3, 2, 10));
  }
  void cleanup() {
    view.reset();
    host.reset();
  }

  // The issue a user meets: a typo on a running task, then its fix.
  void typoOnARunningTaskIsNotAppliedAndItsFixIs_data() {
    QTest::addColumn<QString>("typo");
    QTest::addColumn<bool>("by_enter");  // else the focus moves on
    QTest::newRow("three fields, Enter") << "0 24 25" << true;
    QTest::newRow("hour 24, Enter") << "0 0 24 * * ?" << true;
    QTest::newRow("half a text, focus moved on") << "0 24" << false;
    QTest::newRow("hour 24, focus moved on") << "0 0 24 * * ?" << false;
  }
  void typoOnARunningTaskIsNotAppliedAndItsFixIs() {
    QFETCH(QString, typo);
    QFETCH(bool, by_enter);
    ScheduledTask* task = PanelWithTask("0 0 23 * * ?");
    QVERIFY(task);
    QTest::mouseClick(StartStop(task), Qt::LeftButton);
    QVERIFY(task->IsRunning());
    QCOMPARE(StartStop(task)->toolTip(), QString("Started"));
    QVERIFY(WaitForSave(0));
    const QByteArray before = host->ReadSettings();
    QCOMPARE(Saved()[0]["cron_line"], nlohmann::json("0 0 23 * * ?"));
    QCOMPARE(Saved()[0]["run"], nlohmann::json(true));

    QSignalSpy states(task, &ScheduledTask::TaskState);
    QLineEdit* field = CronLine(task);
    field->setFocus();
    Clear(field);
    QTest::keyClicks(field, typo);
    const std::uint64_t saves = SchedulerMainViewTestAccess::SavesWritten(*view);
    if (by_enter) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QTest::keyClick(field, Qt::Key_Tab);
      QTRY_VERIFY(!field->hasFocus());
    }

    // Still running on what it ran, and the form says why and what runs.
    QCOMPARE(States(states), QList<bool>{});
    QVERIFY(task->IsRunning());
    QCOMPARE(StartStop(task)->toolTip(), QString("Started"));
    QCOMPARE(field->text(), typo);
    QCOMPARE(field->styleSheet(), kRedBorder);
    const std::optional<std::string> diagnosis = cronkit::diagnose(typo.toStdString());
    QVERIFY(diagnosis);
    QCOMPARE(Explanation(task)->text(), QString::fromStdString("Not applied: " + *diagnosis + ". " + kStillAt23));
    QVERIFY(InErrorColour(task, Explanation(task)));
    QCOMPARE(FirstRun(task), QString("Sat 2 Mar 23:00:00"));
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    // The typing was a change, saved as what runs: the file reads as before.
    QVERIFY(WaitForSave(saves));
    QCOMPARE(host->ReadSettings(), before);

    // The fix is applied by Enter, and the task runs on it.
    Clear(field);
    QTest::keyClicks(field, "* * * * * ?");
    QCOMPARE(task->ToJson()["cron_line"], nlohmann::json("0 0 23 * * ?"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(States(states), (QList<bool>{false, true}));
    QVERIFY(task->IsRunning());
    QCOMPARE(field->styleSheet(), QString());
    QCOMPARE(Explanation(task)->text(), QString("Every second"));
    QVERIFY(!InErrorColour(task, Explanation(task)));
    QCOMPARE(FirstRun(task), QString("Sat 2 Mar 10:00:00"));
    QTRY_VERIFY_WITH_TIMEOUT(!host->journal.empty(), 10000);
    QCOMPARE(host->journal.front(), std::string("ActivateProfile(Warm)"));
    QTRY_COMPARE_WITH_TIMEOUT(Saved()[0]["cron_line"], nlohmann::json("* * * * * ?"), 10000);
    QCOMPARE(Saved()[0]["run"], nlohmann::json(true));
  }

  void typedTextIsShownAsNotAppliedYet() {
    ScheduledTask* task = PanelWithTask("0 0 23 * * ?");
    QVERIFY(task);
    QTest::mouseClick(StartStop(task), Qt::LeftButton);
    QVERIFY(task->IsRunning());
    QCOMPARE(Explanation(task)->text(), QString("At 23:00 every day"));

    QLineEdit* field = CronLine(task);
    Clear(field);
    QTest::keyClicks(field, "*/10 * * * * ?");
    const QString every_ten = QString::fromStdString(cronkit::describe(cronkit::CronData::create("*/10 * * * * ?")));
    QCOMPARE(Explanation(task)->text(),
             every_ten + "\nNot applied yet: press Enter to apply. " + QString::fromLatin1(kStillAt23));
    QVERIFY(!InErrorColour(task, Explanation(task)));
    // The rows that say when the task runs say when it does: 23:00, not ten
    // seconds from now (the countdown runs on the real clock).
    QCOMPARE(FirstRun(task), QString("Sat 2 Mar 23:00:00"));
    // Running: the runs that will happen, no more said.
    QCOMPARE(NextRuns(task)->text().split('\n').size(), 5);
    QCOMPARE(NextRuns(task)->text().section('\n', 0, 0), QString("Sat 2 Mar 23:00:00"));
    const QRegularExpression beyond_ten_seconds("^(\\d+h\\d\\dm|\\d+m)\\d\\ds$");
    QTRY_VERIFY_WITH_TIMEOUT(beyond_ten_seconds.match(Countdown(task)->text()).hasMatch(), 10000);
    QCOMPARE(task->ToJson()["cron_line"], nlohmann::json("0 0 23 * * ?"));

    // Typed back to what runs: nothing is pending any more.
    Clear(field);
    QTest::keyClicks(field, "0 0 23 * * ?");
    QCOMPARE(Explanation(task)->text(), QString("At 23:00 every day"));

    // A stopped task simply explains its text, and its record holds it.
    Clear(field);
    QTest::keyClicks(field, "*/10 * * * * ?");
    QTest::mouseClick(StartStop(task), Qt::LeftButton);
    QVERIFY(!task->IsRunning());
    QCOMPARE(Explanation(task)->text(), every_ten);
    QCOMPARE(NextRuns(task)->text().section('\n', 0, 0), kOnceStarted);
    QCOMPARE(FirstRun(task), QString("Sat 2 Mar 10:00:00"));
    QCOMPARE(NextRuns(task)->text().section('\n', 2, 2), QString("Sat 2 Mar 10:00:10"));
    QCOMPARE(task->ToJson()["cron_line"], nlohmann::json("*/10 * * * * ?"));

    // A stopped task with a rejected text does not start.
    Clear(field);
    QTest::keyClicks(field, "0 0 24 * * ?");
    QTest::mouseClick(StartStop(task), Qt::LeftButton);
    QVERIFY(!task->IsRunning());
    QCOMPARE(StartStop(task)->toolTip(), QString("Stopped"));
    QCOMPARE(field->styleSheet(), kRedBorder);
    QCOMPARE(Explanation(task)->text(), QString("field 3 (hours): 24 is outside 0-23"));
  }

  // After a restart every task that ran runs again, on what it ran.
  void restartRunsWhatRan() {
    ScheduledTask* task = PanelWithTask("0 0 23 * * ?");
    QVERIFY(task);
    QTest::mouseClick(StartStop(task), Qt::LeftButton);
    QLineEdit* field = CronLine(task);
    Clear(field);
    QTest::keyClicks(field, "0 0 24 * * ?");
    QTest::keyClick(field, Qt::Key_Return);
    const std::uint64_t saves = SchedulerMainViewTestAccess::SavesWritten(*view);
    QTest::mouseClick(view->findChild<QPushButton*>("save"), Qt::LeftButton);
    QVERIFY(WaitForSave(saves));
    view.reset();

    tasktest::OwnedTask restored = tasktest::TaskFromJson(host.get(), Saved()[0], pinned);
    QVERIFY(restored);
    QVERIFY(restored->IsRunning());
    QCOMPARE(CronLine(restored.get())->text(), QString("0 0 23 * * ?"));
  }

  void runOfThisSecondIsNoLongerUpcoming() {
    auto task = TaskWithAction(host.get(), 1);
    task->show();
    QVERIFY(QTest::qWaitForWindowExposed(task.get()));
    task->TaskFunction();
    // Read before any event: the list is as the run left it.
    QVERIFY2(FirstRun(task.get()) != LastRun(task.get())->text(), qPrintable(LastRun(task.get())->text()));
  }

  void nameTypedWithoutEnterIsKept_data() {
    QTest::addColumn<QString>("then");
    // The click moves the focus, which finishes the editing.
    QTest::newRow("Save tasks") << "save";
    QTest::newRow("the next save, with no click") << "wait";
    QTest::newRow("another tab") << "tab";
    QTest::newRow("the view goes, as at a quit") << "quit";
  }
  void nameTypedWithoutEnterIsKept() {
    QFETCH(QString, then);
    ScheduledTask* first = PanelWithTask("0 0 23 * * ?");
    QVERIFY(first);
    auto* second = SchedulerMainViewTestAccess::NewTask(*view);
    view->AddTask(second);
    auto* tabs = view->findChild<QTabWidget*>("tabs");
    QCOMPARE(tabs->currentWidget(), second);
    auto* editor = HeaderOf(second)->findChild<EditableLabel*>("editor");
    QTest::mouseClick(editor, Qt::LeftButton);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Bedtime");
    QCOMPARE(editor->text(), QString("Bedtime"));
    const std::uint64_t saves = SchedulerMainViewTestAccess::SavesWritten(*view);

    if (then == "save") {
      QTest::mouseClick(view->findChild<QPushButton*>("save"), Qt::LeftButton);
      QVERIFY(WaitForSave(saves));
      QCOMPARE(Saved()[1]["name"], nlohmann::json("Bedtime"));
    } else if (then == "wait") {
      QVERIFY(WaitForSave(saves));
      QVERIFY(editor->hasFocus());
      QCOMPARE(Saved()[1]["name"], nlohmann::json("Bedtime"));
    } else if (then == "tab") {
      // On the tab itself, beside its header: the tab bar takes no focus.
      const QRect tab = tabs->tabBar()->tabRect(1);
      QVERIFY(tab.left() + 2 < HeaderOf(first)->geometry().left());
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, QPoint(tab.left() + 2, tab.center().y()));
      QCOMPARE(tabs->currentWidget(), first);
      // No key reaches the name of the tab now hidden: the focus is on the bar.
      QVERIFY(!editor->hasFocus());
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tabs->tabBar()));
      QCOMPARE(second->GetName(), std::string("Bedtime"));
    } else {
      view.reset();
      QCOMPARE(Saved()[1]["name"], nlohmann::json("Bedtime"));
    }
  }

  void failedRunIsShownOnLastRun_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("sub_action");  // as a record holds it
    QTest::addColumn<bool>("devices");
    QTest::addColumn<QString>("reason");      // empty: the run did what it was set to
    QTest::newRow("profile the host has") << 0 << "Warm" << true << "";
    QTest::newRow("profile the host does not have")
        << 0 << "Evening" << true << QString::fromUtf8("profile \u201CEvening\u201D is not available: nothing changed");
    QTest::newRow("effects action that has gone")
        << 2 << "Glow" << true << QString::fromUtf8("effects action \u201CGlow\u201D is not available: nothing changed");
    QTest::newRow("lights off without a device")
        << 1 << "" << false << "the host has no device to switch off: nothing changed";
    QTest::newRow("lights off") << 1 << "" << true << "";
  }
  void failedRunIsShownOnLastRun() {
    QFETCH(int, action);
    QFETCH(QString, sub_action);
    QFETCH(bool, devices);
    QFETCH(QString, reason);
    // The run's time is shown as of the real clock here.
    fake::FakeResourceManager bare;
    bare.SetProfiles({"Warm", "Cold"});
    if (devices) bare.AddController("A");
    fake::EffectsWindow window("w1", &bare.journal);
    QAction* effect = window.AddEffect("glow", "Glow");
    nlohmann::json record = {{"action", action}, {"cron_line", "* * * * * ?"}};
    if (!sub_action.isEmpty()) record["sub_action"] = sub_action.toStdString();
    tasktest::OwnedTask task = tasktest::TaskFromJson(&bare, record);
    QVERIFY(task);
    delete effect;  // listed when the task was made, gone by its run
    task->show();
    QVERIFY(QTest::qWaitForWindowExposed(task.get()));

    StdoutCapture capture;
    task->Start();
    QTRY_VERIFY_WITH_TIMEOUT(LastRun(task.get())->text() != QString("-"), 10000);
    task->Stop();
    const std::string out = capture.Finish();

    const QString shown = LastRun(task.get())->text();
    const QString time = shown.section(QString::fromUtf8(" \u2014 "), 0, 0);
    QVERIFY2(QRegularExpression("^\\w{3} \\d{1,2} \\w{3} \\d\\d:\\d\\d:\\d\\d$").match(time).hasMatch(),
             qPrintable(shown));
    if (reason.isEmpty()) {
      QCOMPARE(shown, time);
      QVERIFY(!InErrorColour(task.get(), LastRun(task.get())));
      QCOMPARE(CountOf(out, "Scheduled task run failed"), 0);
    } else {
      QCOMPARE(shown, time + QString::fromUtf8(" \u2014 ") + reason);
      QVERIFY(InErrorColour(task.get(), LastRun(task.get())));
      QVERIFY2(out.find("Scheduled task run failed [Untitled]: " + reason.toStdString() + "\n") != std::string::npos,
               out.c_str());
    }
  }
};

QTEST_MAIN(TestTaskEdits)
#include "test_task_edits.moc"
