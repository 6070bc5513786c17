#include "TaskRunner.h"

#include <QMetaObject>
#include <exception>
#include <utility>

#include "HostActions.h"
#include "PluginLog.h"
#include "TimeUtils.h"
#include "TriggerText.h"

using pluginlog::Guarded;
using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

constexpr cronkit::Duration kPublishThreshold{std::chrono::seconds{1}};
constexpr cronkit::Duration kSecond{std::chrono::seconds{1}};

std::unique_ptr<std::thread> SpawnWorker(TaskRunner* runner) {
  return std::make_unique<std::thread>(&TaskRunner::ThreadFunction, runner);
}

// Stored values come from records as well, so any pair of instants must
// compare without overflow; a difference beyond the 64-bit range is a move.
bool MovesAtLeastASecond(cronkit::SysTime candidate, cronkit::SysTime published) {
  const cronkit::Duration diff = cronkit::saturating_difference(candidate, published);
  return diff >= kPublishThreshold || diff <= -kPublishThreshold;
}

bool MovesAtLeastASecond(std::optional<cronkit::SysTime> candidate, std::optional<cronkit::SysTime> published) {
  // None counts as the epoch, as a published next run of none does.
  return MovesAtLeastASecond(candidate.value_or(cronkit::SysTime{}), published.value_or(cronkit::SysTime{}));
}

}  // namespace

TaskRunner::WorkerFactory TaskRunner::make_worker = &SpawnWorker;

TaskRunner::TaskRunner(TaskListModel& model, TaskId id, const HostActions& actions, const cronkit::Clocks& clocks)
    : model_(model), id_(id), actions_(actions), clocks_(clocks) {}

TaskRunner::~TaskRunner() {
  // Joined before anything the worker posts to goes; what it posted is
  // dropped with this object.
  Guarded("Stopping the task", [this] { EndWorker(); });
}

void TaskRunner::EndWorker() {
  if (!worker_) return;
  {
    std::lock_guard<std::mutex> lock(sleep_mutex_);
    running_ = false;
  }
  wake_worker_.notify_all();
  if (worker_->joinable()) worker_->join();
  worker_.reset();
}

void TaskRunner::Start() { StartPlanned(false); }

void TaskRunner::Resume() { StartPlanned(true); }

void TaskRunner::StartPlanned(bool resume) {
  if (worker_) return;
  const TaskRecord& record = Record();
  const std::string expression = record.expression;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(expression);
  if (!trigger) return;
  {
    std::lock_guard<std::mutex> lock(plan_mutex_);
    plan_ = resume ? trigger->Resume(clocks_, record.name) : trigger->Plan(clocks_, record.name);
  }
  ++generation_;
  // Running, and what runs, before the publication below: the save that it
  // triggers must record the task as running what it runs, or a restart would
  // bring it back stopped. And published before the worker exists, so that
  // its first tick cannot move the next run first. The views hear of the
  // start only once there is a worker.
  running_ = true;
  model_.Change(id_, TaskRecord::kNoField, [&expression](TaskRecord& r) {
    r.running = true;
    r.applied = expression;
  });
  RecalculateNextRun();
  try {
    worker_ = make_worker(this);
  } catch (const std::exception& e) {
    running_ = false;
    model_.Change(id_, TaskRecord::kNoField, [](TaskRecord& r) {
      r.running = false;
      r.applied.clear();
    });
    {
      std::lock_guard<std::mutex> lock(plan_mutex_);
      plan_.reset();
    }
    PrintLine({"[LumoraSchedulerPlugin] Cannot start task thread: ", Outside(e.what())});
    return;
  }
  model_.Change(id_, TaskRecord::kRunning | TaskRecord::kApplied, [](TaskRecord&) {});
}

void TaskRunner::Stop() {
  EndWorker();
  running_ = false;
  {
    std::lock_guard<std::mutex> lock(plan_mutex_);
    plan_.reset();
  }
  model_.Change(id_, TaskRecord::kRunning | TaskRecord::kApplied | TaskRecord::kCountdown, [](TaskRecord& r) {
    r.running = false;
    r.applied.clear();
    r.countdown = std::string();
  });
}

