// A task's time as a six-field cron expression, seconds first. Its runs are
// those of the engine's scheduler (cronkit::Cron) ticked once a second, turned
// into real instants by the engine's rule for daylight-saving changes
// (cronkit/real_time.h). Holds its own copy of the parsed expression.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Trigger.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"

namespace triggers {

class CronTrigger : public Trigger {
 public:
  // `data` is `text` parsed, and valid: TriggerText.h makes cron triggers
  // only from texts the engine accepts.
  CronTrigger(std::string text, cronkit::CronData data) : text_(std::move(text)), schedule_(std::move(data)) {}

  std::string Describe(cronkit::ClockStyle style) const override;
  std::vector<cronkit::SysTime> Upcoming(cronkit::SysTime now, const cronkit::Clocks& clocks,
                                         std::size_t count) const override;
  std::unique_ptr<RunPlan> Plan(const cronkit::Clocks& clocks, std::string job_name) const override;

  const cronkit::CronSchedule& Schedule() const { return schedule_; }

 private:
  std::string text_;  // the scheduler parses it again, from its cache
  cronkit::CronSchedule schedule_;
};

}  // namespace triggers
