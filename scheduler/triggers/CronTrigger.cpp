#include "CronTrigger.h"

#include <utility>

#include "cronkit/clock.h"
#include "cronkit/cron.h"
#include "cronkit/null_lock.h"
#include "cronkit/real_time.h"

namespace triggers {

namespace {

// The engine's scheduler with the task's one job; the job only notes that it
// came due, and the runner hands the run over once the tick is done.
class CronPlan : public RunPlan {
 public:
  CronPlan(const cronkit::Clocks& clocks, const std::string& text, std::string job_name)
      : cron_(cronkit::LocalClock(clocks)) {
    // A valid expression with no run to be found queues nothing: the plan
    // then holds no run, as the scheduler has it.
    cron_.add_schedule(std::move(job_name), text, [this](const cronkit::TaskInformation&) { due_ = true; });
  }

  bool Tick(cronkit::SysTime, cronkit::LocalTime wall_second) override {
    due_ = false;
    cron_.tick(wall_second);
    return due_;
  }
  void Replan() override { cron_.recalculate_all(); }
  std::optional<cronkit::SysTime> NextRun(cronkit::SysTime now) const override {
    cronkit::SysTime run{};
    if (!cron_.next_real_run(cronkit::start_of_second(now), run)) return std::nullopt;
    return run;
  }
  std::size_t Queued() const override { return cron_.count(); }

 private:
  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron_;
  bool due_ = false;  // set by the job inside a tick
};

}  // namespace

std::string CronTrigger::Describe(cronkit::ClockStyle style) const { return cronkit::describe(schedule_.data(), style); }

std::vector<cronkit::SysTime> CronTrigger::Upcoming(cronkit::SysTime now, const cronkit::Clocks& clocks,
                                                    std::size_t count) const {
  return cronkit::upcoming_real_runs(schedule_, now, cronkit::LocalClock(clocks), count);
}

std::unique_ptr<RunPlan> CronTrigger::Plan(const cronkit::Clocks& clocks, std::string job_name) const {
  return std::make_unique<CronPlan>(clocks, text_, std::move(job_name));
}

}  // namespace triggers
