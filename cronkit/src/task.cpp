/*
 * Plans a named job's next run from its schedule and tells, for a given wall-clock time, whether
 * it is due and how long remains.
 */
#include "cronkit/task.h"

#include <utility>

namespace cronkit {

Task::Task(std::string task_name, CronSchedule task_schedule, JobCallback task_job)
    : name(std::move(task_name)), schedule(std::move(task_schedule)), job(std::move(task_job)) {}

bool Task::calculate_next(const LocalTime& from) {
  const auto [found, time] = schedule.calculate_from(from);
  // A failed search leaves next_time and previous_run as they were; valid alone makes is_expired
  // ignore them.
  valid = found;
  if (found) {
    next_time = time;
    // At the very bottom of the range there is no earlier second; stay put.
    if (!checked_add(next_time, Duration{-kMicrosPerSecond}, previous_run)) previous_run = next_time;
  }
  return found;
}

bool Task::is_expired(const LocalTime& now) const {
  return valid && previous_run <= now && next_time <= now;
}

Duration Task::time_until_expiry(const LocalTime& now) const {
  // A run due now or overdue gives zero, never a negative wait.
  return next_time > now ? saturating_difference(next_time, now) : Duration::zero();
}

Duration Task::get_delay() const { return delay; }

std::string Task::get_name() const { return name; }

}  // namespace cronkit
