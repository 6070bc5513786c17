// The panel's start-up restore: when it comes, what each shape of settings
// file brings back, tasks added before it, records of the wrong types, and the
// explanation only the shown task makes.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <string>

#include "ExpressionExplainer.h"
#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "StdoutCapture.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::Tabs;
using paneltest::TaskAt;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::TaskNames;
using paneltest::kRestoreDeadlineMs;
using paneltest::kRunningGlyph;
using paneltest::kStoppedGlyph;

// Runs a real panel view over a host from the base class and checks what its delayed start-up
// restore leaves behind. Most tests write the settings file first, construct the view, wait for
// the restore with viewtest::WaitForRestore, and then compare tabs, headers and tasks. Tab 0 is
// the placeholder page and tasks start at tab 1, so n tasks give n + 1 tabs and the last task has
// index n. Where output matters, the capture starts after the view is made and before the wait, so
// that it holds what the restore prints.
QTimer* RestoreTimer(SchedulerMainView& view) { return SchedulerMainViewTestAccess::RestoreTimer(view); }

}  // namespace

class TestRestore : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // The delays in real_seams replace those in force, which come back as test_seams and are put in
  // place again once the restore has been seen.
  void restoreComesTwoSecondsAfterTheViewIsMade() {
    // The one test that waits for the real delay.
    const auto test_seams = SchedulerMainViewTestAccess::Swap(real_seams);
    QVERIFY(host->WriteSettings(R"([{"name": "restored"}])"));
    // The clock starts before the constructor, and so before the restore timer. The measured time
    // can then be longer than the delay but never shorter, which the lower bound at the end relies
    // on.
    QElapsedTimer elapsed;
    elapsed.start();
    SchedulerMainView view(host.get());
    QTimer* timer = RestoreTimer(view);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    // The timer type decides how early the restore may come: 5 % of 2000 ms is 100 ms, hence the
    // bound of 1900.
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);
    QTRY_COMPARE_WITH_TIMEOUT(TaskNames(view), QStringList({"restored"}), kRestoreDeadlineMs);
    SchedulerMainViewTestAccess::Swap(test_seams);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(elapsed.elapsed() >= 1900, QByteArray::number(elapsed.elapsed()));
  }

  void noSettingsFileLeavesPlaceholderAndPrintsNothing() {
    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(printed, QByteArray());
    // One tab, at index 0 and holding a plain label, is the placeholder alone: a missing file adds
    // no task.
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(Tabs(view)->currentIndex(), 0);
    QVERIFY(qobject_cast<QLabel*>(Tabs(view)->widget(0)));
  }

  // Once the window answers again, the restore says what it restored and
  // how long that took; nothing when there was nothing to restore.
  void restoreSaysWhatItRestored() {
    QVERIFY(host->WriteSettings(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])"));
    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(Tabs(view)->count(), 4);
    // The summary is not printed by the restore itself but once the event loop runs again, so the
    // pending events must be handled before the capture is finished.
    QCoreApplication::processEvents();
    const QString printed = QString::fromStdString(capture.FinishFlushed());
    // The line must stand on its own, at the start of the output or after a line break. The time
    // varies but has three decimals, as in "Restored 3 tasks in 0.012 s".
    QVERIFY2(QRegularExpression("(^|\n)\\[LumoraSchedulerPlugin\\] Restored 3 tasks in \\d+\\.\\d{3} s\n")
                 .match(printed)
                 .hasMatch(),
             qPrintable(printed));
  }

  // A task made while the restore is still pending must not be pushed back or replaced by the
  // stored ones; they are put after it.
  void taskAddedBeforeRestoreStaysFirst() {
    QVERIFY(host->WriteSettings(R"([{"name": "Restored A"}, {"name": "Restored B"}])"));
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled"}));

    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B"}));
    // "Untitled" is tab 1 and the restored tasks are tabs 2 and 3, so the restore leaves its last
    // task current.
    QCOMPARE(Tabs(view)->currentIndex(), 3);
    QCOMPARE(HeaderAt(view, 2)->findChild<QLineEdit*>("editor")->text(), QString("Restored A"));

    // Tasks added after the restore go last.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B", "Untitled"}));
    QCOMPARE(Tabs(view)->currentIndex(), 4);
  }

  // Each row pairs the raw bytes of a settings file with the task names it must bring back, in tab
  // order. An empty list of names means that the placeholder stays alone.
  void restoreItems_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("array in order") << QByteArray(R"([{"name": "one"}, {"name": "two"}, {"name": "three"}])")
                                    << QStringList({"one", "two", "three"});
    QTest::newRow("bare record: that one task")
        << QByteArray(R"({"name": "solo", "cron_line": "0 0 8 * * ?", "action": 1})") << QStringList({"solo"});
    // Damage, never a task of defaults that was not there.
    QTest::newRow("object of records: nothing")
        << QByteArray(R"({"b": {"name": "second"}, "a": {"name": "first"}})") << QStringList();
    QTest::newRow("object of no record's members: nothing") << QByteArray(R"({"a": 1})") << QStringList();
    QTest::newRow("list of an object of no record's members: nothing") << QByteArray(R"([{"a": 1}])")
                                                                       << QStringList();
    QTest::newRow("single number: nothing") << QByteArray("42") << QStringList();
    QTest::newRow("single string: nothing") << QByteArray(R"("text")") << QStringList();
    QTest::newRow("non-object array elements: only the records")
        << QByteArray(R"([1, [2], {"name": "x"}, null])") << QStringList({"x"});
    QTest::newRow("null: nothing") << QByteArray("null") << QStringList();
    QTest::newRow("empty array: nothing") << QByteArray("[]") << QStringList();
    QTest::newRow("empty object: nothing") << QByteArray("{}") << QStringList();
  }

  void restoreItems() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QVERIFY(host->WriteSettings(file));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), names);
    // The number of names is also the index of the last tab: 3 after three tasks, 0 for the
    // placeholder when nothing came back.
    QCOMPARE(Tabs(view)->currentIndex(), names.size());
    // Tab 0 has no task, so the loop starts at 1, and with no names it does not run at all. No row
    // sets "run" to true, so each task must be stopped.
    for (int tab = 1; tab <= names.size(); ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QVERIFY(!task->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
  }

  // One known member is enough to make an object a record, unlike the empty object above, which
  // restores nothing. The members left out take their defaults: an expression for every second,
  // the first action and no next run.
  void restoredDefaultTaskHasDefaultSettings() {
    QVERIFY(host->WriteSettings(R"({"run": false})"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(Tabs(view)->count(), 2);
    ScheduledTask* task = TaskAt(view, 1);
    QCOMPARE(task->EnsureForm()->findChild<QLineEdit*>("cron_line")->text(), QString("* * * * * ?"));
    QCOMPARE(task->EnsureForm()->findChild<QComboBox*>("action")->currentIndex(), 0);
    QCOMPARE(task->GetNextRun(), std::int64_t{0});
  }

  void restoredRunningTaskShowsRunningHeader() {
    // The record says it was running but holds no "next_run", so the time checked below has to be
    // worked out from the expression, noon each day.
    QVERIFY(host->WriteSettings(R"([{"name": "daily", "cron_line": "0 0 12 * * ?", "run": true, "action": 1}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    ScheduledTask* task = TaskAt(view, 1);
    QVERIFY(task);
    QVERIFY(task->IsRunning());
    auto* indicator = HeaderAt(view, 1)->findChild<QToolButton*>("start_stop");
    QCOMPARE(indicator->text(), kRunningGlyph);
    QCOMPARE(indicator->toolTip(), QString("Started"));
    // Its next run is ahead, so it is not a missed run.
    QVERIFY(task->GetNextRun() > paneltest::RealNowUs());
    QVERIFY(host->journal.empty());
  }

  // A wrong type in one member stops the task even if the others are good: the first record has
  // "run" true and a valid expression, yet must come back stopped. Its "next_run" of 1 is long
  // past, so it would look like a missed run if it were started.
  void recordWithWrongTypesRestoresStoppedTask() {
    QVERIFY(host->WriteSettings(R"([{"name": 5, "cron_line": "* * * * * ?", "run": true, "next_run": 1},
                      {"action": "one", "next_run": null, "run": "yes", "name": "typed"},
                      {"name": "fine"}])"));
    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    QCOMPARE(Tabs(view)->count(), 4);
    for (int tab = 1; tab <= 3; ++tab) {
      QVERIFY(!TaskAt(view, tab)->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
    // Damage in one record does not spill over to the next: the third keeps its name.
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("fine"));
    QVERIFY2(!printed.contains("Running Missed Task"), printed.constData());
    // What the tasks lost is kept before the first save replaces the file.
    QVERIFY2(printed.contains("Kept unreadable settings file as " + QFile::encodeName(host->SettingsFile()) + ".bad\n"),
             printed.constData());
    QVERIFY(QFile(host->SettingsFile() + ".bad").open(QIODevice::ReadOnly));
    QVERIFY(host->journal.empty());
  }

  // The restore makes thousands of tasks: only a task whose page is shown
  // makes its explanation, and only that one keeps its list current.
  void onlyTheShownTaskExplainsItsExpression() {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) list.push_back({{"name", "Task " + std::to_string(i)}, {"cron_line", "0 0 23 * * ?"}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(list.dump())));
    // Shown before the restore, as the host shows it.
    SchedulerMainView view(host.get());
    view.resize(1000, 500);
    view.show();
    // 20 tasks and the placeholder make 21 tabs.
    QTRY_COMPARE_WITH_TIMEOUT(Tabs(view)->count(), 21, kRestoreDeadlineMs);
    QVERIFY(QTest::qWaitForWindowExposed(&view, 10000));
    // The label is made on first showing, so its absence tells that the page was never shown.
    auto explained = [&](int tab) { return TaskAt(view, tab)->findChild<QLabel*>("cron_explanation") != nullptr; };
    // The timer may be missing but the explainer may not: its pointer is used unchecked.
    auto refreshing = [&](int tab) {
      auto* timer = TaskAt(view, tab)->findChild<ExpressionExplainer*>()->findChild<QTimer*>();
      return timer && timer->isActive();
    };
    QCOMPARE(Tabs(view)->currentIndex(), 20);
    QVERIFY(explained(20));
    QVERIFY(refreshing(20));
    // Tabs 1 to 19 were restored without ever being the page left in view, so none may have paid
    // for an explanation.
    for (int tab = 1; tab < 20; ++tab) QVERIFY2(!explained(tab), qPrintable(QString::number(tab)));

    // A press on the name in a header selects that tab, which makes the explanation of task 4 and
    // has to stop the timer of task 20.
    QTest::mousePress(HeaderAt(view, 4)->findChild<QLineEdit*>("editor"), Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 4);
    QVERIFY(explained(4));
    QVERIFY(refreshing(4));
    QVERIFY(!refreshing(20));
    QCOMPARE(TaskAt(view, 4)->findChild<QLabel*>("cron_explanation")->text(), QString("At 23:00 every day"));
  }
};

// The views are widgets, so the test needs the QApplication that QTEST_MAIN makes when QtWidgets
// is in use.
QTEST_MAIN(TestRestore)
#include "test_restore.moc"
