// One named job of a Cron: its schedule, its callback and its run bookkeeping.
// Tasks are values; the queue copies them when it sorts or erases.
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

  // Searches from `from`; on success sets next_time and previous_run.
  bool calculate_next(const TimePoint& from);
  bool is_expired(const TimePoint& now) const;
  // Never negative.
  Duration time_until_expiry(const TimePoint& now) const;

  Duration get_delay() const override;
  std::string get_name() const override;

  friend bool operator<(const Task& a, const Task& b) { return a.next_time < b.next_time; }

  std::string name;
  CronSchedule schedule;
  TimePoint next_time{};
  Duration delay{-kMicrosPerSecond};
  JobCallback job;
  bool valid = false;
  TimePoint previous_run{};
};

}  // namespace cronkit
