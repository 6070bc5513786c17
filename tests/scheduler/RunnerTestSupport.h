// What the tests of the task core share without any widget: the friend that
// reaches a runner's seams (thread factory, hand-over counters, its plan, the
// worker's passes), a worker that never runs, real instants from calendar
// fields, the recording host of the fixtures, and waits bounded by a
// condition. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EventWaits.h"
#include "Instants.h"
#include "ScopedHost.h"
#include "TaskRunner.h"
#include "cronkit/clocks.h"
#include "cronkit/time.h"

// Reaches a task's runner: its thread factory, its hand-over counters, its
// plan and the worker's passes.
class TaskRunnerTestAccess {
 public:
  using WorkerFactory = TaskRunner::WorkerFactory;
  using WorkerState = TaskRunner::WorkerState;

  static WorkerFactory SwapWorkerFactory(WorkerFactory factory) {
    std::swap(TaskRunner::make_worker, factory);
    return factory;
  }
  static std::uint64_t RunsHandedOver(const TaskRunner& runner) { return runner.runs_handed_over_.load(); }
  static std::uint64_t RefreshesHandedOver(const TaskRunner& runner) { return runner.refreshes_handed_over_.load(); }
  static std::size_t JobCount(const TaskRunner& runner) {
    std::lock_guard<std::mutex> lock(runner.plan_mutex_);
    return runner.plan_ ? runner.plan_->Queued() : 0;
  }
  static bool HasWorker(const TaskRunner& runner) { return runner.worker_ != nullptr; }
  static std::uint64_t PassesMade(const TaskRunner& runner) { return runner.passes_made_.load(); }
  static std::optional<cronkit::LocalTime> LastRunSecond(const TaskRunner& runner) { return runner.last_run_second_; }
  static WorkerState NewWorkerState(const TaskRunner& runner) {
    WorkerState state;
    state.generation = runner.generation_;
    return state;
  }
  static std::chrono::microseconds Pass(TaskRunner& runner, WorkerState& state) { return runner.WorkerPass(state); }
};

namespace tasktest {

// A worker that the test drives pass by pass on its own thread: a Start makes
// a thread that ends at once, and the test makes the passes (Pass).
inline std::unique_ptr<std::thread> IdleWorker(TaskRunner*) { return std::make_unique<std::thread>([] {}); }

// The process's present, in µs since the epoch, UTC: for the tests that run
// on real time.
inline std::int64_t RealNowUs() { return cronkit::Clocks::system().system_now().time_since_epoch().count(); }

// The real instant whose UTC fields these are.
using cronkit_test::UtcAt;
inline cronkit::SysTime At(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                           unsigned second = 0, std::int64_t micros = 0) {
  return UtcAt(year, month, day, hour, minute, second, micros);
}

// The fixtures' host; it has no configuration folder.
inline std::unique_ptr<fake::ScopedHost> InstallHost(std::initializer_list<const char*> controllers,
                                                     std::vector<std::string> profiles = {}) {
  auto host = std::make_unique<fake::ScopedHost>(fake::ScopedHost::Config::kNone);
  for (const char* name : controllers) host->AddController(name);
  if (!profiles.empty()) host->SetProfiles(std::move(profiles));
  return host;
}

using eventwaits::DrainEvents;
using eventwaits::WaitWithoutEvents;

inline int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace tasktest