void TaskRunner::ReloadCron() {
  const bool was_running = IsRunning();
  // An edit never stops a task: a rejected text is not applied, and the task
  // runs on as it ran; the form shows why. Only Stop stops.
  if (was_running && triggers::Diagnose(Record().expression)) return;
  Stop();
  if (was_running) Start();
}

void TaskRunner::ApplyExpression() {
  const TaskRecord& record = Record();
  if (IsRunning() && record.expression == record.applied) return;
  ReloadCron();
}

void TaskRunner::RecalculateNextRun() {
  const cronkit::SysTime now = clocks_.system_now();
  cronkit::SysTime candidate{};
  {
    std::lock_guard<std::mutex> lock(plan_mutex_);
    candidate = PlannedRunLocked(now);
  }
  Publish(candidate);
}

cronkit::SysTime TaskRunner::PlannedRunLocked(cronkit::SysTime now) const {
  if (plan_)
    if (const std::optional<cronkit::SysTime> run = plan_->NextRun(now)) return *run;
  return cronkit::start_of_second(now);
}

void TaskRunner::Publish(cronkit::SysTime candidate) {
  if (!MovesAtLeastASecond(candidate, Record().next_run)) return;
  model_.Change(id_, TaskRecord::kNextRun, [candidate](TaskRecord& r) { r.next_run = candidate; });
}

std::optional<std::string> TaskRunner::CarryOut() {
  // A copy: the host's answer to the action may change the task list.
  const TaskRecord record = Record();
  return actions_.CarryOut(record);
}

void TaskRunner::TaskFunction() {
  // A failing action must not keep the schedule from moving on.
  std::optional<std::string> failure;
  Guarded("Task action", [this, &failure] { failure = CarryOut(); });
  Guarded("Task follow-up", [this, &failure] {
    const cronkit::SysTime now = clocks_.system_now();
    const cronkit::SysTime real_second = cronkit::start_of_second(now);
    {
      std::lock_guard<std::mutex> lock(plan_mutex_);
      // This run stands for every run of this task up to the present second:
      // one the worker handed over already is dropped, and the next regular
      // run is searched from the whole second after now.
      ++run_epoch_;
      last_run_second_ = cronkit::start_of_second(cronkit::to_local(now, clocks_.utc_offset(now)));
      last_run_steady_ = clocks_.steady_now();
      if (plan_) plan_->Replan();
    }
    NoteRunCarriedOut(real_second, failure);
    RecalculateNextRun();
  });
}

void TaskRunner::RunHandedOver(std::uint64_t epoch, cronkit::LocalTime second, cronkit::SysTime real_second) {
  if (epoch != run_epoch_) return;         // a catch-up run took its place
  if (last_run_second_ == second) return;  // this second had its run
  const cronkit::SteadyTime steady = clocks_.steady_now();
  // A clock set back onto a matching second right after a run: the same real
  // second must not run twice.
  if (last_run_second_ && second <= *last_run_second_ && steady - last_run_steady_ < kMinRunGap) {
    Guarded("Task follow-up", [this] { RecalculateNextRun(); });
    return;
  }
  last_run_second_ = second;
  last_run_steady_ = steady;
  std::optional<std::string> failure;
  Guarded("Task action", [this, &failure] { failure = CarryOut(); });
  // The worker's tick has searched the next run already, from the whole second
  // after this one; searching again here, later, could step over a second.
  Guarded("Task follow-up", [this, real_second, &failure] {
    NoteRunCarriedOut(real_second, failure);
    RecalculateNextRun();
  });
}

void TaskRunner::NoteRunCarriedOut(cronkit::SysTime real_second, const std::optional<std::string>& failure) {
  model_.Change(id_, TaskRecord::kLastRun, [&](TaskRecord& r) {
    r.last_run = real_second;
    r.last_run_failure = failure;
  });
}

void TaskRunner::ThreadFunction() {
  PrintLine("[LumoraSchedulerPlugin] Task thread started");
  WorkerState state;
  state.generation = generation_;
  while (running_.load()) {
    const std::chrono::microseconds wait = WorkerPass(state);
    std::unique_lock<std::mutex> lock(sleep_mutex_);
    wake_worker_.wait_for(lock, wait, [this] { return !running_.load(); });
  }
  PrintLine("[LumoraSchedulerPlugin] Task thread stopped");
}

