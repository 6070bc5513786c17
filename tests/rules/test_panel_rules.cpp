// The panel's rules with no panel: the save debounce, the undo of a close,
// the missed-run rule and the settling after a jump of the clock, over a
// TaskList on the recording host and hand-set clocks. No widget is made. The
// runners' workers are the idle ones of RunnerTestSupport.h, so no thread ticks
// a plan behind the test's back; where a worker's pass matters, the test
// makes it.
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ClockJumpSettling.h"
#include "CloseUndo.h"
#include "ManualClocks.h"
#include "MissedRunRule.h"
#include "SaveDebounce.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "TaskList.h"
#include "RunnerTestSupport.h"

Q_DECLARE_METATYPE(std::vector<MissedRuns::TaskRunState>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)
Q_DECLARE_METATYPE(cronkit::SysTime)

namespace {

using cronkit::SysTime;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// 2026-05-10 10:00:00 UTC; the clocks show UTC.
const SysTime kNow = tasktest::At(2026, 5, 10, 10);
const cronkit::SteadyTime kSteady{std::chrono::hours{30}};
const SysTime kNone{};

const char kMissedLine[] = "[LumoraSchedulerPlugin] Running Missed Task ";

fake::Journal Loads(const std::string& profile) { return {"ActivateProfile(" + profile + ")", "Desk:PushLEDs"}; }

std::string Lines(const fake::Journal& journal) {
  std::string text;
  for (const std::string& line : journal) text += line + "\n";
  return text;
}

}  // namespace

class TestPanelRules : public QObject {
  Q_OBJECT

 private:
  cronkit_test::ManualClocks clocks{seconds{0}};
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<TaskList> list;
  QObject owner;  // the rules' parent, as the panel is
  TaskRunnerTestAccess::WorkerFactory real_worker = nullptr;
  const int save_delay_ms = SaveDebounce::delay_ms;
  const int offer_ms = CloseUndo::offer_ms;
  const int settle_ms = ClockJumpSettling::settle_ms;

  // A task read as the restore reads one: started when `run`, on `cron_line`,
  // loading `profile`, its record holding `next_run` as its next run.
  TaskId Restored(const std::string& name, const std::string& profile, SysTime next_run, bool run,
                  const std::string& cron_line = "0 0 12 * * ?") {
    return list->FromJson(list->Model().Count(), {{"name", name},
                                                  {"cron_line", cron_line},
                                                  {"action", 0},
                                                  {"sub_action", profile},
                                                  {"next_run", next_run.time_since_epoch().count()},
                                                  {"run", run}});
  }
  const TaskRecord& Record(TaskId id) const { return list->Model().Record(id); }
  // The restore's view of the tasks: the next run each record held.
  void RestoredStates(std::vector<TaskId>& ids, std::vector<MissedRuns::TaskRunState>& states) const {
    for (int row = 0; row < list->Model().Count(); ++row) {
      ids.push_back(list->Model().IdAt(row));
      states.push_back({list->Model().RecordAt(row).restored_next_run, list->Model().RecordAt(row).running});
    }
  }
  void SetNextRun(TaskId id, SysTime at) {
    list->Model().Change(id, TaskRecord::kNoField, [at](TaskRecord& r) { r.next_run = at; });
  }

 private slots:
  void initTestCase() {
    qRegisterMetaType<TaskId>("TaskId");
    qRegisterMetaType<TaskRecord::Fields>("TaskRecord::Fields");
    qRegisterMetaType<cronkit::SysTime>("cronkit::SysTime");
    real_worker = TaskRunnerTestAccess::SwapWorkerFactory(&tasktest::IdleWorker);
  }
  void cleanupTestCase() {
    TaskRunnerTestAccess::SwapWorkerFactory(real_worker);
    SaveDebounce::delay_ms = save_delay_ms;
    CloseUndo::offer_ms = offer_ms;
    ClockJumpSettling::settle_ms = settle_ms;
  }
  void init() {
    clocks.set(kNow, kSteady);
    host = tasktest::InstallHost({"Desk"}, {"Warm", "Cold", "Dim", "Late"});
    list = std::make_unique<TaskList>(host.get(), clocks);
  }
  void cleanup() {
    qDeleteAll(owner.children());
    list.reset();
    host.reset();
    SaveDebounce::delay_ms = save_delay_ms;
    CloseUndo::offer_ms = offer_ms;
    ClockJumpSettling::settle_ms = settle_ms;
  }

