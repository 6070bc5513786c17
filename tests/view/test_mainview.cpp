// The scheduler panel on a recording host: its fixed first tab and menu, task
// tabs and their headers, saving, the start-up restore and the missed-run rule.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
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
#include "PluginInfo.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "EventWaits.h"
#include "ExpressionExplainer.h"
#include "TabHeader.h"
#include "TimeUtils.h"
#include "SettingsTestAccess.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

// Fully buffered from the start, so a captured line is in the file only when
// the code under test flushed it (set before any output, as setvbuf needs).
const bool kStdoutFullyBuffered = [] { return std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) == 0; }();

// An upper limit in milliseconds, not a pause: the QTRY checks that take it end as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kRestoreDeadlineMs = 15000;
// The start/stop button shows its state as one character. Both code points lie in Unicode's
// private use area, so the tests compare the text and not what a font draws for it.
const QString kRunningGlyph = QString(QChar(0xE0F0));
const QString kStoppedGlyph = QString(QChar(0xE0F1));

using eventwaits::DrainEvents;

// The restore's clock in the tests that pin it; 0 means the real clock.
std::int64_t g_restore_now = 0;
// Handed to the seams as a plain function pointer, which cannot capture anything, so the pinned
// time has to live in a variable outside the test object. The value 0 cannot itself be pinned,
// because it selects the real clock.
std::int64_t RestoreNow() { return g_restore_now != 0 ? g_restore_now : TimeUtils::system_now_micros(); }

// Looks the tab widget up by object name, and gives null when the view has no such child. The
// helpers below dereference the result directly.
QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }

// Tab indexes here count the fixed first tab, so the first task is at 1. For tab 0, whose page is
// a label, and for an index out of range the cast gives null.
ScheduledTask* TaskAt(SchedulerMainView& view, int tab) {
  return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
}

// A task's header is not part of its page: it sits in the tab bar as the right-hand button of the
// tab. On tab 0 that place holds the Schedule button, so the cast gives null there.
TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Tabs(view)->tabBar()->tabButton(tab, QTabBar::RightSide));
}

// The menu hangs on the button in the right-hand place of tab 0, the place where the task tabs
// have their headers.
QMenu* ScheduleMenu(SchedulerMainView& view) {
  auto* button = qobject_cast<QPushButton*>(Tabs(view)->tabBar()->tabButton(0, QTabBar::RightSide));
  return button ? button->menu() : nullptr;
}

// Compares the whole text, so "Find task…" has to be asked for with its single ellipsis character.
// Gives null when there is no menu or no entry with that text.
QAction* MenuAction(SchedulerMainView& view, const QString& text) {
  QMenu* menu = ScheduleMenu(view);
  if (!menu) return nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

QTimer* RestoreTimer(SchedulerMainView& view) { return SchedulerMainViewTestAccess::RestoreTimer(view); }

// A count of writes lets a test tell one save from two that leave the same content in the file.
std::uint64_t SavesWritten(const SchedulerMainView& view) { return SchedulerMainViewTestAccess::SavesWritten(view); }

// Names in tab order, read from the tasks and not from their headers. It starts at 1 to pass over
// the fixed tab and expects each later page to be a ScheduledTask, as the result of the lookup is
// used unchecked.
QStringList TaskNames(SchedulerMainView& view) {
  QStringList names;
  for (int tab = 1; tab < Tabs(view)->count(); ++tab)
    names << QString::fromStdString(TaskAt(view, tab)->GetName());
  return names;
}

}  // namespace

// Most cases follow one path: write a settings file, make a view on the host, let the event loop
// run the restore, act through the widgets a user would touch, then read the tasks, the host's
// journal or the file. The helpers above and Saved() below do the looking; init() and cleanup()
// give each data row a host of its own.
class TestMainView : public QObject {
  Q_OBJECT

 private:
  // Views get this as a raw pointer, so the host has to outlive them. It does, because each view
  // is a local of its test function and is gone before cleanup() resets the host.
  std::unique_ptr<fake::ScopedHost> host;
  // The seams as they were before the test case.
  SchedulerMainViewTestAccess::Seams real_seams{};

  // The saved list; null while there is no file or it does not parse.
  nlohmann::json Saved() const {
    // Without exceptions a failed parse gives a discarded value, for which is_array() is false.
    // That lets the QTRY checks poll from before the first save: a missing file reads as
    // "<missing>", which is not JSON, and simply counts as not saved yet.
    return nlohmann::json::parse(host->ReadSettings().toStdString(), nullptr, /*allow_exceptions=*/false);
  }
  // An absent or broken file gives the single entry "<no list>", so it cannot be mistaken for a
  // saved empty array, which gives an empty list. A record without a name shows up as "<no name>"
  // instead of dropping out and shifting the others.
  QStringList SavedNames() const {
    QStringList names;
    const nlohmann::json saved = Saved();
    if (!saved.is_array()) return {"<no list>"};
    for (const auto& record : saved) names << QString::fromStdString(record.value("name", "<no name>"));
    return names;
  }

 private slots:
  // QtTest runs this once, before the first test. The seams are the restore delay and the save
  // window, both in milliseconds, and the clock the restore reads. Swap returns the ones it
  // replaces, which are kept for cleanupTestCase() and for the test of the real delay.
  void initTestCase() {
    // No test waits for the real delays but the one that checks them.
    real_seams = SchedulerMainViewTestAccess::Swap({0, 0, &RestoreNow});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }

  // Runs before each test function and again before each of its data rows, so no settings file,
  // journal or pinned clock carries over.
  void init() {
    QVERIFY(kStdoutFullyBuffered);
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    // The order matters: the sub-action box lists the profiles in it, so index 0 is Evening and
    // index 1 is Night. Several tests rely on a new task starting with Evening.
    host->SetProfiles({"Evening", "Night"});
    // Some tests pin the clock and do not set it back; the next row starts on the real clock
    // because of this.
    g_restore_now = 0;
  }

  // QtTest calls this after a failed check as well, because QVERIFY and QCOMPARE merely return
  // from the test function.
  void cleanup() { host.reset(); }

