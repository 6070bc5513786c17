// A task's time as a six-field cron expression, seconds first. Its runs are
// those of the engine's scheduler (cronkit::Cron) ticked once a second, turned
// into real instants by the engine's rule for daylight-saving changes
// (cronkit/real_time.h). Holds its own copy of the parsed expression.
//
// A fixed time (cronkit::is_fixed_time) runs once where the autumn change
// shows it twice, at its first showing, when the plan was under way then. A
// fresh plan begun in the repeated hour has met no first showing and runs
// the second; a plan that was under way (Resume, or a plan made again after
// a jump of the clock over the first showing) makes no run for a time it has
// passed, so a restart or a wake-up in the repeated hour does not run the
// night's fixed time again.
#pragma once

#include <memory>
#include <optional>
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
  std::unique_ptr<RunPlan> Resume(const cronkit::Clocks& clocks, std::string job_name) const override;
  std::optional<cronkit::SysTime> RunUnderWay(cronkit::SysTime from, const cronkit::Clocks& clocks) const override;

  const cronkit::CronSchedule& Schedule() const { return schedule_; }

 private:
  std::string text_;  // the scheduler parses it again, from its cache
  cronkit::CronSchedule schedule_;
};

}  // namespace triggers
