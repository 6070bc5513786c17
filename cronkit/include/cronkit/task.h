// One named job of a Cron: its schedule, its callback and its run bookkeeping.
// Tasks are values; the queue holds them by value and moves them when it sorts
// or erases. A task is used by one thread at a time, that of its Cron's caller.
#pragma once

#include <functional>
#include <string>

#include "cronkit/cron_schedule.h"
#include "cronkit/time.h"

namespace cronkit {

// What a running job may ask about itself.
class TaskInformation {
 public:
  virtual ~TaskInformation() = default;
  virtual Duration get_delay() const = 0;
  virtual std::string get_name() const = 0;
};

using JobCallback = std::function<void(const TaskInformation&)>;

class Task : public TaskInformation {
 public:
  Task(std::string name, CronSchedule schedule, JobCallback job);

  // Searches from the wall-clock time `from`; on success sets next_time and
  // previous_run (next_time - 1 s). On failure both keep their values. `valid`
  // gets the flag.
  bool calculate_next(const LocalTime& from);
  // Due: a found time that the wall-clock time `now` has reached.
  bool is_expired(const LocalTime& now) const;
  // Never negative.
  Duration time_until_expiry(const LocalTime& now) const;

  Duration get_delay() const override;
  std::string get_name() const override;

  friend bool operator<(const Task& a, const Task& b) { return a.next_time < b.next_time; }

  std::string name;
  CronSchedule schedule;
  LocalTime next_time{};  // wall clock
  // Lateness of the latest run: actual minus planned time; -1 s before any run.
  Duration delay{-kMicrosPerSecond};
  JobCallback job;
  bool valid = false;
  LocalTime previous_run{};  // wall clock
};

}  // namespace cronkit