  // No event loop runs in this test, so the restore timer cannot fire and the checks see just what
  // the constructor built.
  void formAndPlaceholder() {
    SchedulerMainView view(host.get());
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
    // A style sheet also applies to the descendants of its widget. One set on the tab widget would
    // reach the task pages, so it has to be empty here and the rules sit on the tab bar.
    QCOMPARE(tabs->styleSheet(), QString());
    QCOMPARE(tabs->tabBar()->styleSheet(), QString("QTabBar::close-button{image:url(:images/close.png);}\n"
                                                   "QTabBar::tab:hover {text-decoration: underline;}"));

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
    // QPushButton::setMenu() does not take ownership of the menu, so it needs a parent that
    // deletes it: the view.
    QCOMPARE(menu->parent(), &view);
    QStringList texts;
    // Separators have no text of their own, so they are written as "|" and one list comparison
    // covers both the entries and their grouping.
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "|" : action->text());
    QCOMPARE(texts, QStringList({"New task", "Find task\u2026", "Rename task", "Close task", "Save tasks", "|", "About"}));
  }

  // The tab bar's style sheet reaches the headers on it, not the tasks' forms,
  // restored or new: they keep the application's own style.
  void styleSheetReachesTheTabBarOnly() {
    // One stored task and one made from the menu, so both ways of creating a tab are checked: tab
    // 1 is restored and tab 2 is new.
    QVERIFY(host->WriteSettings(R"([{"name": "Restored"}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->count(), 3);
    for (int tab = 1; tab <= 2; ++tab) {
      // Qt gives a widget under a style sheet a wrapping style of its own. Comparing style() with
      // the application's style therefore tells whether a sheet reaches the widget, without
      // drawing anything.
      QVERIFY(HeaderAt(view, tab)->style() != QApplication::style());
      const QList<QWidget*> form = TaskAt(view, tab)->EnsureForm()->findChildren<QWidget*>();
      QVERIFY(!form.isEmpty());
      for (const QWidget* widget : form) QVERIFY2(widget->style() == QApplication::style(), qPrintable(widget->objectName()));
    }
  }

  void restoreComesTwoSecondsAfterTheViewIsMade() {
    // The one test that waits for the real delay.
    const auto test_seams = SchedulerMainViewTestAccess::Swap(real_seams);
    QVERIFY(host->WriteSettings(R"([{"name": "restored"}])"));
    // Started before the view is made, so the time measured cannot be shorter than the time the
    // timer itself ran.
    QElapsedTimer elapsed;
    elapsed.start();
    SchedulerMainView view(host.get());
    QTimer* timer = RestoreTimer(view);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);
    QTRY_COMPARE_WITH_TIMEOUT(TaskNames(view), QStringList({"restored"}), kRestoreDeadlineMs);
    SchedulerMainViewTestAccess::Swap(test_seams);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(elapsed.elapsed() >= 1900, QByteArray::number(elapsed.elapsed()));
  }

  void noSettingsFileLeavesPlaceholderAndPrintsNothing() {
    SchedulerMainView view(host.get());
    // Opened after the constructor, yet early enough: even a timer with no delay waits for the
    // event loop, and that first runs inside WaitForRestore. What the restore prints therefore
    // lands in the capture.
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(printed, QByteArray());
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(Tabs(view)->currentIndex(), 0);
    QVERIFY(qobject_cast<QLabel*>(Tabs(view)->widget(0)));
  }

  // The restore is not awaited, so this also shows that the menu works before it. Two triggers
  // give three tabs with the fixed one, and the newest, index 2, is the current one.
  void newTaskGetsLastTabAndStoppedHeader() {
    SchedulerMainView view(host.get());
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
      // The tab's own text stays empty because the header beside it carries the name.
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

  // Tabs are appended and not sorted in: the early task keeps tab 1, the two stored ones take 2
  // and 3, and the last one restored becomes current, hence index 3.
  void taskAddedBeforeRestoreStaysFirst() {
    QVERIFY(host->WriteSettings(R"([{"name": "Restored A"}, {"name": "Restored B"}])"));
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled"}));

    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B"}));
    QCOMPARE(Tabs(view)->currentIndex(), 3);
    QCOMPARE(HeaderAt(view, 2)->findChild<QLineEdit*>("editor")->text(), QString("Restored A"));

    // Tasks added after the restore go last.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(TaskNames(view), QStringList({"Untitled", "Restored A", "Restored B", "Untitled"}));
    QCOMPARE(Tabs(view)->currentIndex(), 4);
  }

  // Each row pairs the raw content of a settings file with the task names expected in tab order.
  // An empty list means that just the placeholder is left.
  void restoreItems_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("array in order") << QByteArray(R"([{"name": "one"}, {"name": "two"}, {"name": "three"}])")
                                    << QStringList({"one", "two", "three"});
    QTest::newRow("bare record: that one task")
        << QByteArray(R"({"name": "solo", "cron_line": "0 0 8 * * ?", "action": 1})") << QStringList({"solo"});
    // An object at the top level is taken as one record. Its members "b" and "a" are not settings
    // of a task, so nothing is read from them and the name falls back to "Untitled"; the records
    // nested inside are not unpacked.
    QTest::newRow("object of records: one default task")
        << QByteArray(R"({"b": {"name": "second"}, "a": {"name": "first"}})") << QStringList({"Untitled"});
    QTest::newRow("single number: nothing") << QByteArray("42") << QStringList();
    QTest::newRow("single string: nothing") << QByteArray(R"("text")") << QStringList();
    // The number, the nested array and the null are passed over one by one. They neither stop the
    // restore nor leave an empty tab, so "x" lands in tab 1.
    QTest::newRow("non-object array elements: only the records")
        << QByteArray(R"([1, [2], {"name": "x"}, null])") << QStringList({"x"});
    QTest::newRow("null: nothing") << QByteArray("null") << QStringList();
    QTest::newRow("empty array: nothing") << QByteArray("[]") << QStringList();
    QTest::newRow("empty object: one default task") << QByteArray("{}") << QStringList({"Untitled"});
  }

  void restoreItems() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QVERIFY(host->WriteSettings(file));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), names);
    // The last task restored is the current tab, so the number of names is also the expected
    // index: three names give 3, and none gives 0, the placeholder.
    QCOMPARE(Tabs(view)->currentIndex(), names.size());
    for (int tab = 1; tab <= names.size(); ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QVERIFY(!task->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
  }

  // An empty record takes the default for each setting. A next run of 0 stands for no next run,
  // which fits a task that was not started.
  void restoredDefaultTaskHasDefaultSettings() {
    QVERIFY(host->WriteSettings("{}"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(Tabs(view)->count(), 2);
    ScheduledTask* task = TaskAt(view, 1);
    QCOMPARE(task->EnsureForm()->findChild<QLineEdit*>("cron_line")->text(), QString("* * * * * ?"));
    QCOMPARE(task->EnsureForm()->findChild<QComboBox*>("action")->currentIndex(), 0);
    QCOMPARE(task->GetNextRun(), std::int64_t{0});
  }

  // The record is marked to run but stores no next run, so the time checked below was worked out
  // when the task was started. The expression has a seconds field first and means noon each day.
  void restoredRunningTaskShowsRunningHeader() {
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
    QVERIFY(task->GetNextRun() > TimeUtils::system_now_micros());
    QVERIFY(host->journal.empty());
  }

  // The first record would be an overdue every-second task if its other members were accepted: it
  // is marked to run and its next run is 1 µs after the epoch. The number in place of its name
  // keeps it stopped, so it must not be caught up.
  void recordWithWrongTypesRestoresStoppedTask() {
    QVERIFY(host->WriteSettings(R"([{"name": 5, "cron_line": "* * * * * ?", "run": true, "next_run": 1},
                      {"action": "one", "next_run": null, "run": "yes", "name": "typed"},
                      {"name": "fine"}])"));
    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    // Records with wrong types still get their tabs: three tasks and the fixed tab make 4.
    QCOMPARE(Tabs(view)->count(), 4);
    for (int tab = 1; tab <= 3; ++tab) {
      QVERIFY(!TaskAt(view, tab)->IsRunning());
      QCOMPARE(HeaderAt(view, tab)->findChild<QToolButton*>("start_stop")->text(), kStoppedGlyph);
    }
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("fine"));
    QVERIFY2(!printed.contains("Running Missed Task"), printed.constData());
    // What the tasks lost is kept before the first save replaces the file.
    QVERIFY2(printed.contains("Kept unreadable settings file as " + QFile::encodeName(host->SettingsFile()) + ".bad\n"),
             printed.constData());
    QVERIFY(QFile(host->SettingsFile() + ".bad").open(QIODevice::ReadOnly));
    QVERIFY(host->journal.empty());
  }

  // Closes the middle task and then the one that moved into its place, checking the tabs and the
  // file after each.
  void closeRemovesTaskAndSavesTheRest() {
    QVERIFY(host->WriteSettings(R"([{"name": "first"}, {"name": "second"}, {"name": "third"}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"first", "second", "third"}));

    // QPointer turns null when its object is destroyed, so the deletion can be observed without
    // touching freed memory.
    QPointer<ScheduledTask> closed = TaskAt(view, 2);
    QPointer<TabHeader> header = HeaderAt(view, 2);
    QTest::mouseClick(header->findChild<QToolButton*>("close"), Qt::LeftButton);

    // The task has to be gone by the time the click returns. The header is polled for further down
    // instead, because the button being clicked is its own child and cannot be deleted while its
    // click is still being handled.
    QVERIFY(closed.isNull());
    QCOMPARE(TaskNames(view), QStringList({"first", "third"}));
    QTRY_COMPARE(SavedNames(), QStringList({"first", "third"}));
    QTRY_VERIFY_WITH_TIMEOUT(header.isNull(), kRestoreDeadlineMs);

    // The headers still drive their own tasks after the tab moved left.
    QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("close"), Qt::LeftButton);
    QCOMPARE(TaskNames(view), QStringList({"first"}));
    QTRY_COMPARE(SavedNames(), QStringList({"first"}));
  }

  // Nothing here waits for the event loop: starting, stopping and closing take effect within the
  // click.
  void closeRunningTaskStopsIt() {
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());

    QPointer<ScheduledTask> task = TaskAt(view, 1);
    // Attached after the start, so the start's own signal is not counted. The spy keeps what it
    // recorded after the task is gone, which is why it can be read below; the single entry shows
    // that closing reports the stop once.
    QSignalSpy state(task.data(), &ScheduledTask::TaskState);
    HeaderAt(view, 1)->findChild<QToolButton*>("close")->click();
    QVERIFY(task.isNull());
    QCOMPARE(state.count(), 1);
    QCOMPARE(state[0][0].toBool(), false);
    QCOMPARE(Tabs(view)->count(), 1);
  }

  // The Save button writes at once, so the file is read without polling. With no tasks there is
  // still a file, holding an empty array.
  void saveWithoutTasksWritesEmptyArray() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), QByteArray("[]"));
  }

  // Pins the file byte for byte: members in alphabetical order, as nlohmann::json keeps them by
  // default, four spaces of indentation, text as plain UTF-8 and no newline at the end.
  void saveWritesExactFile() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();

    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->setText(QString::fromUtf8("Zürich – 東京"));
    // setText() does not count as finished editing, so the signal is sent by hand to pass the new
    // name on to the task.
    emit editor->editingFinished();
    TaskAt(view, 1)->EnsureForm()->findChild<QComboBox*>("sub_action")->setCurrentIndex(1);

    // Action 1 takes no sub-action, so the second record expected below has no "sub_action"
    // member. The third task keeps action 0 and the first profile, Evening.
    TaskAt(view, 2)->EnsureForm()->findChild<QComboBox*>("action")->setCurrentIndex(1);
    TaskAt(view, 2)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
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
    QCOMPARE(host->ReadSettings(), expected);
  }

  // A new next run in one task writes the list with both tasks, not just the record that changed.
  void nextRunChangeSavesWholeList() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("kept");
    TaskAt(view, 2)->Rename("changed");
    // Lets the saves caused by adding and renaming finish first, so a next run that appears in the
    // file later comes from the recalculation.
    QTRY_COMPARE(SavedNames(), QStringList({"kept", "changed"}));

    // The first next-run update of a task always publishes.
    TaskAt(view, 2)->RecalculateNextRun();
    QTRY_VERIFY(Saved()[1]["next_run"].get<std::int64_t>() != 0);
    // One reading of the file serves the checks below, so they describe the same save.
    const auto saved = Saved();
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("kept"));
    QCOMPARE(saved[1]["next_run"].get<std::int64_t>(), TaskAt(view, 2)->GetNextRun());
  }

  // Each row name selects the branch of the same name in the test; a new row needs a branch there
  // that sets the final check.
  void userChangesAreSavedWithoutSaveTasks_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"stop", "start", "rename", "edit expression", "choose action", "choose sub-action",
                               "close", "new task"})
      QTest::newRow(change) << QString(change);
  }

  // Makes one change the way a user would and then waits for the file to show it, without pressing
  // Save tasks. The two stored tasks differ on purpose: lamp is running and has a sub-action,
  // other is stopped and has none, so the same file serves both "stop" and "start".
  void userChangesAreSavedWithoutSaveTasks() {
    QFETCH(QString, change);
    QVERIFY(host->WriteSettings(R"([
      {"name": "lamp", "action": 0, "sub_action": "Evening", "cron_line": "0 0 23 * * ?", "run": true},
      {"name": "other", "action": 1, "cron_line": "0 30 8 * * ?", "run": false}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QTRY_COMPARE(SavedNames(), QStringList({"lamp", "other"}));
    ScheduledTask* lamp = TaskAt(view, 1);
    ScheduledTask* other = TaskAt(view, 2);
    // Set by the branch that makes the change and evaluated repeatedly at the end, since the save
    // comes in a later turn of the event loop.
    std::function<bool(const nlohmann::json&)> saved_as_left;

    if (change == "stop") {
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(!lamp->IsRunning());
      saved_as_left = [](const nlohmann::json& list) { return list[0]["run"] == false; };
    } else if (change == "start") {
      QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(other->IsRunning());
      saved_as_left = [](const nlohmann::json& list) { return list[1]["run"] == true; };
    } else if (change == "rename") {
      auto* editor = HeaderAt(view, 2)->findChild<QLineEdit*>("editor");
      editor->selectAll();
      QTest::keyClicks(editor, "Morning");
      QTest::keyClick(editor, Qt::Key_Return);
      saved_as_left = [](const nlohmann::json& list) { return list[1]["name"] == "Morning"; };
    } else if (change == "edit expression") {
      // Saved as typed, before editing finishes: the record holds the text.
      auto* line = other->EnsureForm()->findChild<QLineEdit*>("cron_line");
      line->selectAll();
      QTest::keyClicks(line, "0 0 7 * * ?");
      saved_as_left = [](const nlohmann::json& list) { return list[1]["cron_line"] == "0 0 7 * * ?"; };
    } else if (change == "choose action") {
      // The Down key moves from action 0 to action 1, which has no sub-action, so the saved record
      // must also lose that member.
      QTest::keyClick(lamp->EnsureForm()->findChild<QComboBox*>("action"), Qt::Key_Down);
      QCOMPARE(lamp->EnsureForm()->findChild<QComboBox*>("action")->currentText(), QString("Lights Off"));
      saved_as_left = [](const nlohmann::json& list) {
        return list[0]["action"] == 1 && !list[0].contains("sub_action");
      };
    } else if (change == "choose sub-action") {
      QTest::keyClick(lamp->EnsureForm()->findChild<QComboBox*>("sub_action"), Qt::Key_Down);
      QCOMPARE(lamp->EnsureForm()->findChild<QComboBox*>("sub_action")->currentText(), QString("Night"));
      saved_as_left = [](const nlohmann::json& list) { return list[0]["sub_action"] == "Night"; };
    } else if (change == "close") {
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("close"), Qt::LeftButton);
      // The size is tested before the index, because reading past the end of a const JSON array is
      // undefined.
      saved_as_left = [](const nlohmann::json& list) { return list.size() == 1 && list[0]["name"] == "other"; };
    } else if (change == "new task") {
      MenuAction(view, "New task")->trigger();
      saved_as_left = [](const nlohmann::json& list) { return list.size() == 3 && list[2]["name"] == "Untitled"; };
    }
    // is_array() has to come first: the file may not be readable as JSON at the moment of a poll,
    // and indexing a value that is not an array would throw.
    QTRY_VERIFY2(Saved().is_array() && saved_as_left(Saved()), host->ReadSettings().constData());
  }

  // The save window is 0 here, which still means a later turn of the event loop and not the moment
  // of the change. That is what folds many changes into one write.
  void burstOfChangesInOneTurnIsOneSave() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavesWritten(view), std::uint64_t{1});

    auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
    line->selectAll();
    // The expression has 12 characters; nine copies make 108, cut to 100. The result need not be a
    // valid expression, as the text is saved the way it was typed.
    const QString typed = QString("0 0 12 * * ?").repeated(9).left(100);
    QTest::keyClicks(line, typed);  // 100 edits, no event loop in between
    TaskAt(view, 1)->Rename("renamed");
    // Still the one save from adding the task: the edits and the rename have only asked for
    // another. Draining the events then brings the count to 2, not 102.
    QCOMPARE(SavesWritten(view), std::uint64_t{1});
    QVERIFY(DrainEvents());
    QCOMPARE(SavesWritten(view), std::uint64_t{2});
    QCOMPARE(Saved()[0]["cron_line"].get<std::string>(), typed.toStdString());
    QCOMPARE(Saved()[0]["name"].get<std::string>(), std::string("renamed"));
  }

  void changesWaitingForTheirSaveAreWrittenWhenTheViewGoes() {
    // A save window longer than the test: only the view's end can write.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 60'000, &RestoreNow});
    {
      SchedulerMainView view(host.get());
      QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
      MenuAction(view, "New task")->trigger();
      auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
      line->selectAll();
      // Runs the event loop after each key, so a save that was due would get its turn. That gives
      // weight to the count of 0 below, as the long window alone holds the writes back.
      for (QChar c : QString("0 0 23 * * ?")) {
        QTest::keyClicks(line, QString(c));
        QCoreApplication::processEvents();
      }
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(TaskAt(view, 1)->IsRunning());
      QCoreApplication::processEvents();
      QCOMPARE(SavesWritten(view), std::uint64_t{0});
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
    }
    // The long window stays in place until the view is gone, so what the file holds now was
    // written by the view's end.
    SchedulerMainViewTestAccess::Swap(seams);
    // Written while the task still ran: it comes back running.
    const nlohmann::json saved = Saved();
    QVERIFY2(saved.is_array() && saved.size() == 1, host->ReadSettings().constData());
    QCOMPARE(saved[0]["cron_line"].get<std::string>(), std::string("0 0 23 * * ?"));
    QCOMPARE(saved[0]["run"].get<bool>(), true);
  }

  // Saving before the stored tasks are read would overwrite them with the new task alone. The
  // request is therefore held back, and the file must stay as it was, byte for byte, until the
  // restore.
  void saveBeforeRestoreWaitsForIt() {
    const QByteArray saved_earlier = R"([{"name": "saved earlier"}])";
    QVERIFY(host->WriteSettings(saved_earlier));
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("added early");
    view.findChild<QPushButton*>("save")->click();
    // Starting publishes a next run, which asks for a save as well.
    TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());
    QCOMPARE(host->ReadSettings(), saved_earlier);

    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"added early", "saved earlier"}));
    // Read directly, without polling: the postponed save has to be in the file by the time the
    // restore is over.
    const auto saved = nlohmann::json::parse(host->ReadSettings().toStdString());
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("added early"));
    QCOMPARE(saved[0]["run"].get<bool>(), true);
    QCOMPARE(saved[1]["name"].get<std::string>(), std::string("saved earlier"));
  }

  // A change made before the restore survives a view that goes before it:
  // the file is read first and written back after the new task.
  void viewGoneBeforeRestoreKeepsStoredAndNewTasks_data() {
    QTest::addColumn<bool>("quit");  // the application quits first; else the view is destroyed
    QTest::newRow("view destroyed") << false;
    QTest::newRow("application quits") << true;
  }

  void viewGoneBeforeRestoreKeepsStoredAndNewTasks() {
    QFETCH(bool, quit);
    QVERIFY(host->WriteSettings(R"([{"name": "stored one", "cron_line": "0 0 8 * * ?", "action": 1},
                              {"name": "stored two", "what": "a member no task has"}])"));
    // The restore never comes within the test.
    auto seams = SchedulerMainViewTestAccess::Swap({60'000, 0, &RestoreNow});
    {
      SchedulerMainView view(host.get());
      MenuAction(view, "New task")->trigger();
      QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
      editor->selectAll();
      QTest::keyClicks(editor, "added early");
      QTest::keyClick(editor, Qt::Key_Return);
      // Gives the rename's save its turn, with a save window of 0. The file must still hold just
      // the stored tasks, because the restore has not come.
      QVERIFY(DrainEvents());
      QCOMPARE(SavedNames(), QStringList({"stored one", "stored two"}));
      if (quit) {
        // Posted for the loop started on the next line, since quit() has no effect while no event
        // loop is running.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        QCOMPARE(SavedNames(), QStringList({"added early", "stored one", "stored two"}));
      }
    }
    SchedulerMainViewTestAccess::Swap(seams);
    // In the quit row the file was already written once at the quit, and the view was destroyed
    // after that. The same three names here show that its end does not add the stored tasks a
    // second time.
    QCOMPARE(SavedNames(), QStringList({"added early", "stored one", "stored two"}));
    // What the restore never read is written back as it was.
    QCOMPARE(Saved()[1]["cron_line"].get<std::string>(), std::string("0 0 8 * * ?"));
    QCOMPARE(Saved()[2]["what"].get<std::string>(), std::string("a member no task has"));

    // Made after the seams are back, so its restore comes without delay. The file written without
    // a restore has to load like any other.
    SchedulerMainView next(host.get());
    QVERIFY(viewtest::WaitForRestore(next, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(next), QStringList({"added early", "stored one", "stored two"}));
  }

  // What the settings cannot read is shown above the tabs, with where the
  // file was kept, until the user dismisses it.
  void messageBarShowsWhatCouldNotBeRead_data() {
    QTest::addColumn<QByteArray>("content");  // empty: a FIFO in the file's place
    // "%1" stands for the path of the settings file. It cannot be filled in here, as QtTest calls
    // the data function before init() makes the host.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("number in the list") << QByteArray(R"([1, {"name": "kept"}])")
                                        << "Cannot read settings: task 1 is a number, not a task."
                                        << "kept as %1.bad." << QStringList{"kept"};
    // The first list is still used, so task A appears, and the whole file is kept aside because B
    // would be lost with the next save.
    QTest::newRow("text after the list") << QByteArray(R"([{"name": "A"}] [{"name": "B"}])")
                                         << "Cannot read settings: text follows the task list: "
                                         << "kept as %1.bad." << QStringList{"A"};
    QTest::newRow("fifo") << QByteArray() << "Cannot read settings: %1 is not a regular file."
                          << "left as it is and changes are not saved." << QStringList();
  }

  void messageBarShowsWhatCouldNotBeRead() {
    QFETCH(QByteArray, content);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, names);
    if (content.isEmpty()) {
      // WriteSettings is not used for this row, so the folder has to be made first; mkfifo() fails
      // when it is missing.
      QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
      QCOMPARE(::mkfifo(QFile::encodeName(host->SettingsFile()).constData(), 0600), 0);
    } else {
      QVERIFY(host->WriteSettings(content));
    }
    SchedulerMainView view(host.get());
    // isVisible() is true only when the parents are shown too, so the checks on the bar mean
    // nothing before this.
    view.show();
    auto* bar = view.findChild<QWidget*>("message_bar");
    auto* text = view.findChild<QLabel*>("message_text");
    QVERIFY(bar && text);
    QVERIFY(!bar->isVisible());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();

    QCOMPARE(TaskNames(view), names);
    QVERIFY(bar->isVisible());
    // Uses replace() and not arg(), as not each row's text holds a "%1" and arg() prints a warning
    // when its marker is absent.
    QVERIFY2(text->text().startsWith(QString(start).replace("%1", host->SettingsFile())), qPrintable(text->text()));
    QVERIFY2(text->text().endsWith(QString(end).replace("%1", host->SettingsFile())), qPrintable(text->text()));
    // Above the tabs.
    QVERIFY(bar->geometry().bottom() < Tabs(view)->geometry().top());
    // Saves after it add nothing: they succeed beside the kept copy, or are
    // refused as the message already says.
    const QString shown = text->text();
    MenuAction(view, "New task")->trigger();
    QVERIFY(DrainEvents());
    QCOMPARE(text->text(), shown);

    QTest::mouseClick(view.findChild<QToolButton*>("message_dismiss"), Qt::LeftButton);
    QVERIFY(!bar->isVisible());
  }

  // A save that fails is shown until one succeeds, and tried again with the
  // next change.
  void messageBarShowsAFailedSaveUntilOneSucceeds() {
    SchedulerMainView view(host.get());
    view.show();
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    auto* bar = view.findChild<QWidget*>("message_bar");
    auto* text = view.findChild<QLabel*>("message_text");
    QVERIFY(!bar->isVisible());
    {
      // Writes fail with ENOSPC for as long as this object lives; the end of the block gives the
      // room back.
      SchedulerSettingsTestAccess::Failing full({0, ENOSPC, 0, 0, false});
      StdoutCapture capture;
      MenuAction(view, "New task")->trigger();
      QTRY_VERIFY(bar->isVisible());
      QVERIFY2(capture.Finish().find("Cannot write settings: ") != std::string::npos, "no line printed");
      QVERIFY2(text->text().startsWith("Cannot write settings: " + host->SettingsFile() +
                                       ": wrote 0 of ") &&
                   text->text().contains("No space left on device"),
               qPrintable(text->text()));
      // Unlike the message about an unreadable file, this one has no dismiss button: it goes when
      // a save succeeds.
      QVERIFY(!view.findChild<QToolButton*>("message_dismiss")->isVisible());
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
      // Still failing: still shown.
      QTest::mouseClick(view.findChild<QPushButton*>("save"), Qt::LeftButton);
      QVERIFY(bar->isVisible());
    }
    // Room again: the next change is saved, and the message goes.
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "after the failure");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(SavedNames(), QStringList({"after the failure"}));
    // Checked without waiting, right after the name is seen in the file: the message has to go
    // together with the save that succeeds.
    QVERIFY(!bar->isVisible());
  }

  // The last change failed to be written and nothing changed since: the
  // view's end still tries once more.
  void failedSaveIsTriedAgainWhenTheViewGoes() {
    {
      SchedulerMainView view(host.get());
      QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
      {
        SchedulerSettingsTestAccess::Failing full({0, ENOSPC, 0, 0, false});
        StdoutCapture capture;
        MenuAction(view, "New task")->trigger();
        // The failed attempt leaves no trace in the file, so the printed line is what tells that
        // it has taken place. Without this wait the failure could be lifted before the save was
        // tried.
        QTRY_VERIFY(capture.Written().find("Cannot write settings: ") != std::string::npos);
      }
      // Still nothing on disk although writing works again, so the names found after the block
      // come from the view's end.
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
    }
    QCOMPARE(SavedNames(), QStringList({"Untitled"}));
  }

  // Names and profile names reach the log escaped, through the lines a real
  // run prints: none can split a line, forge one, or reach a terminal raw.
  void logLinesEscapeOutsideText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("profile forging a host line")
        << "Evening" << "Evening\n[Lumora] Effect triggered: Forged"
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task Evening",
                       "Scheduled task run: load profile [Evening\\n[Lumora] Effect triggered: Forged]"};
    // Control characters with a common short form use it, as the return does with \r; the others
    // are written in hex, so escape becomes \x1b and the bell \x07.
    QTest::newRow("escape, bell and return in the name")
        << "Lights\x1b[2J off\r\a" << "Night"
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task Lights\\x1b[2J off\\r\\x07",
                       "Scheduled task run: load profile [Night]"};
    QTest::newRow("backslash, tab and a line separator")
        << QString("a\\n\tb") + QChar(0x2028) + QChar(0x85) << QString::fromUtf8("Abend \xe2\x98\xbe")
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task a\\\\n\\tb\\u2028\\x85",
                       QString::fromUtf8("Scheduled task run: load profile [Abend \xe2\x98\xbe]")};
  }

  // Stores one overdue task with the row's names, so the restore catches it up and prints both the
  // missed-run line and the line of the action.
  void logLinesEscapeOutsideText() {
    QFETCH(QString, name);
    QFETCH(QString, profile);
    QFETCH(QStringList, lines);
    // The profile is put second, so finding it in the journal means it was looked up by the stored
    // name and not taken as the first in the list.
    host->SetProfiles({"Other", profile.toStdString()});
    g_restore_now = TimeUtils::system_now_micros();
    // The next run lies 60,000,000 µs, one minute, before the pinned clock, so the task is
    // overdue. Its expression matches 29 February only, which keeps a regular run from adding
    // lines.
    const nlohmann::json file = nlohmann::json::array(
        {{{"name", name.toStdString()}, {"action", 0}, {"sub_action", profile.toStdString()},
          {"cron_line", "0 0 0 29 2 ?"}, {"run", true}, {"next_run", g_restore_now - 60'000'000}}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    TaskAt(view, 1)->Stop();
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    // Escaping belongs to the log alone: the host must get the profile name exactly as it was
    // stored.
    QCOMPARE(host->journal, fake::Journal({"ActivateProfile(" + profile.toStdString() + ")"}));
    QStringList run_lines;
    // Splitting at line breaks shows whether a name broke its line: the rest of it would then be
    // missing from the entry compared below.
    for (const QString& line : QString::fromUtf8(printed).split('\n'))
      if (line.contains("Running Missed Task") || line.contains("Scheduled task run")) run_lines << line;
    QCOMPARE(run_lines, lines);
    for (const char raw : {'\x1b', '\r', '\a', '\t'}) QVERIFY2(!printed.contains(raw), printed.constData());
    QVERIFY2(!printed.contains("\n[Lumora]"), printed.constData());
  }

  void renameRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << QString("Morning lights");
    QTest::newRow("non-ascii") << QString::fromUtf8("Café ☕ 夜");
    QTest::newRow("empty") << QString();
  }

  // Takes a name from the header to the task and the file, and then from the task back to the
  // header.
  void renameRoundTrip() {
    QFETCH(QString, name);
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");

    editor->selectAll();
    // Clears the default "Untitled" explicitly. The row with the empty name types nothing, so
    // nothing else would replace the selection.
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Key events carry Latin-1 only; the rest is inserted as an input method would.
    bool latin1 = true;
    // The limit is 0x80, so only plain ASCII is typed key by key; "é" already goes through
    // insert(), although Latin-1 has it.
    for (QChar c : name) latin1 = latin1 && c.unicode() < 0x80;
    if (latin1)
      QTest::keyClicks(editor, name);
    else
      editor->insert(name);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(task->GetName()), name);
    QCOMPARE(task->GetName(), name.toStdString());
    QTRY_COMPARE(SavedNames(), QStringList({name}));

    // The other direction: a rename made on the task has to show in the editor at once.
    task->Rename((name + "!").toStdString());
    QCOMPARE(editor->text(), name + "!");
  }

  // The same button starts and stops. The glyph and the tool tip follow the state of the task and
  // not the click, which shows in the last part, where a click changes nothing.
  void startStopRequestTogglesTask() {
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    task->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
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
    task->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("not cron");
    indicator->click();
    QVERIFY(!task->IsRunning());
    QCOMPARE(indicator->text(), kStoppedGlyph);
  }

  void pressOnAHeaderSelectsItsTask() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    view.resize(1000, 500);
    view.show();
    view.activateWindow();
    // Keyboard focus needs an active window, and the focus check on the name depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&view, 10000));
    for (int i = 0; i < 3; ++i) MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->currentIndex(), 3);

    // On the name: the tab is selected and the name is ready to be edited.
    auto* name = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    // Press and release are sent apart to show that the press alone selects the tab.
    QTest::mousePress(name, Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 1);
    QTest::mouseRelease(name, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), 10000);

    // On a button: selected, and the button still does its job.
    QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 2);
    // A new task has the expression "* * * * * ?", which is valid, so the click really starts it.
    // It is stopped again at the end because it would run each second.
    QVERIFY(TaskAt(view, 2)->IsRunning());
    QVERIFY(!TaskAt(view, 1)->IsRunning());
    TaskAt(view, 2)->Stop();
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
    // Twenty tasks and the fixed tab make 21.
    QTRY_COMPARE_WITH_TIMEOUT(Tabs(view)->count(), 21, kRestoreDeadlineMs);
    QVERIFY(QTest::qWaitForWindowExposed(&view, 10000));
    // Looks for the label itself and not for its text, as a task that was never shown must not
    // even have created it.
    auto explained = [&](int tab) { return TaskAt(view, tab)->findChild<QLabel*>("cron_explanation") != nullptr; };
    // Tells whether the explainer's timer is active. The explainer is dereferenced unchecked, so
    // this is asked only of tabs already found to have an explanation.
    auto refreshing = [&](int tab) {
      auto* timer = TaskAt(view, tab)->findChild<ExpressionExplainer*>()->findChild<QTimer*>();
      return timer && timer->isActive();
    };
    QCOMPARE(Tabs(view)->currentIndex(), 20);
    QVERIFY(explained(20));
    QVERIFY(refreshing(20));
    for (int tab = 1; tab < 20; ++tab) QVERIFY2(!explained(tab), qPrintable(QString::number(tab)));

    QTest::mousePress(HeaderAt(view, 4)->findChild<QLineEdit*>("editor"), Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 4);
    QVERIFY(explained(4));
    QVERIFY(refreshing(4));
    // Leaving a page stops its timer, though the explanation made for it may stay.
    QVERIFY(!refreshing(20));
    QCOMPARE(TaskAt(view, 4)->findChild<QLabel*>("cron_explanation")->text(), QString("At 23:00 every day"));
  }

  // Entries with the same position in the first two lists describe one task. "missed" and "chosen"
  // are positions in that list, counted from 0, unlike tab indexes.
  void missedRunScan_data() {
    QTest::addColumn<QList<qint64>>("offsets");  // next run minus now, µs
    QTest::addColumn<QList<bool>>("running");
    QTest::addColumn<QList<int>>("missed");
    QTest::addColumn<int>("chosen");  // -1: none

    const qint64 s = 1000000;
    QTest::newRow("no tasks") << QList<qint64>{} << QList<bool>{} << QList<int>{} << -1;
    QTest::newRow("latest missed wins") << QList<qint64>{-3 * s, -1 * s, -2 * s} << QList<bool>{true, true, true}
                                        << QList<int>{0, 1, 2} << 1;
    // Positions 1 and 2 are both one second late, which is the latest miss, so the lower position
    // is chosen.
    QTest::newRow("ties go to the left") << QList<qint64>{-2 * s, -1 * s, -1 * s, -3 * s}
                                         << QList<bool>{true, true, true, true} << QList<int>{0, 1, 2, 3} << 1;
    QTest::newRow("stopped task never counts") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, true}
                                               << QList<int>{1} << 1;
    QTest::newRow("only stopped tasks") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, false}
                                        << QList<int>{} << -1;
    // Positions 0 and 2 lie ahead, the latter by a single microsecond, which leaves position 1.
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
    // A fixed time in microseconds makes the rows repeatable. It is far larger than the offsets,
    // so no next run comes out as 0, which would mean none.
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
    // Exactly 0 is the exception, not anything below 1: a next run of -1 is earlier than the
    // present time of 1 and counts, so position 1 is reported.
    const MissedRuns::ScanResult negative = MissedRuns::Scan({{0, true}, {-1, true}}, 1);
    QCOMPARE(negative.missed, std::vector<std::size_t>{1});
  }

  // An empty name in "chosen" serves two rows kinds, nothing caught up and a caught-up task whose
  // name is empty; the test tells them apart by the list of names.
  void restoreCatchesUpTheLatestMissedRun_data() {
    // Each task: name, saved next run in seconds from the restore (absent
    // when 0), marked to run. Every task runs on 29 February only, so no
    // regular run comes during the test.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("saved");
    QTest::addColumn<QList<bool>>("run");
    QTest::addColumn<QString>("chosen");  // empty: nothing is caught up

    QTest::newRow("past: caught up") << QStringList{"late"} << QList<int>{-3600} << QList<bool>{true} << "late";
    QTest::newRow("future: not") << QStringList{"ahead"} << QList<int>{3600} << QList<bool>{true} << "";
    QTest::newRow("none saved: not") << QStringList{"new"} << QList<int>{0} << QList<bool>{true} << "";
    QTest::newRow("stopped: not") << QStringList{"off"} << QList<int>{-3600} << QList<bool>{false} << "";
    QTest::newRow("several: the latest") << QStringList{"a", "b", "c"} << QList<int>{-7200, -60, -3600}
                                         << QList<bool>{true, true, true} << "b";
    QTest::newRow("ties: the leftmost") << QStringList{"a", "b"} << QList<int>{-60, -60} << QList<bool>{true, true}
                                        << "a";
    QTest::newRow("stopped later one does not count")
        << QStringList{"a", "b"} << QList<int>{-3600, -60} << QList<bool>{true, false} << "a";
    QTest::newRow("a second ago") << QStringList{"just"} << QList<int>{-1} << QList<bool>{true} << "just";
    QTest::newRow("non-ascii name") << QStringList{QString::fromUtf8("späť")} << QList<int>{-60}
                                    << QList<bool>{true} << QString::fromUtf8("späť");
    QTest::newRow("empty name") << QStringList{""} << QList<int>{-60} << QList<bool>{true} << "";
  }

  // Follows the restore from the file to the controller: which task is caught up, what it does,
  // and what is then saved.
  void restoreCatchesUpTheLatestMissedRun() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, saved);
    QFETCH(QList<bool>, run);
    QFETCH(QString, chosen);
    const bool empty_name_chosen = names == QStringList{""};
    // Action 1 sets the LEDs, so a controller is needed for a catch-up to leave entries in the
    // journal.
    host->AddController("dev");
    g_restore_now = TimeUtils::system_now_micros();
    nlohmann::json file = nlohmann::json::array();
    for (int i = 0; i < names.size(); ++i) {
      nlohmann::json record = {
          {"name", names[i].toStdString()}, {"action", 1}, {"cron_line", "0 0 0 29 2 ?"}, {"run", run[i]}};
      // The clock is pinned, so the offsets are exact: -60 gives a next run 60,000,000 µs before
      // the time the restore sees.
      if (saved[i] != 0) record["next_run"] = g_restore_now + std::int64_t{saved[i]} * 1'000'000;
      file.push_back(record);
    }
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    const bool caught_up = !chosen.isEmpty() || empty_name_chosen;
    if (caught_up) {
      const QByteArray line = "[LumoraSchedulerPlugin] Running Missed Task " + chosen.toUtf8() + "\n";
      QVERIFY2(printed.contains(line), printed.constData());
      // However many tasks were missed, a single one is caught up; in the row with several that is
      // "b", a minute late, and not "a" or "c".
      QCOMPARE(printed.count("Running Missed Task"), 1);
      QCOMPARE(host->journal, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
    } else {
      QVERIFY2(!printed.contains("Running Missed Task"), printed.constData());
      QVERIFY(host->journal.empty());
    }
    // Every running task has its fresh next run, saved once, at the end.
    for (int tab = 1; tab < Tabs(view)->count(); ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QCOMPARE(task->IsRunning(), run[tab - 1]);
      // The limit is one hour in microseconds. The row "ahead" stored exactly that, so being
      // strictly later shows that the stored time was replaced by one worked out from the
      // expression.
      if (task->IsRunning()) QVERIFY(task->GetNextRun() > g_restore_now + 3600'000'000);
    }
    QVERIFY(DrainEvents());
    // Catching up and starting the tasks each change something worth saving, yet the whole restore
    // has to end in one write.
    QCOMPARE(SavesWritten(view), std::uint64_t{1});
    const nlohmann::json written = Saved();
    QCOMPARE(written.size(), std::size_t(names.size()));
    for (int tab = 1; tab < Tabs(view)->count(); ++tab)
      QCOMPARE(written[tab - 1]["next_run"].get<std::int64_t>(), TaskAt(view, tab)->GetNextRun());
  }

  void restoreOnADueSecondRunsItOnce() {
    // A missed every-second task is caught up in the second of the restore, in
    // which it is also due: that second still gets one run, and the seconds
    // after it one each. Real seconds are what this checks.
    struct Stamp : DeviceController {
      void FillAll(RGBColor) override { at.push_back(TimeUtils::system_now_micros()); }
      void PushLEDs() override {}
      std::vector<std::int64_t> at;
    } stamp;
    host->ListControllers().push_back(&stamp);
    const nlohmann::json file = nlohmann::json::array(
        {{{"name", "every"}, {"action", 1}, {"cron_line", "* * * * * ?"}, {"run", true},
          {"next_run", TimeUtils::system_now_micros() - 5'000'000}}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const std::int64_t restored_at = TimeUtils::system_now_micros();
    // Any 2.5 seconds contain at least two starts of a second. With the catch-up that makes the
    // three runs expected below.
    QTest::qWait(2500);
    TaskAt(view, 1)->Stop();
    QVERIFY(DrainEvents());
    const std::string printed = capture.FinishFlushed();
    // The controller is a local of this function while the host lives on until cleanup(), so the
    // pointer to it has to go first.
    host->ListControllers().clear();

    QVERIFY2(printed.find("Running Missed Task every") != std::string::npos, printed.c_str());
    QVERIFY(stamp.at.size() >= 3);
    // The catch-up came first, inside the restore.
    QVERIFY(stamp.at.front() <= restored_at);
    for (std::size_t i = 1; i < stamp.at.size(); ++i)
      QCOMPARE(stamp.at[i] / 1'000'000, stamp.at[i - 1] / 1'000'000 + 1);
  }

  // A null host means there is nowhere to load from or save to. The stored task is marked to run,
  // so loading it by mistake would show in the tab count.
  void noHostLoadsAndSavesNothing() {
    QVERIFY(host->WriteSettings(R"([{"name": "must not load", "cron_line": "* * * * * ?", "run": true}])"));
    const QByteArray before = host->ReadSettings();

    SchedulerMainView view(nullptr);
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(printed, QByteArray());

    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), before);

    // A task added without a host is shown, and still nothing is saved.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->count(), 2);
    // With a host a new next run asks for a save, so this covers the automatic path and the click
    // below the manual one.
    TaskAt(view, 1)->RecalculateNextRun();
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), before);
    QVERIFY(host->journal.empty());
  }

  void aboutOpensModalDialog() {
    SchedulerMainView view(host.get());
    QString title;
    QSize minimum;
    bool modal = false;
    bool has_panel = false;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRestoreDeadlineMs);
    // Looks at the dialog from inside its own event loop, where trigger() stays until the dialog
    // closes. If no modal dialog is up yet it tries again after 10 ms, up to the deadline. The
    // values are copied out because the dialog may not outlive trigger().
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
      // Closes the dialog, which lets trigger() return to the test.
      dialog->reject();
    };
    // Has to be scheduled before the trigger, as the lines after it do not run while the dialog is
    // open.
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

  void steadyChangesAreStillSavedWithinTheWindow() {
    // Each keystroke comes well inside the save window; a window that each
    // change restarted would not end before the typing does. Real time is
    // what this checks: a slow machine can only make the gaps longer.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 300, &RestoreNow});
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    // Waits for the save of the new task, so that it can be subtracted from the count below.
    QTRY_COMPARE(SavesWritten(view), std::uint64_t{1});
    auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
    line->selectAll();
    // Thirteen characters with 100 ms after each make at least 1300 ms of typing, more than four
    // windows of 300 ms, while each gap is a third of one.
    for (QChar c : QString("0 0 23 * * ? ")) {
      QTest::keyClicks(line, QString(c));
      QTest::qWait(100);
    }
    const std::uint64_t while_typing = SavesWritten(view) - 1;
    SchedulerMainViewTestAccess::Swap(seams);
    QVERIFY2(while_typing >= 1, "no save while the changes went on");
  }

  void quitSavesWhatChanged() {
    // A save window longer than the test, and the view lives on: only the
    // application's quit can write.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 60'000, &RestoreNow});
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    auto* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "Bedtime");
    QTest::keyClick(editor, Qt::Key_Return);
    // The rename is still waiting for its window, so the write seen after the quit cannot be an
    // earlier one.
    QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();  // emits aboutToQuit as it returns
    SchedulerMainViewTestAccess::Swap(seams);
    // The view is still alive here, so its destructor cannot have written the file.
    QCOMPARE(SavedNames(), QStringList({"Bedtime"}));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestMainView)
#include "test_mainview.moc"