  // ---- SaveDebounce ----------------------------------------------------

  // A burst of changes makes one save, and nothing more is due after it.
  void oneSaveDuePerBurst() {
    SaveDebounce::delay_ms = 50;
    auto* save = new SaveDebounce(&owner);
    QSignalSpy due(save, &SaveDebounce::SaveDue);
    QVERIFY(!save->Pending());
    for (int i = 0; i < 3; ++i) save->MarkChanged();
    QVERIFY(save->Pending());
    QTRY_COMPARE(due.count(), 1);
    auto* timer = save->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY2(!timer->isActive(), "a second save is due for the same burst");
    save->Saved();
    QVERIFY(!save->Pending());

    // A later change is a burst of its own.
    save->MarkChanged();
    QTRY_COMPARE(due.count(), 2);
  }

  // Changes that keep coming do not put the save off: one is due within the
  // delay, and again after each save, while they go on.
  void laterChangesDoNotPutTheSaveOff() {
    SaveDebounce::delay_ms = 100;
    auto* save = new SaveDebounce(&owner);
    QSignalSpy due(save, &SaveDebounce::SaveDue);
    connect(save, &SaveDebounce::SaveDue, save, &SaveDebounce::Saved);
    QTimer stream;
    stream.setInterval(10);
    connect(&stream, &QTimer::timeout, save, &SaveDebounce::MarkChanged);
    save->MarkChanged();
    stream.start();
    QTRY_VERIFY_WITH_TIMEOUT(due.count() >= 2, 10000);
    stream.stop();
  }

  // A save that could not be written leaves the change waiting, with no
  // retry of its own: the next change brings the next save.
  void unsavedKeepsTheChangePending() {
    SaveDebounce::delay_ms = 50;
    auto* save = new SaveDebounce(&owner);
    QSignalSpy due(save, &SaveDebounce::SaveDue);
    // As the panel saves: marked saved, then the write fails.
    connect(save, &SaveDebounce::SaveDue, save, [save] {
      save->Saved();
      save->Unsaved();
    });
    save->MarkChanged();
    QTRY_COMPARE(due.count(), 1);
    QVERIFY(save->Pending());
    QVERIFY(!save->findChild<QTimer*>()->isActive());

    save->MarkChanged();
    QTRY_COMPARE(due.count(), 2);
    QVERIFY(save->Pending());
  }

  // Nothing changed, but the list could not be saved yet (before the
  // restore): it waits all the same.
  void unsavedWithNothingChangedIsPending() {
    auto* save = new SaveDebounce(&owner);
    save->Unsaved();
    QVERIFY(save->Pending());
    save->Saved();
    QVERIFY(!save->Pending());
  }

  // ---- CloseUndo -------------------------------------------------------

