// The scheduler: a queue of named jobs that `tick` runs when they come due.
// It owns its tasks and its clock by value, starts no threads and does no I/O;
// with NullLock all calls on one Cron must come from one thread at a time (its
// owner serialises them). Jobs run on the thread that calls `tick`.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/null_lock.h"
#include "cronkit/real_time.h"
#include "cronkit/task.h"
#include "cronkit/task_queue.h"

namespace cronkit {

template <typename Clock, typename Lock>
class Cron {
 public:
  explicit Cron(Clock clock = Clock{}) : cron_clock(std::move(clock)) {}

  // False for an invalid expression. True otherwise, even when no run can be
  // found (the task is then not queued). The first run is searched from the
  // start of the present second: a task matching this second is due at once,
  // and its runs are planned on whole seconds.
  bool add_schedule(std::string name, const std::string& expression, JobCallback job);
  // Runs every due task once; returns how many ran. `now` is the clock's
  // wall-clock time.
  std::size_t tick(LocalTime now);
  // Drops every task; the tick history stays.
  void clear_tasks() { task_queue.clear(); }
  // Wall-clock time to the first task's plan; across a change of the UTC
  // offset it is not the real wait (next_real_run gives the real instant).
  // Zero when the queue is empty.
  Duration time_to_next_run() const;
  // The real (system, UTC) instant at which the first queued task will run,
  // by the rule of real_time.h, from the clock's present; false when the
  // queue is empty or no run can be found.
  bool next_real_run(SysTime& out) const;
  // The same as seen from the real whole second `from` rather than the
  // clock's present.
  bool next_real_run(SysTime from, SysTime& out) const;
  // Searches every task again from the whole second after now, without
  // re-sorting.
  void recalculate_all();
  Clock& clock() { return cron_clock; }
  const Clock& clock() const { return cron_clock; }
  std::size_t count() const { return task_queue.size(); }
  // Read access for owners that show or check the queue.
  const Task& task(std::size_t i) const { return task_queue[i]; }

 private:
  // Ticks closer than this to the previous one see the previous one's time.
  static constexpr Duration kHold{kMicrosPerSecond};
  // A jump at least this large between ticks means the clock was changed or
  // the machine slept: every task is searched again from the new time.
  static constexpr Duration kRecomputeJump{3 * kMicrosPerHour};

  // All four belong to the Cron and are used only on the thread that is
  // currently calling it (the owner serialises callers).
  TaskQueue<Lock> task_queue;
  Clock cron_clock;
  bool first_tick_pending = true;
  LocalTime previous_tick{};  // the time the latest tick used, after the hold
};

template <typename Clock, typename Lock>
bool Cron<Clock, Lock>::add_schedule(std::string name, const std::string& expression,
                                     JobCallback job) {
  CronData data = CronData::create(expression);
  if (!data.is_valid()) return false;
  Task task(std::move(name), CronSchedule(std::move(data)), std::move(job));
  // From the start of the present second rather than the present instant: a
  // search keeps the fraction of its start, and a run planned for 23:00:00.4
  // because the task was added at x.4 s would be late by that fraction.
  if (task.calculate_next(start_of_second(cron_clock.now()))) {
    task_queue.push(task);
    task_queue.sort();
  }
  return true;
}

template <typename Clock, typename Lock>
std::size_t Cron<Clock, Lock>::tick(LocalTime now) {
  if (first_tick_pending) {
    first_tick_pending = false;
  } else {
    const Duration diff = saturating_difference(now, previous_tick);
    if (diff > -kHold && diff < kHold) now = previous_tick;
    const Duration moved = saturating_difference(now, previous_tick);
    if (moved >= kRecomputeJump || moved <= -kRecomputeJump) {
      for (std::size_t i = 0; i < task_queue.size(); ++i) task_queue[i].calculate_next(now);
    } else if (moved <= -kHold) {
      // The wall clock went back (the autumn change, a clock set back): a
      // repeating task goes on from the new time at once instead of waiting
      // for the wall clock to reach its old plan; a fixed-time task keeps its
      // plan, so a fixed time that has run does not run again.
      for (std::size_t i = 0; i < task_queue.size(); ++i) {
        if (!is_fixed_time(task_queue[i].schedule.data())) task_queue[i].calculate_next(now);
      }
    }
  }
  previous_tick = now;
  if (task_queue.empty()) return 0;

  std::size_t ran = 0;
  LocalTime after = now;
  const bool has_after = checked_add(now, kHold, after);
  for (std::size_t i = 0; i < task_queue.size();) {
    Task& task = task_queue[i];
    if (!task.is_expired(now)) {
      ++i;
      continue;
    }
    task.delay = saturating_difference(now, task.next_time);
    task.previous_run = now;
    // An empty callback would throw out of the owner's worker thread; such a
    // task simply runs nothing.
    if (task.job) task.job(task);
    ++ran;
    bool found = false;
    if (has_after) {
      found = task.calculate_next(after);
    } else {
      task.valid = false;  // no second after the end of the range
    }
    // Erasing moves the following entries down one place; the entry now at
    // `i` has not been looked at yet.
    if (!found && task_queue.remove_named(task.name)) continue;
    ++i;
  }
  if (ran > 0) task_queue.sort();
  return ran;
}

template <typename Clock, typename Lock>
Duration Cron<Clock, Lock>::time_to_next_run() const {
  if (task_queue.empty()) return Duration::zero();
  return task_queue[0].time_until_expiry(cron_clock.now());
}

template <typename Clock, typename Lock>
bool Cron<Clock, Lock>::next_real_run(SysTime& out) const {
  return next_real_run(start_of_second(cron_clock.system_now()), out);
}

template <typename Clock, typename Lock>
bool Cron<Clock, Lock>::next_real_run(SysTime from, SysTime& out) const {
  if (task_queue.empty() || !task_queue[0].valid) return false;
  const Task& first = task_queue[0];
  const std::optional<SysTime> run = cronkit::next_real_run(first.schedule, first.next_time, from, cron_clock);
  if (!run) return false;
  out = *run;
  return true;
}

template <typename Clock, typename Lock>
void Cron<Clock, Lock>::recalculate_all() {
  for (std::size_t i = 0; i < task_queue.size(); ++i) {
    LocalTime from{};
    // The clock is read afresh for each entry. Whole seconds, as add_schedule
    // plans them: a fraction carried into the next run would make it late.
    if (checked_add(start_of_second(cron_clock.now()), kHold, from)) {
      task_queue[i].calculate_next(from);
    } else {
      task_queue[i].valid = false;
    }
  }
}

}  // namespace cronkit
