// The scheduler panel on a recording host: its fixed first tab and menu, task
// tabs and their headers, saving, the start-up restore and the missed-run rule.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "FakeHost.h"
#include "LumoraSchedulerPlugin.h"
#include "PluginInfo.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "TabHeader.h"
#include "TimeUtilsCore.h"

namespace {

// Fully buffered from the start, so a captured line is in the file only when
// the code under test flushed it (set before any output, as setvbuf needs).
const bool kStdoutFullyBuffered = [] { return std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) == 0; }();

constexpr int kRestoreDeadlineMs = 15000;
const QString kRunningGlyph = QString(QChar(0xE0F0));
const QString kStoppedGlyph = QString(QChar(0xE0F1));

QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }

ScheduledTask* TaskAt(SchedulerMainView& view, int tab) {
  return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
}

TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Tabs(view)->tabBar()->tabButton(tab, QTabBar::RightSide));
}

QMenu* ScheduleMenu(SchedulerMainView& view) {
  auto* button = qobject_cast<QPushButton*>(Tabs(view)->tabBar()->tabButton(0, QTabBar::RightSide));
  return button ? button->menu() : nullptr;
}

QAction* MenuAction(SchedulerMainView& view, const QString& text) {
  QMenu* menu = ScheduleMenu(view);
  if (!menu) return nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

QTimer* RestoreTimer(SchedulerMainView& view) {
  return view.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList TaskNames(SchedulerMainView& view) {
  QStringList names;
  for (int tab = 1; tab < Tabs(view)->count(); ++tab)
    names << QString::fromStdString(TaskAt(view, tab)->GetName());
  return names;
}

}  // namespace

class TestMainView : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;

  QString SettingsPath() const { return host->TempPath() + "/plugins/settings/SchedulerSettings.json"; }

  bool WriteSettings(const QByteArray& text) {
    if (!QDir().mkpath(host->TempPath() + "/plugins/settings")) return false;
    QFile file(SettingsPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
  }

  QByteArray ReadSettings() const {
    QFile file(SettingsPath());
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
  }

  // Waits for the view's start-up restore; a spy connected now sees the
  // timeout only after the view's own handler has run.
  static bool WaitForRestore(SchedulerMainView& view) {
    QTimer* timer = RestoreTimer(view);
    if (!timer || !timer->isActive()) return false;
    QSignalSpy fired(timer, &QTimer::timeout);
    return fired.wait(kRestoreDeadlineMs);
  }

 private slots:
  void init() {
    QVERIFY(kStdoutFullyBuffered);
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->SetProfiles({"Evening", "Night"});
  }

  void cleanup() { host.reset(); }

  void formAndPlaceholder() {
    SchedulerMainView view;
    QCOMPARE(view.objectName(), QString("SchedulerMainView"));
    QCOMPARE(view.windowTitle(), QString("Form"));
    QCOMPARE(view.size(), QSize(355, 179));
    auto* save = view.findChild<QPushButton*>("save");
    QVERIFY(save);
    QCOMPARE(save->text(), QString("Save tasks"));

    QTabWidget* tabs = Tabs(view);
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QVERIFY(tabs->tabsClosable());
    QCOMPARE(tabs->styleSheet(), QString("QTabBar::close-button{image:url(:images/close.png);}"));
    QCOMPARE(tabs->tabBar()->styleSheet(), QString("QTabBar::tab:hover {text-decoration: underline;}"));

    // The designer pages are gone: the only page is the placeholder label.
    auto* placeholder = qobject_cast<QLabel*>(tabs->widget(0));
    QVERIFY(placeholder);
    QCOMPARE(placeholder->text(), QString("You have no task.\n You can add one by clicking the Schedule button."));
    QCOMPARE(placeholder->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(tabs->tabText(0), QString());
    QVERIFY(!tabs->isTabEnabled(0));
    QCOMPARE(tabs->currentIndex(), 0);

    auto* schedule = qobject_cast<QPushButton*>(tabs->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(schedule);
    QCOMPARE(schedule->text(), QString("Schedule"));
    QMenu* menu = schedule->menu();
    QVERIFY(menu);
    QCOMPARE(menu->parent(), &view);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QString("New task"));
    QCOMPARE(actions[1]->text(), QString("About"));
  }

  void restoreTimerIsCoarseSingleShot() {
    SchedulerMainView view;
    QTimer* timer = RestoreTimer(view);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);
  }

  void noSettingsFileLeavesPlaceholderAndPrintsNothing() {
    SchedulerMainView view;
    StdoutCapture capture;
    QVERIFY(WaitForRestore(view));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(printed, QByteArray());
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(Tabs(view)->currentIndex(), 0);
    QVERIFY(qobject_cast<QLabel*>(Tabs(view)->widget(0)));
  }

  void newTaskGetsLastTabAndStoppedHeader() {
    SchedulerMainView view;
    QAction* new_task = MenuAction(view, "New task");
    QVERIFY(new_task);
    new_task->trigger();
    new_task->trigger();

    QTabWidget* tabs = Tabs(view);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 2);
    for (int tab = 1; tab <= 2; ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QVERIFY(task);
      QVERIFY(!task->IsRunning());
      QVERIFY(tabs->isAncestorOf(task));
      QCOMPARE(tabs->tabText(tab), QString());
      TabHeader* header = HeaderAt(view, tab);
      QVERIFY(header);
      QCOMPARE(header->parent(), tabs->tabBar());
      QCOMPARE(header->findChild<QLineEdit*>("editor")->text(), QString("Untitled"));
      auto* indicator = header->findChild<QToolButton*>("start_stop");
      QCOMPARE(indicator->text(), kStoppedGlyph);
      QCOMPARE(indicator->toolTip(), QString("Stopped"));
    }
    QVERIFY(TaskAt(view, 1) != TaskAt(view, 2));
  }

  void taskAddedBeforeRestoreStaysFirst() {
    QVERIFY(WriteSettings(R"([{"name": "Restored A"}, {"name": "Restored B"}])"));
    SchedulerMainView view;
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled"}));

    QVERIFY(WaitForRestore(view));
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B"}));
    QCOMPARE(Tabs(view)->currentIndex(), 3);
    QCOMPARE(HeaderAt(view, 2)->findChild<QLineEdit*>("editor")->text(), QString("Restored A"));

    // Tasks added after the restore go last.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B", "Untitled"}));
    QCOMPARE(Tabs(view)->currentIndex(), 4);
  }

  void restoreItems_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("array in order") << QByteArray(R"([{"name": "one"}, {"name": "two"}, {"name": "three"}])")
                                    << QStringList({"one", "two", "three"});
    QTest::newRow("object: member values in key order")
        << QByteArray(R"({"b": {"name": "second"}, "a": {"name": "first"}, "c": 7})")
        << QStringList({"first", "second", "Untitled"});
    QTest::newRow("single number: one default task") << QByteArray("42") << QStringList({"Untitled"});
    QTest::newRow("single string: one default task") << QByteArray(R"("text")") << QStringList({"Untitled"});
    QTest::newRow("non-object array elements") << QByteArray(R"([1, [2], {"name": "x"}])")
                                               << QStringList({"Untitled", "Untitled", "x"});
    QTest::newRow("null: nothing") << QByteArray("null") << QStringList();
    QTest::newRow("empty array: nothing") << QByteArray("[]") << QStringList();
    QTest::newRow("empty object: nothing") << QByteArray("{}") << QStringList();
  }

  void restoreItems() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QVERIFY(WriteSettings(file));
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    QCOMPARE(TaskNames(view), names);
    QCOMPARE(Tabs(view)->currentIndex(), names.size());
    for (int tab = 1; tab <= names.size(); ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QVERIFY(!task->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
  }

  void restoredDefaultTaskHasDefaultSettings() {
    QVERIFY(WriteSettings("3.5"));
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    QCOMPARE(Tabs(view)->count(), 2);
    ScheduledTask* task = TaskAt(view, 1);
    QCOMPARE(task->findChild<QLineEdit*>("cron_line")->text(), QString("* * * * * ?"));
    QCOMPARE(task->findChild<QComboBox*>("action")->currentIndex(), 0);
    QCOMPARE(task->GetNextRun(), std::int64_t{0});
  }

  void restoredRunningTaskShowsRunningHeader() {
    QVERIFY(WriteSettings(R"([{"name": "daily", "cron_line": "0 0 12 * * ?", "run": true, "action": 1}])"));
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    ScheduledTask* task = TaskAt(view, 1);
    QVERIFY(task);
    QVERIFY(task->IsRunning());
    auto* indicator = HeaderAt(view, 1)->findChild<QToolButton*>("start_stop");
    QCOMPARE(indicator->text(), kRunningGlyph);
    QCOMPARE(indicator->toolTip(), QString("Started"));
    // Its next run is ahead, so it is not a missed run.
    QVERIFY(task->GetNextRun() > TimeUtils::system_now_micros());
    QVERIFY(host->journal.empty());
  }

  void recordWithWrongTypesRestoresStoppedTask() {
    QVERIFY(WriteSettings(R"([{"name": 5, "cron_line": "* * * * * ?", "run": true, "next_run": 1},
                      {"action": "one", "next_run": null, "run": "yes", "name": "typed"},
                      {"name": "fine"}])"));
    SchedulerMainView view;
    StdoutCapture capture;
    QVERIFY(WaitForRestore(view));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    QCOMPARE(Tabs(view)->count(), 4);
    for (int tab = 1; tab <= 3; ++tab) {
      QVERIFY(!TaskAt(view, tab)->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("fine"));
    QVERIFY2(!printed.contains("Running Missed Task"), printed.constData());
    QVERIFY(host->journal.empty());
  }

  void closeRemovesTaskButKeepsItInFile() {
    QVERIFY(WriteSettings(R"([{"name": "first"}, {"name": "second"}, {"name": "third"}])"));
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    QCOMPARE(TaskNames(view), QStringList({"first", "second", "third"}));
    const QByteArray before = ReadSettings();

    QPointer<ScheduledTask> closed = TaskAt(view, 2);
    QPointer<TabHeader> header = HeaderAt(view, 2);
    header->findChild<QToolButton*>("close")->click();

    QVERIFY(closed.isNull());
    QCOMPARE(TaskNames(view), QStringList({"first", "third"}));
    QCOMPARE(ReadSettings(), before);
    QTRY_VERIFY_WITH_TIMEOUT(header.isNull(), kRestoreDeadlineMs);

    // The headers still drive their own tasks after the tab moved left.
    HeaderAt(view, 2)->findChild<QToolButton*>("close")->click();
    QCOMPARE(TaskNames(view), QStringList({"first"}));

    view.findChild<QPushButton*>("save")->click();
    const auto saved = nlohmann::json::parse(ReadSettings().toStdString());
    QCOMPARE(saved.size(), std::size_t{1});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("first"));
  }

  void closeRunningTaskStopsIt() {
    SchedulerMainView view;
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());

    QPointer<ScheduledTask> task = TaskAt(view, 1);
    QSignalSpy state(task.data(), &ScheduledTask::TaskState);
    HeaderAt(view, 1)->findChild<QToolButton*>("close")->click();
    QVERIFY(task.isNull());
    QCOMPARE(state.count(), 1);
    QCOMPARE(state[0][0].toBool(), false);
    QCOMPARE(Tabs(view)->count(), 1);
  }

  void saveWithoutTasksWritesEmptyArray() {
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(ReadSettings(), QByteArray("[]"));
  }

  void saveWritesExactFile() {
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();

    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->setText(QString::fromUtf8("Zürich – 東京"));
    emit editor->editingFinished();
    TaskAt(view, 1)->findChild<QComboBox*>("sub_action")->setCurrentIndex(1);

    TaskAt(view, 2)->findChild<QComboBox*>("action")->setCurrentIndex(1);
    TaskAt(view, 2)->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    TaskAt(view, 3)->Rename("third");

    view.findChild<QPushButton*>("save")->click();
    const QByteArray expected = QString::fromUtf8(
                                    "[\n"
                                    "    {\n"
                                    "        \"action\": 0,\n"
                                    "        \"cron_line\": \"* * * * * ?\",\n"
                                    "        \"name\": \"Zürich – 東京\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false,\n"
                                    "        \"sub_action\": \"Night\"\n"
                                    "    },\n"
                                    "    {\n"
                                    "        \"action\": 1,\n"
                                    "        \"cron_line\": \"0 0 12 * * ?\",\n"
                                    "        \"name\": \"Untitled\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false\n"
                                    "    },\n"
                                    "    {\n"
                                    "        \"action\": 0,\n"
                                    "        \"cron_line\": \"* * * * * ?\",\n"
                                    "        \"name\": \"third\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false,\n"
                                    "        \"sub_action\": \"Evening\"\n"
                                    "    }\n"
                                    "]")
                                    .toUtf8();
    QCOMPARE(ReadSettings(), expected);
  }

  void nextRunChangeSavesWholeList() {
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("kept");
    TaskAt(view, 2)->Rename("changed");
    QCOMPARE(ReadSettings(), QByteArray("<missing>"));

    // The first next-run update of a task always publishes.
    TaskAt(view, 2)->RecalculateNextRun();
    const auto saved = nlohmann::json::parse(ReadSettings().toStdString());
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("kept"));
    QCOMPARE(saved[1]["name"].get<std::string>(), std::string("changed"));
    QCOMPARE(saved[1]["next_run"].get<std::int64_t>(), TaskAt(view, 2)->GetNextRun());
    QVERIFY(saved[1]["next_run"].get<std::int64_t>() != 0);
  }

  void saveBeforeRestoreWaitsForIt() {
    const QByteArray saved_earlier = R"([{"name": "saved earlier"}])";
    QVERIFY(WriteSettings(saved_earlier));
    SchedulerMainView view;
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("added early");
    view.findChild<QPushButton*>("save")->click();
    // Starting publishes a next run, which asks for a save as well.
    TaskAt(view, 1)->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());
    QCOMPARE(ReadSettings(), saved_earlier);

    QVERIFY(WaitForRestore(view));
    QCOMPARE(TaskNames(view), QStringList({"added early", "saved earlier"}));
    const auto saved = nlohmann::json::parse(ReadSettings().toStdString());
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("added early"));
    QCOMPARE(saved[0]["run"].get<bool>(), true);
    QCOMPARE(saved[1]["name"].get<std::string>(), std::string("saved earlier"));
  }

  void renameRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << QString("Morning lights");
    QTest::newRow("non-ascii") << QString::fromUtf8("Café ☕ 夜");
    QTest::newRow("empty") << QString();
  }

  void renameRoundTrip() {
    QFETCH(QString, name);
    SchedulerMainView view;
    QVERIFY(WaitForRestore(view));
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");

    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(task->GetName()), name);
    QCOMPARE(task->GetName(), name.toStdString());

    task->Rename((name + "!").toStdString());
    QCOMPARE(editor->text(), name + "!");
    // Renaming does not save.
    QCOMPARE(ReadSettings(), QByteArray("<missing>"));
  }

  void startStopRequestTogglesTask() {
    SchedulerMainView view;
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    task->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    auto* indicator = HeaderAt(view, 1)->findChild<QToolButton*>("start_stop");

    indicator->click();
    QVERIFY(task->IsRunning());
    QCOMPARE(indicator->text(), kRunningGlyph);
    QCOMPARE(indicator->toolTip(), QString("Started"));

    indicator->click();
    QVERIFY(!task->IsRunning());
    QCOMPARE(indicator->text(), kStoppedGlyph);
    QCOMPARE(indicator->toolTip(), QString("Stopped"));

    // An invalid expression leaves the task stopped and the header with it.
    task->findChild<QLineEdit*>("cron_line")->setText("not cron");
    indicator->click();
    QVERIFY(!task->IsRunning());
    QCOMPARE(indicator->text(), kStoppedGlyph);
  }

  void missedRunScan_data() {
    QTest::addColumn<QList<qint64>>("offsets");  // next run minus now, µs
    QTest::addColumn<QList<bool>>("running");
    QTest::addColumn<QList<int>>("missed");
    QTest::addColumn<int>("chosen");  // -1: none

    const qint64 s = 1000000;
    QTest::newRow("no tasks") << QList<qint64>{} << QList<bool>{} << QList<int>{} << -1;
    QTest::newRow("latest missed wins") << QList<qint64>{-3 * s, -1 * s, -2 * s} << QList<bool>{true, true, true}
                                        << QList<int>{0, 1, 2} << 1;
    QTest::newRow("ties go to the left") << QList<qint64>{-2 * s, -1 * s, -1 * s, -3 * s}
                                         << QList<bool>{true, true, true, true} << QList<int>{0, 1, 2, 3} << 1;
    QTest::newRow("stopped task never counts") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, true}
                                               << QList<int>{1} << 1;
    QTest::newRow("only stopped tasks") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, false}
                                        << QList<int>{} << -1;
    QTest::newRow("future run is not missed") << QList<qint64>{s, -4 * s, 1} << QList<bool>{true, true, true}
                                              << QList<int>{1} << 1;
    QTest::newRow("one microsecond late counts") << QList<qint64>{-1} << QList<bool>{true} << QList<int>{0} << 0;
    QTest::newRow("due exactly now does not count") << QList<qint64>{0} << QList<bool>{true} << QList<int>{}
                                                    << -1;
  }

  void missedRunScan() {
    QFETCH(QList<qint64>, offsets);
    QFETCH(QList<bool>, running);
    QFETCH(QList<int>, missed);
    QFETCH(int, chosen);
    const std::int64_t now = std::int64_t{1718000000} * 1000000;
    std::vector<MissedRuns::TaskRunState> tasks;
    for (int i = 0; i < offsets.size(); ++i) tasks.push_back({now + offsets[i], running[i]});

    const MissedRuns::ScanResult result = MissedRuns::Scan(tasks, now);
    QList<int> got;
    for (std::size_t index : result.missed) got << static_cast<int>(index);
    QCOMPARE(got, missed);
    QCOMPARE(result.chosen ? static_cast<int>(*result.chosen) : -1, chosen);
  }

  void zeroNextRunIsNeverMissed() {
    // 0 lies before any present time, yet it means "no next run".
    const MissedRuns::ScanResult result = MissedRuns::Scan({{0, true}, {0, true}}, TimeUtils::system_now_micros());
    QVERIFY(result.missed.empty());
    QVERIFY(!result.chosen.has_value());
    const MissedRuns::ScanResult negative = MissedRuns::Scan({{0, true}, {-1, true}}, 1);
    QCOMPARE(negative.missed, std::vector<std::size_t>{1});
  }

  void restoreRunsLatestMissedTaskOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << QString("late");
    QTest::newRow("non-ascii name") << QString::fromUtf8("späť");
    QTest::newRow("empty name") << QString();
  }

  void restoreRunsLatestMissedTaskOnce() {
    QFETCH(QString, name);
    host->AddController("dev");
    // Every-second tasks marked to run are due in the very second they start,
    // so both running ones are missed; the later start is the later next run.
    nlohmann::json file = nlohmann::json::array();
    file.push_back({{"name", "stopped long ago"}, {"action", 1}, {"next_run", 1000000}, {"run", false}});
    file.push_back({{"name", "early"}, {"action", 0}, {"cron_line", "* * * * * ?"}, {"run", true}});
    file.push_back({{"name", "never published"}, {"action", 1}, {"next_run", 0}, {"run", false}});
    file.push_back({{"name", name.toStdString()}, {"action", 1}, {"cron_line", "* * * * * ?"}, {"run", true}});
    QVERIFY(WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view;
    StdoutCapture capture;
    // Connected after the view's own handler: sees the restore's effects
    // before any queued run of the workers can arrive.
    fake::Journal journal_at_restore;
    QByteArray printed_at_restore;
    QList<bool> running_at_restore;
    connect(RestoreTimer(view), &QTimer::timeout, this, [&] {
      journal_at_restore = host->journal;
      printed_at_restore = QByteArray::fromStdString(capture.Written());
      for (int tab = 1; tab < Tabs(view)->count(); ++tab) running_at_restore << TaskAt(view, tab)->IsRunning();
    });
    QVERIFY(WaitForRestore(view));
    capture.FinishFlushed();

    QCOMPARE(running_at_restore, QList<bool>({false, true, false, true}));
    const QByteArray line = "[LumoraSchedulerPlugin] Running Missed Task " + name.toUtf8() + "\n";
    QVERIFY2(printed_at_restore.contains(line), printed_at_restore.constData());
    QCOMPARE(printed_at_restore.count("Running Missed Task"), 1);
    // Only the chosen task's action ran, once: lights off on the one device.
    QCOMPARE(journal_at_restore, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
  }

  void restoreRecalculatesEveryMissedTask() {
    // A host that answers one profile-store call slowly, so that the first
    // restored task's run is more than a second old when the scan reads it.
    class SlowHost : public fake::FakeResourceManager {
     public:
      using fake::FakeResourceManager::FakeResourceManager;
      ::ProfileStore* ProfileStore() override {
        if (++calls == stall_at) {
          const std::int64_t until = TimeUtils::system_now_micros() + 1500000;
          while (TimeUtils::system_now_micros() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          stalled = true;
        }
        return fake::FakeResourceManager::ProfileStore();
      }
      int calls = 0;
      int stall_at = -1;
      bool stalled = false;
    };
    SlowHost slow(host->TempPath().toStdString());
    slow.AddController("dev");
    LumoraSchedulerPlugin::RMPointer = &slow;

    const nlohmann::json first = {{"name", "first"}, {"action", 1}, {"cron_line", "* * * * * ?"}, {"run", true}};
    const nlohmann::json second = {{"name", "second"}, {"action", 1}, {"cron_line", "* * * * * ?"}, {"run", true}};
    // How many store calls building one such task makes: the next call is the
    // first one made for the second task, after the first one has started.
    delete ScheduledTask::FromJson(nullptr, first);
    const int per_task = slow.calls;
    QVERIFY(per_task > 0);
    slow.calls = 0;
    slow.stall_at = per_task + 1;
    QVERIFY(WriteSettings(QByteArray::fromStdString(nlohmann::json::array({first, second}).dump())));

    SchedulerMainView view;
    StdoutCapture capture;
    std::int64_t now_at_restore = 0;
    std::int64_t first_next_run = 0;
    fake::Journal journal_at_restore;
    QByteArray printed_at_restore;
    connect(RestoreTimer(view), &QTimer::timeout, this, [&] {
      now_at_restore = TimeUtils::system_now_micros();
      first_next_run = TaskAt(view, 1)->GetNextRun();
      journal_at_restore = slow.journal;
      printed_at_restore = QByteArray::fromStdString(capture.Written());
    });
    QVERIFY(WaitForRestore(view));
    capture.FinishFlushed();
    LumoraSchedulerPlugin::RMPointer = host.get();

    QVERIFY(slow.stalled);
    // Not chosen, yet recalculated: its next run was moved up to the scan.
    QVERIFY2(now_at_restore - first_next_run < 1000000, QByteArray::number(static_cast<qlonglong>(now_at_restore - first_next_run)));
    QVERIFY2(printed_at_restore.contains("[LumoraSchedulerPlugin] Running Missed Task second\n"),
             printed_at_restore.constData());
    QCOMPARE(printed_at_restore.count("Running Missed Task"), 1);
    QCOMPARE(journal_at_restore, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
  }

  void noHostLoadsAndSavesNothing() {
    QVERIFY(WriteSettings(R"([{"name": "must not load", "cron_line": "* * * * * ?", "run": true}])"));
    const QByteArray before = ReadSettings();
    LumoraSchedulerPlugin::RMPointer = nullptr;

    SchedulerMainView view;
    StdoutCapture capture;
    QVERIFY(WaitForRestore(view));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(printed, QByteArray());

    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(ReadSettings(), before);

    // A task added without a host is shown, and still nothing is saved.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->count(), 2);
    TaskAt(view, 1)->RecalculateNextRun();
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(ReadSettings(), before);
    QVERIFY(host->journal.empty());
  }

  void aboutOpensModalDialog() {
    SchedulerMainView view;
    QString title;
    QSize minimum;
    bool modal = false;
    bool has_panel = false;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRestoreDeadlineMs);
    std::function<void()> inspect = [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        if (std::chrono::steady_clock::now() < deadline) QTimer::singleShot(10, inspect);
        return;
      }
      seen = true;
      title = dialog->windowTitle();
      minimum = dialog->minimumSize();
      modal = dialog->isModal();
      has_panel = dialog->findChild<PluginInfo*>() != nullptr;
      dialog->reject();
    };
    QTimer::singleShot(0, inspect);
    MenuAction(view, "About")->trigger();

    QVERIFY(seen);
    QCOMPARE(title, QString("Scheduler"));
    QCOMPARE(minimum, QSize(300, 320));
    QVERIFY(modal);
    QVERIFY(has_panel);
    // The About view is a dialog, never a tab.
    QCOMPARE(Tabs(view)->count(), 1);
  }
};

QTEST_MAIN(TestMainView)
#include "test_mainview.moc"