  void takeGivesTheOfferOnce() {
    CloseUndo::offer_ms = 60000;
    auto* undo = new CloseUndo(&owner);
    QSignalSpy ended(undo, &CloseUndo::Ended);
    QVERIFY(!undo->Take());
    QCOMPARE(ended.count(), 0);

    const TaskId id = Restored("Evening", "Warm", kNow + hours{2}, true);
    undo->Offer({list->ToJson(id), 3, QStringLiteral("Evening"), list->Model().Record(id)});
    QVERIFY(undo->Offering());
    QVERIFY(undo->Timer()->isActive());
    const std::optional<CloseUndo::Closed> taken = undo->Take();
    QVERIFY(taken);
    QVERIFY(taken->record == list->ToJson(id));
    QCOMPARE(taken->row, 3);
    QCOMPARE(taken->name, QStringLiteral("Evening"));
    QCOMPARE(taken->as_it_was.sub_action, std::string("Warm"));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!undo->Offering());
    QVERIFY(!undo->Timer()->isActive());
    QVERIFY(!undo->Take());
    QCOMPARE(ended.count(), 1);
  }

  // One close at a time: a second makes the first final, and its offer has
  // the whole time again.
  void secondOfferMakesTheFirstFinal() {
    CloseUndo::offer_ms = 2000;
    auto* undo = new CloseUndo(&owner);
    undo->Offer({nlohmann::json{{"name", "First"}}, 0, QStringLiteral("First"), TaskRecord{}});
    QTRY_VERIFY_WITH_TIMEOUT(undo->Timer()->remainingTime() < 1000, 10000);
    undo->Offer({nlohmann::json{{"name", "Second"}}, 1, QStringLiteral("Second"), TaskRecord{}});
    QVERIFY(undo->Timer()->remainingTime() > 1000);
    const std::optional<CloseUndo::Closed> taken = undo->Take();
    QVERIFY(taken);
    QCOMPARE(taken->name, QStringLiteral("Second"));
    QCOMPARE(taken->row, 1);
    QVERIFY(!undo->Take());
  }

  void offerRunsOut() {
    CloseUndo::offer_ms = 50;
    auto* undo = new CloseUndo(&owner);
    QSignalSpy ended(undo, &CloseUndo::Ended);
    undo->Offer({nlohmann::json{{"name", "Gone"}}, 0, QStringLiteral("Gone"), TaskRecord{}});
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!undo->Offering());
    QVERIFY(!undo->Take());
    QCOMPARE(ended.count(), 1);
  }

  // ---- MissedRuns::Scan ------------------------------------------------

  void scan_data() {
    QTest::addColumn<std::vector<MissedRuns::TaskRunState>>("tasks");
    QTest::addColumn<std::vector<std::size_t>>("missed");
    QTest::addColumn<int>("chosen");  // -1: none
    using S = MissedRuns::TaskRunState;
    const SysTime earlier = kNow - hours{5};
    const SysTime later = kNow - minutes{1};
    QTest::newRow("none") << std::vector<S>{} << std::vector<std::size_t>{} << -1;
    QTest::newRow("all ahead") << std::vector<S>{{kNow + hours{1}, true}, {kNow + seconds{1}, true}}
                               << std::vector<std::size_t>{} << -1;
    QTest::newRow("latest of the missed") << std::vector<S>{{earlier, true}, {later, true}, {kNow + hours{1}, true}}
                                          << std::vector<std::size_t>{0, 1} << 1;
    QTest::newRow("stopped are not missed") << std::vector<S>{{earlier, true}, {later, false}}
                                            << std::vector<std::size_t>{0} << 0;
    QTest::newRow("no next run is not missed") << std::vector<S>{{kNone, true}, {earlier, true}}
                                               << std::vector<std::size_t>{1} << 1;
    QTest::newRow("due now is not missed") << std::vector<S>{{kNow, true}, {earlier, true}}
                                           << std::vector<std::size_t>{1} << 1;
    QTest::newRow("a microsecond before now is missed")
        << std::vector<S>{{kNow - cronkit::Duration{1}, true}} << std::vector<std::size_t>{0} << 0;
    QTest::newRow("ties: the leftmost") << std::vector<S>{{earlier, true}, {later, true}, {later, true}}
                                        << std::vector<std::size_t>{0, 1, 2} << 1;
    // A task closed for long missed many runs: its latest decides.
    QTest::newRow("the latest missed run decides, not the first")
        << std::vector<S>{{earlier, true, kNow - seconds{30}}, {later, true}} << std::vector<std::size_t>{0, 1} << 0;
    QTest::newRow("a latest missed run not before now does not count")
        << std::vector<S>{{earlier, true, kNow}, {later, true}} << std::vector<std::size_t>{0, 1} << 1;
    QTest::newRow("a latest missed run before the first does not count")
        << std::vector<S>{{later, true, earlier - hours{1}}, {later - seconds{1}, true}}
        << std::vector<std::size_t>{0, 1} << 0;
    QTest::newRow("ties of latest missed runs: the leftmost")
        << std::vector<S>{{earlier, true, later}, {later, true}} << std::vector<std::size_t>{0, 1} << 0;
    QTest::newRow("a stopped task's latest missed run does not count")
        << std::vector<S>{{earlier, true}, {later, false, kNow - seconds{1}}} << std::vector<std::size_t>{0} << 0;
  }
  void scan() {
    QFETCH(std::vector<MissedRuns::TaskRunState>, tasks);
    QFETCH(std::vector<std::size_t>, missed);
    QFETCH(int, chosen);
    const MissedRuns::ScanResult result = MissedRuns::Scan(tasks, kNow);
    QCOMPARE(result.missed, missed);
    QCOMPARE(result.chosen.has_value(), chosen >= 0);
    if (chosen >= 0) QCOMPARE(*result.chosen, static_cast<std::size_t>(chosen));
  }

  // ---- MissedRuns::CatchUp ---------------------------------------------

  // As after a restore: of the running tasks whose next run passed, the
  // latest runs once; each missed task publishes its next run again; a
  // stopped one does not run, however late its missed run.
  void catchUpRunsTheLatestMissedOnce() {
    const TaskId morning = Restored("Morning", "Warm", kNow - hours{22}, true);
    const TaskId latest = Restored("Latest", "Cold", kNow - hours{1}, true);
    const TaskId stopped = Restored("Stopped", "Dim", kNow - minutes{30}, false);
    const TaskId ahead = Restored("Ahead", "Late", kNow + hours{2}, true);
    QVERIFY(Record(morning).running && Record(latest).running && Record(ahead).running);
    QVERIFY(!Record(stopped).running);
    std::vector<TaskId> ids;
    std::vector<MissedRuns::TaskRunState> states;
    RestoredStates(ids, states);
    // What the worker would have published meanwhile, had it passed; the
    // catch-up must publish the next run itself.
    const SysTime stale = kNow - hours{72};
    SetNextRun(morning, stale);
    SetNextRun(latest, stale);
    QSignalSpy changed(&list->Model(), &TaskListModel::RecordChanged);

    StdoutCapture out;
    MissedRuns::CatchUp(*list, ids, states);
    const std::string printed = out.Finish();

    QVERIFY2(host->journal == Loads("Cold"), Lines(host->journal).c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 1);
    QVERIFY2(tasktest::CountOf(printed, std::string(kMissedLine) + "Latest\n") == 1, printed.c_str());
    QVERIFY(Record(latest).last_run == kNow);
    QVERIFY(Record(morning).last_run == kNone);
    QVERIFY(Record(stopped).last_run == kNone);
    QVERIFY(Record(ahead).last_run == kNone);

    const SysTime noon = kNow + hours{2};
    QVERIFY(Record(morning).next_run == noon);
    QVERIFY(Record(latest).next_run == noon);
    bool morning_published = false;
    for (const QList<QVariant>& signal : changed)
      if (signal.at(0).value<TaskId>() == morning && (signal.at(1).toUInt() & TaskRecord::kNextRun))
        morning_published = true;
    QVERIFY(morning_published);
  }

  // Which missed task runs is decided by the latest run each missed, not by
  // the first (the next run its record held): a daily task closed since
  // Thursday missed this morning's run, later than a weekly one's Thursday.
  void catchUpRunsTheTaskWhoseLatestMissedRunIsLatest_data() {
    QTest::addColumn<QString>("first");   // expression
    QTest::addColumn<qint64>("first_saved");  // µs from now
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("second_saved");
    QTest::addColumn<QString>("chosen");  // "first" or "second"
    // Sunday 10 May 2026, 10:00 UTC.
    const auto from_now = [](SysTime at) { return qint64{(at - kNow).count()}; };
    QTest::newRow("daily, saved Thursday, beats weekly, saved later that Thursday")
        << "0 0 8 * * ?" << from_now(tasktest::At(2026, 5, 7, 8)) << "0 0 9 ? * THU"
        << from_now(tasktest::At(2026, 5, 7, 9)) << "first";
    QTest::newRow("hourly at :50, saved yesterday, beats daily 09:45, saved today")
        << "0 50 * * * ?" << from_now(tasktest::At(2026, 5, 9, 13, 50)) << "0 45 9 * * ?"
        << from_now(tasktest::At(2026, 5, 10, 9, 45)) << "first";
    QTest::newRow("daily 09:45 beats hourly at :30, saved later")
        << "0 45 9 * * ?" << from_now(tasktest::At(2026, 5, 9, 9, 45)) << "0 30 * * * ?"
        << from_now(tasktest::At(2026, 5, 9, 13, 30)) << "first";
    QTest::newRow("the same latest missed run: the leftmost")
        << "0 0 8 * * ?" << from_now(tasktest::At(2026, 5, 9, 8)) << "0 0 8 * * ?"
        << from_now(tasktest::At(2026, 5, 10, 8)) << "first";
    QTest::newRow("one missed run only: the later")
        << "0 0 8 * * ?" << from_now(tasktest::At(2026, 5, 10, 8)) << "0 0 9 * * ?"
        << from_now(tasktest::At(2026, 5, 10, 9)) << "second";
  }
  void catchUpRunsTheTaskWhoseLatestMissedRunIsLatest() {
    QFETCH(QString, first);
    QFETCH(qint64, first_saved);
    QFETCH(QString, second);
    QFETCH(qint64, second_saved);
    QFETCH(QString, chosen);
    const TaskId one = Restored("First", "Warm", kNow + cronkit::Duration{first_saved}, true, first.toStdString());
    const TaskId two = Restored("Second", "Cold", kNow + cronkit::Duration{second_saved}, true, second.toStdString());
    std::vector<TaskId> ids;
    std::vector<MissedRuns::TaskRunState> states;
    RestoredStates(ids, states);
    StdoutCapture out;
    MissedRuns::CatchUp(*list, ids, states);
    const std::string printed = out.Finish();
    const bool first_chosen = chosen == "first";
    QVERIFY2(host->journal == Loads(first_chosen ? "Warm" : "Cold"), Lines(host->journal).c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 1);
    QVERIFY(Record(one).last_run == (first_chosen ? kNow : kNone));
    QVERIFY(Record(two).last_run == (first_chosen ? kNone : kNow));
  }

  // Passed a task that left the list after the caller looked: it is passed
  // over, and the latest missed run of those still there runs.
  void catchUpPassesOverATaskNoLongerInTheList() {
    const TaskId earlier = Restored("Earlier", "Warm", kNow - hours{2}, true);
    const TaskId gone = Restored("Gone", "Cold", kNow - hours{1}, true);
    std::vector<TaskId> ids;
    std::vector<MissedRuns::TaskRunState> states;
    RestoredStates(ids, states);
    list->Remove(gone);
    StdoutCapture out;
    MissedRuns::CatchUp(*list, ids, states);
    const std::string printed = out.Finish();
    QVERIFY2(host->journal == Loads("Warm"), Lines(host->journal).c_str());
    QVERIFY2(tasktest::CountOf(printed, std::string(kMissedLine) + "Earlier\n") == 1, printed.c_str());
    QVERIFY(Record(earlier).last_run == kNow);
  }

  void catchUpWithNothingMissedRunsNothing() {
    Restored("Ahead", "Warm", kNow + hours{2}, true);
    Restored("Stopped", "Cold", kNow - hours{1}, false);
    Restored("Never planned", "Dim", kNone, true);
    std::vector<TaskId> ids;
    std::vector<MissedRuns::TaskRunState> states;
    RestoredStates(ids, states);
    StdoutCapture out;
    MissedRuns::CatchUp(*list, ids, states);
    const std::string printed = out.Finish();
    QVERIFY2(host->journal.empty(), Lines(host->journal).c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 0);
  }

  // ---- ClockJumpSettling -----------------------------------------------

  // The machine sleeps for three hours over both tasks' runs; each worker's
  // next pass reports the run it missed, and once they have settled the
  // later missed run runs, once.
  void jumpReportsSettleIntoOneRunOfTheLatest() {
    ClockJumpSettling::settle_ms = 100;
    auto* settling = new ClockJumpSettling(*list, &owner);
    const TaskId noon = Restored("Noon", "Warm", kNone, true, "0 0 12 * * ?");
    const TaskId half_past = Restored("Half past", "Cold", kNone, true, "0 30 12 * * ?");
    TaskRunner& noon_runner = list->Runner(noon);
    TaskRunner& half_past_runner = list->Runner(half_past);
    TaskRunnerTestAccess::WorkerState noon_state = TaskRunnerTestAccess::NewWorkerState(noon_runner);
    TaskRunnerTestAccess::WorkerState half_past_state = TaskRunnerTestAccess::NewWorkerState(half_past_runner);
    // Each worker's pass, made here as its thread would make it.
    TaskRunnerTestAccess::Pass(noon_runner, noon_state);
    TaskRunnerTestAccess::Pass(half_past_runner, half_past_state);
    QVERIFY(tasktest::DrainEvents());
    QVERIFY(!settling->Timer()->isActive());

    QSignalSpy reported(list.get(), &TaskList::RunMissedInJump);
    clocks.advance_system(hours{3});  // asleep: the steady clock stood still
    clocks.advance_steady(seconds{1});
    StdoutCapture out;
    TaskRunnerTestAccess::Pass(noon_runner, noon_state);
    TaskRunnerTestAccess::Pass(half_past_runner, half_past_state);
    QTRY_COMPARE(reported.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!host->journal.empty(), 10000);
    QVERIFY(tasktest::DrainEvents());
    const std::string printed = out.Finish();

    QVERIFY2(host->journal == Loads("Cold"), Lines(host->journal).c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 1);
    QVERIFY2(tasktest::CountOf(printed, std::string(kMissedLine) + "Half past\n") == 1, printed.c_str());
    QVERIFY(!settling->Timer()->isActive());
    const SysTime woke = kNow + hours{3};
    QVERIFY(Record(half_past).last_run == woke);
    QVERIFY(Record(noon).last_run == kNone);
    // Both planned from the new time: tomorrow.
    QVERIFY(Record(noon).next_run == tasktest::At(2026, 5, 11, 12));
    QVERIFY(Record(half_past).next_run == tasktest::At(2026, 5, 11, 12, 30));
  }

  // Asleep from Sunday morning to Tuesday night: the lights-off at 23:00
  // missed Tuesday's run, later than the morning task's latest (Tuesday
  // 06:30), though the run each worker saw the jump pass over was the
  // morning task's later one.
  void jumpOfDaysRunsTheLatestMissedRunOfAll() {
    ClockJumpSettling::settle_ms = 100;
    new ClockJumpSettling(*list, &owner);
    const TaskId off = Restored("Off", "Warm", kNone, true, "0 0 23 * * ?");
    const TaskId morning = Restored("Morning", "Cold", kNone, true, "0 30 6 * * ?");
    TaskRunner& off_runner = list->Runner(off);
    TaskRunner& morning_runner = list->Runner(morning);
    TaskRunnerTestAccess::WorkerState off_state = TaskRunnerTestAccess::NewWorkerState(off_runner);
    TaskRunnerTestAccess::WorkerState morning_state = TaskRunnerTestAccess::NewWorkerState(morning_runner);
    TaskRunnerTestAccess::Pass(off_runner, off_state);
    TaskRunnerTestAccess::Pass(morning_runner, morning_state);
    QVERIFY(tasktest::DrainEvents());

    QSignalSpy reported(list.get(), &TaskList::RunMissedInJump);
    const SysTime woke = tasktest::At(2026, 5, 12, 23, 30);
    clocks.set_system(woke);
    clocks.advance_steady(seconds{1});
    StdoutCapture out;
    TaskRunnerTestAccess::Pass(off_runner, off_state);
    TaskRunnerTestAccess::Pass(morning_runner, morning_state);
    QTRY_COMPARE(reported.count(), 2);
    QVERIFY(reported.at(0).at(1).value<SysTime>() == tasktest::At(2026, 5, 10, 23));
    QVERIFY(reported.at(1).at(1).value<SysTime>() == tasktest::At(2026, 5, 11, 6, 30));
    QTRY_VERIFY_WITH_TIMEOUT(!host->journal.empty(), 10000);
    QVERIFY(tasktest::DrainEvents());
    const std::string printed = out.Finish();

    QVERIFY2(host->journal == Loads("Warm"), Lines(host->journal).c_str());
    QVERIFY2(tasktest::CountOf(printed, std::string(kMissedLine) + "Off\n") == 1, printed.c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 1);
    QVERIFY(Record(off).last_run == woke);
    QVERIFY(Record(morning).last_run == kNone);
    QVERIFY(Record(off).next_run == tasktest::At(2026, 5, 13, 23));
    QVERIFY(Record(morning).next_run == tasktest::At(2026, 5, 13, 6, 30));
  }

  // A task closed, or stopped, after it reported and before the reports
  // settled has nothing to run: the run goes to the latest of the others.
  void taskGoneOrStoppedBeforeTheSettleIsSkipped_data() {
    QTest::addColumn<bool>("close");
    QTest::newRow("closed") << true;
    QTest::newRow("stopped") << false;
  }
  void taskGoneOrStoppedBeforeTheSettleIsSkipped() {
    QFETCH(bool, close);
    ClockJumpSettling::settle_ms = 300;
    auto* settling = new ClockJumpSettling(*list, &owner);
    const TaskId earlier = Restored("Earlier", "Warm", kNone, true);
    const TaskId later = Restored("Later", "Cold", kNone, true);
    QSignalSpy reported(list.get(), &TaskList::RunMissedInJump);
    emit list->Runner(later).RunMissedInJump(kNow - hours{1});
    emit list->Runner(earlier).RunMissedInJump(kNow - hours{2});
    QCOMPARE(reported.count(), 2);
    QVERIFY(settling->Timer()->isActive());
    if (close) {
      list->Remove(later);
    } else {
      list->Runner(later).Stop();
    }

    StdoutCapture out;
    QTRY_VERIFY_WITH_TIMEOUT(!host->journal.empty(), 10000);
    QVERIFY(tasktest::DrainEvents());
    const std::string printed = out.Finish();
    QVERIFY2(host->journal == Loads("Warm"), Lines(host->journal).c_str());
    QVERIFY2(tasktest::CountOf(printed, std::string(kMissedLine) + "Earlier\n") == 1, printed.c_str());
    QCOMPARE(tasktest::CountOf(printed, kMissedLine), 1);
    QVERIFY(Record(earlier).last_run == kNow);
  }
};

QTEST_GUILESS_MAIN(TestPanelRules)
#include "test_panel_rules.moc"
