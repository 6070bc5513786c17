// Runs one task. While the task runs, a worker thread of its own wakes at each
// whole second, ticks the task's run plan (from its trigger), works out the
// countdown and hands each due run and each new countdown over to the
// user-interface thread, without ever waiting for it. There the runner carries
// the run out through the host actions and writes what it left (last run, next
// run, countdown) into the task's record in the model.
//
// Owned by the TaskList, one per task for the task's whole life, so that a run
// handed over before a stop is still carried out; destroying it ends and joins
// the worker and drops what is still on its way. Owns its plan and, while the
// task runs, its worker thread; the model owns the record. Every public
// function runs on the user-interface thread but ThreadFunction.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ClockJumpRule.h"
#include "TaskListModel.h"
#include "Trigger.h"
#include "cronkit/clocks.h"
#include "cronkit/time.h"

class HostActions;

class TaskRunner : public QObject {
  Q_OBJECT

 public:
  TaskRunner(TaskListModel& model, TaskId id, const HostActions& actions, const cronkit::Clocks& clocks);
  ~TaskRunner() override;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Plans the record's expression and starts the worker; nothing when the task
  // runs already, or when the text gives no trigger (the task stays stopped).
  void Start();
  // Start for a task that was under way before (read back from the task
  // file): its plan goes on as the one before would have, so no run that
  // one made or missed is made again (triggers::Trigger::Resume).
  void Resume();
  // Ends the worker, drops the plan and clears the countdown; on every call,
  // also for a stopped task.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  // Restarts a running task on its expression as typed; a text that gives no
  // trigger is not applied, and the task runs on as it ran.
  void ReloadCron();
  // Applies the expression as typed, if there is something new to apply: a
  // focus change does not restart a running task.
  void ApplyExpression();
  // Publishes the planned run as the record's next run, if it moved at least
  // a second.
  void RecalculateNextRun();
  // One run now, outside the plan (a missed run caught up): it stands for
  // every run up to the present second, and the next is planned from the
  // second after.
  void TaskFunction();

  // The worker loop; runs only on the worker thread.
  void ThreadFunction();

 signals:
  // The worker saw the system clock jump forward past the run planned for
  // `missed`. The task is planned from the new time without running; the
  // panel decides, for all tasks together, which missed run runs.
  void RunMissedInJump(cronkit::SysTime missed);

 private:
  friend class TaskRunnerTestAccess;

  using WorkerFactory = std::unique_ptr<std::thread> (*)(TaskRunner* runner);

  // What one worker remembers from pass to pass; the worker's own.
  struct WorkerState {
    std::uint64_t generation = 0;
    QString last_posted;
    bool posted_any = false;
    std::optional<ClockReading> previous;  // the clocks at the previous pass
    std::optional<cronkit::SysTime> planned;  // the real next run seen then
    std::optional<cronkit::SysTime> last_posted_planned;  // that of the pass before
  };

  const TaskRecord& Record() const { return model_.Record(id_); }
  // Start, with a plan under way when `resume`.
  void StartPlanned(bool resume);
  // One pass of the worker: the tick, the countdown, the hand-overs. Returns
  // how long to wait: until the next whole second of the wall clock.
  std::chrono::microseconds WorkerPass(WorkerState& state);
  // The real next run as planned, a whole second; the start of the present
  // second when nothing is planned. Under plan_mutex_.
  cronkit::SysTime PlannedRunLocked(cronkit::SysTime now) const;
  // The publication rule: a candidate at least a second from the next run.
  void Publish(cronkit::SysTime candidate);
  // One run handed over by the worker for the whole wall-clock second
  // `second`, which was the real second `real_second`, posted while run_epoch_
  // was `epoch`.
  void RunHandedOver(std::uint64_t epoch, cronkit::LocalTime second, cronkit::SysTime real_second);
  // `planned`: the real next run the pass saw, when it moved without a run (a
  // change of zone, a re-plan).
  void ApplyRefresh(const QString& text, std::optional<cronkit::SysTime> planned, std::uint64_t from_generation);
  // Carries the record's action out once; the reason when it did nothing.
  std::optional<std::string> CarryOut();
  // A run was carried out in the real second `real_second`.
  void NoteRunCarriedOut(cronkit::SysTime real_second, const std::optional<std::string>& failure);
  // Ends and joins the worker, if there is one.
  void EndWorker();

  // Replaceable so that tests can make thread creation fail or drive the
  // worker pass by pass; set before any runner exists, read on the UI thread.
  static WorkerFactory make_worker;

  TaskListModel& model_;                  // owns the record; user-interface thread
  const TaskId id_;
  const HostActions& actions_;            // user-interface thread
  const cronkit::Clocks& clocks_;         // any thread

  std::unique_ptr<std::thread> worker_;  // user-interface thread; null while stopped
  // Written by the UI thread, read by the worker: whether the task runs. The
  // record's `running` says the same to the views.
  std::atomic<bool> running_{false};
  mutable std::mutex plan_mutex_;
  // Guarded by plan_mutex_: ticked by the worker, made and dropped by the UI
  // thread. Null while the task is stopped.
  std::unique_ptr<triggers::RunPlan> plan_;
  // Guarded by plan_mutex_; written only by the UI thread, which may read it
  // without the lock. A run posted by the worker carries it; a catch-up run
  // (TaskFunction) advances it, so that a run handed over before the catch-up,
  // for a second the catch-up covers, is dropped instead of running again.
  std::uint64_t run_epoch_ = 0;

  // User-interface thread: the wall-clock second whose run was carried out
  // last. A task runs at most once in any second, also across a stop and
  // start within it.
  std::optional<cronkit::LocalTime> last_run_second_;
  // User-interface thread: the steady clock at that run. A run for a wall-
  // clock second not after that one, less than kMinRunGap of real time later,
  // is the same real second again (a clock set back onto a matching second
  // right after a run) and does not run.
  cronkit::SteadyTime last_run_steady_{};
  static constexpr cronkit::Duration kMinRunGap{std::chrono::seconds{1}};

  // Counts Starts that created a worker. Written by the UI thread before the
  // worker exists; the worker reads it once when it begins (thread creation
  // orders the two). A refresh from an earlier worker carries an older value
  // and is dropped even if the task was started again meanwhile.
  std::uint64_t generation_ = 0;
  // Lets Stop end the worker's wait for the next whole second at once. Held
  // only for the wait.
  std::mutex sleep_mutex_;
  std::condition_variable wake_worker_;
  // Hand-overs posted by the worker so far, and its passes; written by the
  // worker, read by tests that need a run or a refresh to be pending.
  std::atomic<std::uint64_t> runs_handed_over_{0};
  std::atomic<std::uint64_t> refreshes_handed_over_{0};
  std::atomic<std::uint64_t> passes_made_{0};
};
