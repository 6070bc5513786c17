// The task as a runner and as an editor: its form, presets, start/stop/reload
// with their signals, the worker's hand-overs and the next-run publication.
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <limits>
#include <memory>
#include <system_error>

#include "CronPresets.h"
#include "DocsLink.h"
#include "LinkClicks.h"
#include "TaskTestSupport.h"
#include "cronkit/clock.h"
#include "TimeUtils.h"
#include "RunTimes.h"

using namespace tasktest;

namespace {

std::unique_ptr<std::thread> FailingFactory(TaskRunner*) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread for you");
}

}  // namespace

class TestScheduledTask : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  tasktest::OwnedTask NewTask(const cronkit::Clocks& clocks = cronkit::Clocks::system()) { return tasktest::NewTask(host.get(), clocks); }

 private slots:
  // Renamed carries a std::string, and a signal spy keeps arguments as QVariants by their meta
  // type, so the type is registered before a spy is made.
  void initTestCase() { qRegisterMetaType<std::string>(); }
  void init() { host = InstallHost({"A", "B"}, {"Warm", "Cold"}); }
  void cleanup() { host.reset(); }

  void newTaskShowsDefaults() {
    auto task = NewTask();
    QCOMPARE(Presets(task.get())->currentText(), QString("Choose a preset..."));
    QCOMPARE(Presets(task.get())->currentIndex(), 0);
    QCOMPARE(CronLine(task.get())->text(), QString("* * * * * ?"));
    QCOMPARE(Actions(task.get())->currentText(), QString("Load profile"));
    QCOMPARE(SubActions(task.get())->currentText(), QString("Warm"));
    // A dash stands for a task that has not been started or stopped yet. Stop leaves the field
    // empty instead, which the later tests compare with an empty QString.
    QCOMPARE(Countdown(task.get())->text(), QString("-"));
    QCOMPARE(task->GetName(), std::string("Untitled"));
    QCOMPARE(task->GetNextRun(), std::int64_t{0});
    QVERIFY(!task->IsRunning());
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{0});
  }

  void formProperties() {
    auto task = NewTask();
    QCOMPARE(task->objectName(), QString("ScheduledTask"));
    QCOMPARE(task->EnsureForm(), task.get());
    QCOMPARE(task->windowTitle(), QString("Form"));
    QCOMPARE(task->size(), QSize(1108, 466));
    QCOMPARE(CronLine(task.get())->toolTip(), QString("Cron expression"));
    QCOMPARE(ReloadButton(task.get())->text(), QString(QChar(0x27F3)));
    QCOMPARE(ReloadButton(task.get())->toolTip(), QString("Reload profile list"));
    QCOMPARE(Actions(task.get())->count(), 3);
    QCOMPARE(Items(Actions(task.get())), (QStringList{"Load profile", "Lights Off", "Effects plugin action"}));

  }

  // Where the page is found is the lookup's business (test_docs_link); the
  // form shows its link as "help" and a click opens it.
  void helpLinkOpensTheFoundPage() {
    auto task = NewTask();
    auto* help = Part<QLabel>(task.get(), "label");
    QVERIFY(help);
    QCOMPARE(help->textFormat(), Qt::RichText);
    QVERIFY(help->openExternalLinks());
    // The label's rich text is parsed by a document, so the test reads the visible word and the
    // link target and does not depend on how the HTML is written.
    QTextDocument shown;
    shown.setHtml(help->text());
    QCOMPARE(shown.toPlainText(), QString("help"));
    // The first fragment of the first block is the word itself, and its character format holds the
    // link.
    const QTextCharFormat anchor = shown.begin().begin().fragment().charFormat();
    QVERIFY(anchor.isAnchor());
    QCOMPARE(anchor.anchorHref(), docslink::HelpUrl());
    // The recorder has to exist before the click, because its list is what shows that exactly one
    // address was opened.
    fake::UrlRecorder desktop;
    fake::ClickLink(help);
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(docslink::Choose(docslink::ForThisLibrary()))});
  }

  // The form's whole grid. The explanation rows below the spacer are made
  // when the form is first shown, and stay close to the fields above them.
  void formLayout_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("column_span");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("made_when_shown");
    QTest::newRow("label_2") << "label_2" << 0 << 0 << 1 << "Preset" << false;
    QTest::newRow("cron_presets") << "cron_presets" << 0 << 2 << 2 << "" << false;
    QTest::newRow("label_3") << "label_3" << 1 << 0 << 1 << "Cron expression" << false;
    QTest::newRow("cron_line") << "cron_line" << 1 << 2 << 1 << "" << false;
    QTest::newRow("label") << "label" << 1 << 3 << 1 << "" << false;
    QTest::newRow("label_5") << "label_5" << 2 << 0 << 1 << "Next run in:" << false;
    QTest::newRow("next_run") << "next_run" << 2 << 2 << 1 << "-" << false;
    QTest::newRow("label_4") << "label_4" << 3 << 0 << 1 << "Action" << false;
    QTest::newRow("action") << "action" << 3 << 2 << 2 << "" << false;
    QTest::newRow("sub_action") << "sub_action" << 4 << 2 << 1 << "" << false;
    QTest::newRow("reload_sub_actions") << "reload_sub_actions" << 4 << 3 << 1 << "" << false;
    QTest::newRow("label_explanation") << "label_explanation" << 7 << 0 << 1 << "Meaning" << true;
    QTest::newRow("cron_explanation") << "cron_explanation" << 7 << 2 << 2 << "Every second" << true;
    // Row 8 holds the suggestion button, shown only while there is a suggestion.
    QTest::newRow("label_next_runs") << "label_next_runs" << 9 << 0 << 1 << "Upcoming runs" << true;
    QTest::newRow("next_runs") << "next_runs" << 9 << 2 << 2 << "" << true;
    QTest::newRow("label_last_run") << "label_last_run" << 10 << 0 << 1 << "Last run:" << true;
    QTest::newRow("last_run") << "last_run" << 10 << 2 << 2 << "-" << true;
  }
  void formLayout() {
    QFETCH(QString, object);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, column_span);
    QFETCH(QString, text);
    QFETCH(bool, made_when_shown);
    auto task = NewTask();
    auto* grid = task->EnsureForm()->findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    QCOMPARE(task->layout(), static_cast<QLayout*>(grid));
    // This checks both directions before the form is shown: the ordinary fields must exist
    // already, and the explanation rows must not. Finding a late row here would mean it was made
    // too early.
    QCOMPARE(task->findChild<QWidget*>(object) == nullptr, made_when_shown);
    if (made_when_shown) QVERIFY(Show(task.get()));
    auto* widget = task->findChild<QWidget*>(object);
    QVERIFY(widget);
    const int index = grid->indexOf(widget);
    QVERIFY(index >= 0);
    const GridCell cell = CellAt(grid, index);
    QCOMPARE(cell.row, row);
    QCOMPARE(cell.column, column);
    QCOMPARE(cell.row_span, 1);
    QCOMPARE(cell.column_span, column_span);
    // An empty text in the table means that the text is not checked. It stands for widgets that
    // are not labels, such as cron_line, and for labels such as next_runs, whose content is not
    // fixed by the table.
    if (!text.isEmpty()) {
      auto* label = qobject_cast<QLabel*>(widget);
      QVERIFY(label);
      QCOMPARE(label->text(), text);
    }
    if (made_when_shown) {
      auto* label = qobject_cast<QLabel*>(widget);
      QVERIFY(label);
      QVERIFY(label->isVisible());
      QCOMPARE(label->textFormat(), Qt::PlainText);
      // Row 5 and column 1 stay empty with these rows added, and the form's
      // spare height is below them, not above.
      QVERIFY2(InEmptyCells(grid).isEmpty(), qPrintable(InEmptyCells(grid)));
      // At least 60 pixels must remain below the last row. If the stretch went above the added
      // rows, they would sit at the lower edge and this would fail.
      QVERIFY2(LastRun(task.get())->geometry().bottom() + 60 < task->height(), "pushed to the bottom");
    }
  }

  void formSpacerAndEmptyCells() {
    auto task = NewTask();
    auto* grid = task->EnsureForm()->findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    QVERIFY2(InEmptyCells(grid).isEmpty(), qPrintable(InEmptyCells(grid)));
    QSpacerItem* spacer = nullptr;
    // A spacer is not a widget and cannot be found by name, so the grid's items are walked. The
    // check inside the loop fails on a second spacer, and the one after the loop fails if there
    // was none.
    for (int i = 0; i < grid->count(); ++i) {
      if (grid->itemAt(i)->spacerItem()) {
        QVERIFY(!spacer);
        spacer = grid->itemAt(i)->spacerItem();
        QCOMPARE(CellAt(grid, i).row, 6);
        QCOMPARE(CellAt(grid, i).column, 2);
      }
    }
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(20, 40));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  }

  void presetsInMapOrder() {
    const std::map<std::string, std::string> expected = {
        {"Every 2 days, starting on the 1st at noon", "0 0 12 1/2 * ?"},
        {"Every Weekday at noon", "0 0 12 * * MON-FRI"},
        {"Every day at 10pm", "0 0 22 * * ?"},
        {"Every day at 8.30am", "0 30 8 * * ?"},
        {"Every hour", "0 0 * * * ?"},
        {"Every minute", "0 * * * * ?"},
        {"Every second", "* * * * * ?"},
        {"Every twelve hours", "0 0 */12 ? * *"},
    };
    QVERIFY(CRON_PRESETS == expected);
    const std::vector<std::pair<std::string, std::string>> sun_expected = {
        {"At sunset", "@sunset"},
        {"30 minutes before sunset", "@sunset-30m"},
        {"At sunrise on weekdays", "@sunrise MON-FRI"},
    };
    QVERIFY(SUN_PRESETS == sun_expected);
    auto task = NewTask();
    const QStringList listed = Items(Presets(task.get()));
    const QStringList wanted{"Choose a preset...",
                             "Every 2 days, starting on the 1st at noon",
                             "Every Weekday at noon",
                             "Every day at 10pm",
                             "Every day at 8.30am",
                             "Every hour",
                             "Every minute",
                             "Every second",
                             "Every twelve hours",
                             "At sunset",
                             "30 minutes before sunset",
                             "At sunrise on weekdays"};
    QCOMPARE(listed, wanted);
    for (int i = 0; i < Presets(task.get())->count(); ++i) QVERIFY(!Presets(task.get())->itemData(i).isValid());
  }

  void presetOnRunningTaskRestarts() {
    auto task = NewTask();
    task->Start();
    QVERIFY(task->IsRunning());
    // The spy is made after Start, so it sees just the signals of the restart and not the first
    // true.
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Presets(task.get())->setCurrentText("Every hour");
    QCOMPARE(CronLine(task.get())->text(), QString("0 0 * * * ?"));
    // Choosing a preset on a running task stops it and starts it again, with one signal for each
    // half. The job count of one below shows that the old job was replaced and not kept beside the
    // new one.
    QCOMPARE(States(states), (QList<bool>{false, true}));
    QVERIFY(task->IsRunning());
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    QCOMPARE(Presets(task.get())->currentText(), QString("Every hour"));
  }

  void presetOnStoppedTaskStaysStopped() {
    auto task = NewTask();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Presets(task.get())->setCurrentText("Every minute");
    QCOMPARE(CronLine(task.get())->text(), QString("0 * * * * ?"));
    // The stop half reports itself even though nothing was running, as Stop does on a new task. It
    // also turns the dash of the countdown into an empty text.
    QCOMPARE(States(states), (QList<bool>{false}));
    QVERIFY(!task->IsRunning());
    QCOMPARE(Countdown(task.get())->text(), QString());
  }

  void choosePresetPromptChangesNothing() {
    auto task = NewTask();
    Presets(task.get())->setCurrentText("Every day at 10pm");
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Presets(task.get())->setCurrentIndex(0);
    QCOMPARE(CronLine(task.get())->text(), QString("0 0 22 * * ?"));
    QCOMPARE(states.count(), 0);
  }

  // The list follows the text (test_task_editor): after an edit by hand it
  // shows the prompt, so the same preset can be chosen again.
  void samePresetAgainAfterAnEditApplies() {
    auto task = NewTask();
    Presets(task.get())->setCurrentText("Every day at 10pm");
    // The edit by hand is what makes the second choice possible. If the list still showed the
    // preset, choosing it again would not change the current index, and no change signal would
    // follow.
    CronLine(task.get())->setText("1 2 3 * * ?");
    QCOMPARE(Presets(task.get())->currentText(), QString("Choose a preset..."));
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Presets(task.get())->setCurrentText("Every day at 10pm");
    QCOMPARE(CronLine(task.get())->text(), QString("0 0 22 * * ?"));
    QCOMPARE(States(states), (QList<bool>{false}));
    Presets(task.get())->setCurrentText("Every minute");
    QCOMPARE(CronLine(task.get())->text(), QString("0 * * * * ?"));
    // The spy has counted one false for each of the two choices made since it was created.
    QCOMPARE(states.count(), 2);
  }

  void startAndStop() {
    auto task = NewTask();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    const std::int64_t before = RealNowUs();
    task->Start();
    QVERIFY(task->IsRunning());
    QCOMPARE(States(states), (QList<bool>{true}));
    QCOMPARE(moved.count(), 1);
    // Due every second: the first run is at most a second away.
    QVERIFY(task->GetNextRun() >= before - 1'000'000);
    QVERIFY(task->GetNextRun() <= RealNowUs() + 1'000'000);
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    QVERIFY(ScheduledTaskTestAccess::HasWorker(*task));
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());

    const std::int64_t published = task->GetNextRun();
    task->Stop();
    QVERIFY(!task->IsRunning());
    QCOMPARE(States(states), (QList<bool>{true, false}));
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{0});
    QVERIFY(!ScheduledTaskTestAccess::HasWorker(*task));
    QCOMPARE(Countdown(task.get())->text(), QString());
    QCOMPARE(task->GetNextRun(), published);
  }

  void startOnRunningTaskDoesNothing() {
    auto task = NewTask();
    StdoutCapture capture;
    task->Start();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    task->Start();
    QCOMPARE(states.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    // The worker is ended before the capture is read. A second worker started by mistake would
    // then have had its chance to print, and the count would be 2.
    task->Stop();
    const std::string out = capture.Finish();
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread started\n"), 1);
  }

  void stopOnNewTaskClearsCountdown() {
    auto task = NewTask();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    task->Stop();
    QCOMPARE(Countdown(task.get())->text(), QString());
    QCOMPARE(States(states), (QList<bool>{false}));
    QCOMPARE(task->GetNextRun(), std::int64_t{0});
  }

  // The field is checked as its text changes (test_task_editor types it key
  // by key); a start of a stopped task is not tried by finishing the edit.
  void redBorderFollowsTheTextAndTheStart() {
    auto task = NewTask();
    CronLine(task.get())->setText("not a cron line");
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    // Setting the text from code does not emit editingFinished, so the test emits it by hand to
    // stand for leaving the field.
    emit CronLine(task.get())->editingFinished();
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    QVERIFY(!task->IsRunning());

    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    task->Start();
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    QVERIFY(!task->IsRunning());
    QCOMPARE(states.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{0});

    // A stop does not take it away; a valid text does, and the start keeps it off.
    task->Stop();
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    CronLine(task.get())->setText("0 * * * * ?");
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());
    task->Start();
    QVERIFY(task->IsRunning());
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());
  }

  // Only Stop stops a task: an edit that cannot be applied leaves it running
  // on what it ran, and its record keeps that (test_task_edits types it).
  void invalidEditOfRunningTaskKeepsItRunning() {
    auto task = NewTask();
    // This differs from the default expression, so the record check below can tell the expression
    // that really runs from both the default and the rejected text.
    CronLine(task.get())->setText("0 * * * * ?");
    task->Start();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    // Seconds run from 0 to 59, so 61 cannot be applied. The bad text is offered in three ways, by
    // the change itself, by finishing the edit and by a reload, and none of them may emit a state
    // or take the job away.
    CronLine(task.get())->setText("61 * * * * ?");
    emit CronLine(task.get())->editingFinished();
    task->ReloadCron();
    QCOMPARE(States(states), QList<bool>{});
    QVERIFY(task->IsRunning());
    QVERIFY(ScheduledTaskTestAccess::HasWorker(*task));
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    QCOMPARE(task->ToJson()["cron_line"], nlohmann::json("0 * * * * ?"));

    // Stopped, it is the text as typed that the record holds and a start tries.
    task->Stop();
    QCOMPARE(task->ToJson()["cron_line"], nlohmann::json("61 * * * * ?"));
    task->Start();
    QVERIFY(!task->IsRunning());
    // The single false comes from the Stop above. The start that failed on the bad text added
    // nothing, because a task that never ran has no change to report.
    QCOMPARE(States(states), QList<bool>{false});
  }

  void reloadCron_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("running task restarts") << true << QList<bool>{false, true};
    QTest::newRow("stopped task stays stopped") << false << QList<bool>{false};
  }
  void reloadCron() {
    QFETCH(bool, running);
    QFETCH(QList<bool>, expected);
    auto task = NewTask();
    if (running) task->Start();
    CronLine(task.get())->setText("0 * * * * ?");
    // The spy comes after the start and the text change, so the list holds just what ReloadCron
    // itself emits.
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    task->ReloadCron();
    QCOMPARE(States(states), expected);
    QCOMPARE(task->IsRunning(), running);
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{running ? 1u : 0u});
  }

  void renameKeepsTaskRunning() {
    auto task = NewTask();
    task->Start();
    QSignalSpy renamed(task.get(), &ScheduledTask::Renamed);
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    task->Rename("Desk lamp");
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.at(0).at(0).value<std::string>(), std::string("Desk lamp"));
    QCOMPARE(task->GetName(), std::string("Desk lamp"));
    QVERIFY(task->IsRunning());
    QCOMPARE(states.count(), 0);
  }

  void countdownIsRefreshed() {
    auto task = NewTask();
    // Shown: a hidden form's countdown waits until it is shown.
    task->show();
    task->Start();
    // The largest unit shown is not padded and the units after it have two digits, as in
    // 1d02h03m04s, 5m07s or 9s. The anchors keep the dash, the empty text and a partly written
    // value from matching.
    const QRegularExpression countdown("^(\\d+d\\d\\dh\\d\\dm\\d\\ds|\\d+h\\d\\dm\\d\\ds|\\d+m\\d\\ds|\\d+s)$");
    QTRY_VERIFY_WITH_TIMEOUT(countdown.match(Countdown(task.get())->text()).hasMatch(), 10000);
  }

  // Stop ends the worker, but a refresh it posted earlier is still in the event queue. Delivered
  // after the stop, it must be ignored, or a stopped task would show a countdown that no longer
  // moves.
  void refreshAfterStopIsDropped() {
    auto task = NewTask();
    task->Start();
    // A refresh is posted but not delivered when Stop comes.
    QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RefreshesHandedOver(*task) >= 1; }));
    task->Stop();
    QVERIFY(DrainEvents());
    QCOMPARE(Countdown(task.get())->text(), QString());
  }

  // A task without a job publishes the start of the present second: next_run
  // is always a whole second, and moves only by a second or more.
  void nextRunPublication_data() {
    QTest::addColumn<qint64>("published");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("expected");
    const qint64 base = 1'700'000'000'000'000;
    QTest::newRow("same instant") << base << base << base;
    QTest::newRow("later in the same second") << base << base + 999'999 << base;
    QTest::newRow("a record's fraction, half a second later") << base - 500'000 << base << base - 500'000;
    QTest::newRow("a record's fraction, half a second earlier") << base + 500'000 << base << base + 500'000;
    QTest::newRow("one second later") << base << base + 1'000'000 << base + 1'000'000;
    QTest::newRow("one second earlier") << base << base - 1'000'000 << base - 1'000'000;
    QTest::newRow("a microsecond into the second before") << base << base - 1 << base - 1'000'000;
    QTest::newRow("first update") << qint64{0} << base + 123'456 << base;
    // The difference of these two does not fit in 64 bits.
    QTest::newRow("full range apart") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max()
                                      << std::numeric_limits<qint64>::max() / 1'000'000 * 1'000'000;
  }
  void nextRunPublication() {
    QFETCH(qint64, published);
    QFETCH(qint64, now);
    QFETCH(qint64, expected);
    cronkit_test::ManualClocks clocks;
    tasktest::OwnedTask task = tasktest::TaskFromJson(host.get(), {{"next_run", published}}, clocks);
    QVERIFY(task);
    QCOMPARE(task->GetNextRun(), std::int64_t{published});
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    clocks.set_system(cronkit::SysTime{cronkit::Duration{now}});
    task->RecalculateNextRun();  // no job: the candidate is the present second
    QCOMPARE(moved.count(), expected == published ? 0 : 1);
    QCOMPARE(task->GetNextRun(), std::int64_t{expected});
  }

  void taskFunctionPublishesThroughTheRule() {
    cronkit_test::ManualClocks clocks;
    auto task = TaskWithAction(host.get(), 1, clocks);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    clocks.set_system(cronkit::SysTime{cronkit::Duration{1'700'000'000'000'000}});
    task->TaskFunction();
    clocks.advance(cronkit::Duration{500'000});
    task->TaskFunction();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(task->GetNextRun(), std::int64_t{1'700'000'000'000'000});
    QCOMPARE(host->journal.size(), std::size_t{8});
  }

  // The worker sleeps until the next whole second of the wall clock, not a
  // fixed time: with the clock held 10 ms before a whole second, each pass
  // waits 10 ms (a fixed half-second sleep would make 3 passes in 1.5 s).
  void workerWakesAtTheNextWholeSecond_data() {
    QTest::addColumn<qint64>("into_the_second");
    QTest::addColumn<qint64>("wait");
    QTest::newRow("at its start") << qint64{0} << qint64{1'000'000};
    QTest::newRow("0.3 s into it") << qint64{300'000} << qint64{700'000};
    QTest::newRow("10 ms before the next") << qint64{990'000} << qint64{10'000};
  }
  void workerWakesAtTheNextWholeSecond() {
    QFETCH(qint64, into_the_second);
    QFETCH(qint64, wait);
    cronkit_test::ManualClocks clocks;
    clocks.set_system(cronkit::SysTime{cronkit::Duration{1'700'000'000'000'000 + into_the_second}});
    auto task = NewTask(clocks);
    CronLine(task.get())->setText("0 0 0 1 1 ?");
    {
      const auto real_factory = ScheduledTaskTestAccess::SwapWorkerFactory(&ScheduledTaskTestAccess::IdleWorker);
      task->Start();
      ScheduledTaskTestAccess::SwapWorkerFactory(real_factory);
      auto state = ScheduledTaskTestAccess::NewWorkerState(*task);
      QCOMPARE(qint64{ScheduledTaskTestAccess::Pass(*task, state).count()}, wait);
      task->Stop();
    }
    if (into_the_second == 990'000) {
      task->Start();
      QTRY_VERIFY_WITH_TIMEOUT(ScheduledTaskTestAccess::PassesMade(*task) >= 8, 1500);
      task->Stop();
    }
  }

  void workerRunsTheAction() {
    auto task = TaskWithAction(host.get(), 1);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    task->Start();
    QTRY_VERIFY_WITH_TIMEOUT(host->journal.size() >= 4, 10000);
    // Just the first four entries are compared, since the task is due every second and a second
    // run may have been added by now.
    const fake::Journal first(host->journal.begin(), host->journal.begin() + 4);
    QCOMPARE(first, (fake::Journal{"A:FillAll(0)", "A:PushLEDs", "B:FillAll(0)", "B:PushLEDs"}));
    QVERIFY(moved.count() >= 1);
    task->Stop();
  }

  void runHandedOverBeforeStopIsCarriedOut() {
    auto task = TaskWithAction(host.get(), 1);
    task->Start();
    QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RunsHandedOver(*task) >= 1; }));
    task->Stop();
    // The run has been handed over, but no events were processed, so the action has not touched
    // the devices yet.
    QVERIFY(host->journal.empty());
    QVERIFY(DrainEvents());
    // Unlike a refresh, a run that was handed over is still carried out after Stop. More than one
    // may have been queued during the wait, so the four entries of a run are multiplied by the
    // number handed over.
    QCOMPARE(host->journal.size(), 4 * ScheduledTaskTestAccess::RunsHandedOver(*task));
  }

  void destroyedTaskDropsPendingRun() {
    auto task = TaskWithAction(host.get(), 1);
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    StdoutCapture capture;
    task->Start();
    QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RunsHandedOver(*task) >= 1; }));
    // Destroying the task differs from stopping it: the queued run goes away with the task and
    // must not reach the host, which is still there. The spy keeps what it recorded, so the false
    // sent by the destructor can be read afterwards.
    task.reset();
    // The worker was joined inside the destructor: its last line is out.
    const std::string out = capture.Finish();
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread stopped\n"), 1);
    QCOMPARE(States(states), (QList<bool>{true, false}));
    QVERIFY(DrainEvents());
    QVERIFY(host->journal.empty());
  }

  void threadLinesOncePerStartAndStop_data() {
    QTest::addColumn<int>("cycles");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
  }
  void threadLinesOncePerStartAndStop() {
    QFETCH(int, cycles);
    auto task = NewTask();
    StdoutCapture capture;
    for (int i = 0; i < cycles; ++i) {
      task->Start();
      task->Stop();
    }
    task->Stop();  // no worker: no line
    const std::string out = capture.Finish();
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread started\n"), cycles);
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread stopped\n"), cycles);
    QVERIFY(out.find("started\n") < out.find("stopped\n"));
  }

  void threadCreationFailureLeavesTaskStopped() {
    auto task = NewTask();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    StdoutCapture capture;
    // The failing factory is in place for this one Start. It is put back before the checks, so a
    // failed check does not leave it to the next test.
    const auto real_factory = ScheduledTaskTestAccess::SwapWorkerFactory(&FailingFactory);
    task->Start();
    ScheduledTaskTestAccess::SwapWorkerFactory(real_factory);
    const std::string out = capture.Finish();

    QVERIFY(!task->IsRunning());
    QVERIFY(!ScheduledTaskTestAccess::HasWorker(*task));
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{0});
    QVERIFY(!States(states).contains(true));
    QVERIFY2(out.find("[LumoraSchedulerPlugin] Cannot start task thread: ") != std::string::npos, out.c_str());
    QVERIFY(out.find("no thread for you") != std::string::npos);
    QCOMPARE(task->ToJson()["run"], nlohmann::json(false));

    // Nothing is left behind that would block a later start.
    task->Start();
    QVERIFY(task->IsRunning());
    // The spy has been recording since before the failed start, so a list of exactly one true also
    // shows that the failure emitted no state at all.
    QCOMPARE(States(states), (QList<bool>{true}));
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
  }

  void atMostOneRunInAnySecondAlsoAcrossAStopAndStart() {
    // A run at the start of a second, then a stop and a start within that
    // second, whose first tick finds the same second due again. Real seconds
    // are what this checks; a try whose restart fell into the next second is
    // done again, so that the case is met. Each run is counted for the second
    // it stands for: on a busy machine a run may be carried out in the next
    // second, beside that second's own run, and that is no second run twice.
    struct Stamp : DeviceController {
      void FillAll(RGBColor) override {
        at.push_back(RealNowUs() / 1'000'000);
        const auto second = ScheduledTaskTestAccess::LastRunSecond(*task);
        for_second.push_back(second ? second->time_since_epoch().count() / 1'000'000 : -1);
      }
      void PushLEDs() override {}
      const ScheduledTask* task = nullptr;
      std::vector<std::int64_t> at;
      std::vector<std::int64_t> for_second;
    };
    bool restarted_within_the_second = false;
    for (int attempt = 0; attempt < 5 && !restarted_within_the_second; ++attempt) {
      Stamp stamp;
      fake::FakeResourceManager bare;
      bare.ListControllers().push_back(&stamp);
      auto task = TaskWithAction(&bare, 1);
      stamp.task = task.get();
      task->Start();
      QTRY_VERIFY_WITH_TIMEOUT(!stamp.at.empty(), 10000);
      const std::uint64_t handed_over = ScheduledTaskTestAccess::RunsHandedOver(*task);
      task->Stop();
      task->Start();
      restarted_within_the_second = RealNowUs() / 1'000'000 == stamp.at.front();
      // The new worker's first tick has handed its run over, and it has been
      // dealt with.
      QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RunsHandedOver(*task) > handed_over; }));
      QVERIFY(DrainEvents());
      task->Stop();
      QVERIFY(DrainEvents());
      for (std::size_t i = 1; i < stamp.for_second.size(); ++i)
        QVERIFY2(stamp.for_second[i] > stamp.for_second[i - 1],
                 qPrintable(QString("two runs for second %1").arg(stamp.for_second[i])));
    }
    QVERIFY(restarted_within_the_second);
  }

  // Leaving the expression field, or Enter, with the text that runs applies
  // nothing: a running task is not restarted, which would stop and start it
  // and plan it anew.
  void unchangedTextIsNoRestart_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("focus leaves the field") << "Tab";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("typed and typed back, then focus leaves") << "typed back";
  }
  void unchangedTextIsNoRestart() {
    QFETCH(QString, how);
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    QLineEdit* field = CronLine(task.get());
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    task->Start();
    QVERIFY(task->IsRunning());
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    QSignalSpy finished(field, &QLineEdit::editingFinished);
    if (how == "typed back") {
      QTest::keyClick(field, Qt::Key_End);
      QTest::keyClicks(field, "x");
      QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClick(field, how == "Enter" ? Qt::Key_Return : Qt::Key_Tab);
    if (how != "Enter") QVERIFY(!field->hasFocus());
    QVERIFY(finished.count() >= 1);
    QCOMPARE(States(states), QList<bool>{});
    QVERIFY(task->IsRunning());
    // A new text is applied by the same keys: the check above sees a restart.
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "*/2 * * * * ?");
    QTest::keyClick(field, how == "Enter" ? Qt::Key_Return : Qt::Key_Tab);
    QCOMPARE(States(states), (QList<bool>{false, true}));
    task->Stop();
  }

  // A countdown of a day or more has the run's date and time beside it, on
  // the form's clock; a shorter one stands alone, as does a stopped task's.
  void longCountdownHasTheDateBeside_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("dated");
    QTest::newRow("New Year's midnight") << "0 0 0 1 1 ?" << true;
    QTest::newRow("every second") << "* * * * * ?" << false;
  }
  void longCountdownHasTheDateBeside() {
    QFETCH(QString, expression);
    QFETCH(bool, dated);
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    CronLine(task.get())->setText(expression);
    task->Start();
    QVERIFY(task->IsRunning());
    const QRegularExpression countdown(dated ? "^(\\d+d\\d\\dh\\d\\dm\\d\\ds) \\((.+)\\)$"
                                             : "^(\\d+h)?(\\d+m)?\\d+s$");
    QTRY_VERIFY_WITH_TIMEOUT(countdown.match(Countdown(task.get())->text()).hasMatch(), 10000);
    if (dated) {
      const cronkit::SysTime next{cronkit::Duration{task->GetNextRun()}};
      const cronkit::SysTime now = cronkit::Clocks::system().system_now();
      const cronkit::LocalClock zone(cronkit::Clocks::system());
      const std::string when = runtimes::Format(next, now, zone, TimeUtils::HourClockOf(task->locale()));
      QCOMPARE(countdown.match(Countdown(task.get())->text()).captured(2), QString::fromStdString(when));
    }
    task->Stop();
    QCOMPARE(Countdown(task.get())->text(), QString());
  }

  // A profile the host does not list is named in the box's tooltip as the
  // text it is, never read as markup.
  void unavailableSubActionsTooltipIsText() {
    tasktest::OwnedTask task = tasktest::TaskFromJson(host.get(), {{"action", 0}, {"sub_action", "<b>Gone</b> & lost"}});
    QVERIFY(task);
    task->EnsureForm();
    const QString tip = SubActions(task.get())->toolTip();
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), QString("\u201C<b>Gone</b> & lost\u201D is not available in the host now"));
    QVERIFY(Qt::mightBeRichText(tip));
  }

  void startedTaskIsSavedAsRunning() {
    // The save that reacts to NextRunChanged must already see the task run.
    auto task = NewTask();
    QList<bool> saved;
    // The handler runs inside Start, at the moment the signal is sent, so it records what a save
    // at that point would write. If the task published the next run before it counted as running,
    // the list would hold false.
    connect(task.get(), &ScheduledTask::NextRunChanged, this,
            [&] { saved << task->ToJson()["run"].get<bool>(); });
    task->Start();
    QCOMPARE(saved, (QList<bool>{true}));
  }
};

// These tests create widgets, so they need the main function that sets up a QApplication.
QTEST_MAIN(TestScheduledTask)
#include "test_scheduled_task.moc"
