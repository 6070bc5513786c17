// The scheduler: a queue of named jobs that `tick` runs when they come due.
// It starts no threads and does no I/O; with NullLock all calls on one Cron
// must come from one thread at a time (its owner serialises them).
#pragma once

#include <cstddef>
#include <string>

#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/null_lock.h"
#include "cronkit/task.h"
#include "cronkit/task_queue.h"

namespace cronkit {

template <typename Clock, typename Lock>
class Cron {
 public:
  explicit Cron(Clock clock = Clock{});

  // False for an invalid expression. True otherwise, even when no run can be
  // found (the task is then not queued).
  bool add_schedule(std::string name, const std::string& expression, JobCallback job);
  // Runs every due task once; returns how many ran. `now` is in the clock's frame.
  std::size_t tick(TimePoint now);
  void clear_tasks();
  // Zero when the queue is empty.
  Duration time_to_next_run() const;
  void recalculate_all();
  Clock& clock() { return cron_clock; }
  const Clock& clock() const { return cron_clock; }
  std::size_t count() const { return task_queue.size(); }

 private:
  TaskQueue<Lock> task_queue;
  Clock cron_clock;
  bool first_tick_pending = true;
  TimePoint previous_tick{};
};

}  // namespace cronkit