std::chrono::microseconds TaskRunner::WorkerPass(WorkerState& state) {
  // Until the next whole second: runs are planned on whole seconds and the
  // countdown, which counts whole seconds to such a run, changes there too.
  std::chrono::microseconds wait{kSecond};
  try {
    QString text;
    std::optional<cronkit::SysTime> planned;
    std::optional<cronkit::SysTime> missed;
    bool ran = false;
    {
      std::lock_guard<std::mutex> lock(plan_mutex_);
      const ClockReading reading{clocks_.system_now(), clocks_.steady_now()};
      if (state.previous && ClockJumpRule::Jumped(*state.previous, reading)) {
        // As a restart after the same gap: nothing runs late here, every run
        // is planned from now, and the panel picks the one missed run to run.
        if (state.planned && *state.planned < reading.system) missed = state.planned;
        if (plan_) plan_->Replan();
      }
      state.previous = reading;

      const cronkit::SysTime system = reading.system;
      const cronkit::LocalTime now = cronkit::to_local(system, clocks_.utc_offset(system));
      // Ticked with the second that has begun: a tick at the start of a
      // second is then a whole second after the previous one and is not
      // held back to it, and the next run is searched from the whole second
      // after this one.
      const cronkit::LocalTime second = cronkit::start_of_second(now);
      const cronkit::SysTime real_second = cronkit::start_of_second(system);
      if (plan_ && plan_->Tick(real_second, second)) {
        ran = true;
        // Posted and gone on from: the worker never waits for the UI.
        const std::uint64_t epoch = run_epoch_;
        QMetaObject::invokeMethod(
            this, [this, epoch, second, real_second] { RunHandedOver(epoch, second, real_second); },
            Qt::QueuedConnection);
        runs_handed_over_.fetch_add(1);
      }
      planned = plan_ ? plan_->NextRun(system) : std::nullopt;
      text = TimeUtils::Countdown(planned, system);
      state.planned = planned;
      wait = (second + kSecond) - now;  // (0, 1 s]
    }
    if (missed) {
      const cronkit::SysTime at = *missed;
      const std::uint64_t my_generation = state.generation;
      QMetaObject::invokeMethod(
          this,
          [this, at, my_generation] {
            if (running_.load() && my_generation == generation_) emit RunMissedInJump(at);
          },
          Qt::QueuedConnection);
    }
    // The real next run goes along when it moved without a run (a zone
    // change, a re-plan); a run handed over publishes it itself, also when
    // it is dropped.
    const bool moved = !ran && MovesAtLeastASecond(planned, state.last_posted_planned);
    state.last_posted_planned = planned;
    const std::optional<cronkit::SysTime> posted_planned = moved ? planned : std::nullopt;
    if (!state.posted_any || text != state.last_posted || moved) {
      const std::uint64_t my_generation = state.generation;
      QMetaObject::invokeMethod(
          this,
          [this, text, posted_planned, my_generation] { ApplyRefresh(text, posted_planned, my_generation); },
          Qt::QueuedConnection);
      refreshes_handed_over_.fetch_add(1);
      state.last_posted = text;
      state.posted_any = true;
    }
  } catch (const std::exception& e) {
    PrintLine({"[LumoraSchedulerPlugin] Task thread pass failed: ", Outside(e.what())});
  }
  passes_made_.fetch_add(1);
  return wait;
}

void TaskRunner::ApplyRefresh(const QString& text, std::optional<cronkit::SysTime> planned,
                              std::uint64_t from_generation) {
  // Late refreshes, after a Stop or from an earlier worker, are dropped.
  if (!running_.load() || from_generation != generation_) return;
  // A zone change or a re-plan moves the real next run without a run.
  if (planned) Guarded("Publishing the next run", [this, planned] { Publish(*planned); });
  const std::string countdown = text.toStdString();
  if (Record().countdown == countdown) return;
  model_.Change(id_, TaskRecord::kCountdown, [&countdown](TaskRecord& r) { r.countdown = countdown; });
}
