#include "CronTrigger.h"

#include <chrono>
#include <utility>

#include "cronkit/clock.h"
#include "cronkit/cron.h"
#include "cronkit/null_lock.h"
#include "cronkit/real_time.h"
#include "cronkit/task.h"

namespace triggers {

namespace {

using cronkit::LocalTime;
using cronkit::SysTime;

// The changes of offset looked at between a time's first showing and a later
// one; a repeat is one change, a bound against a zone that never settles.
constexpr int kMostChangesLookedAt = 8;
// A fixed time shows at most 60 times a day (its seconds), and a repeat is
// far shorter than a day: the passed times a plan may step over in a row.
constexpr int kMostPassedInARow = 64;
// Under way since before anything it could plan: every time that showed.
constexpr SysTime kAllAlong = SysTime::min();

// Whether the run at the real instant `run`, planned for the wall-clock time
// `wall`, is that time showing again: it showed first at an earlier instant,
// at or after `since`, and the wall clock has gone back to it since (the
// autumn change). A fixed-time plan under way at the first showing met it
// there, as its run or as one it missed. A pass that comes late sees the
// time later too, but with no change in between it is the same showing.
bool ShowsAgain(LocalTime wall, SysTime run, SysTime since, const cronkit::ICronClock& zone) {
  const std::optional<SysTime> first = cronkit::real_instant(wall, zone);
  if (!first || *first >= run || *first < since) return false;
  SysTime present = *first;
  for (int looked = 0; looked < kMostChangesLookedAt; ++looked) {
    const std::optional<SysTime> change = cronkit::next_offset_change(zone, present, run);
    if (!change) return false;
    LocalTime after{};
    if (cronkit::checked_to_local(*change, zone.utc_offset(*change), after) && after <= wall) return true;
    present = *change;
  }
  return false;
}

// `run`, the real instant planned for `wall`, or, where that shows a time the
// plan passed, the first run after it that does not, planned as the ticks in
// those seconds plan them: from the wall clock's second after.
std::optional<SysTime> FirstNotPassed(const cronkit::CronSchedule& schedule, LocalTime wall, SysTime run,
                                      SysTime since, const cronkit::ICronClock& zone) {
  for (int passed = 0; passed < kMostPassedInARow && ShowsAgain(wall, run, since, zone); ++passed) {
    LocalTime after{};
    if (!cronkit::checked_to_local(run, zone.utc_offset(run) + std::chrono::seconds{1}, after)) return std::nullopt;
    const auto [found, next] = schedule.calculate_from(after);
    if (!found) return std::nullopt;
    const std::optional<SysTime> next_run = cronkit::next_real_run(schedule, next, run, zone);
    if (!next_run) return std::nullopt;
    wall = next;
    run = *next_run;
  }
  return run;
}

// The engine's scheduler with the task's one job; the job only notes that it
// came due, and for which wall-clock time, and the runner hands the run over
// once the tick is done.
class CronPlan : public RunPlan {
 public:
  // `since`: the real instant from which the plan counts the times it passes
  // as met (the start of a fresh plan; kAllAlong for one under way).
  CronPlan(const cronkit::Clocks& clocks, const std::string& text, std::string job_name,
           const cronkit::CronSchedule& schedule, SysTime since)
      : cron_(cronkit::LocalClock(clocks)),
        schedule_(schedule),
        fixed_(cronkit::is_fixed_time(schedule.data())),
        since_(since) {
    // A valid expression with no run to be found queues nothing: the plan
    // then holds no run, as the scheduler has it.
    cron_.add_schedule(std::move(job_name), text, [this](const cronkit::TaskInformation& job) {
      due_ = true;
      // The scheduler hands its task itself; its plan moves on after the call.
      if (const auto* task = dynamic_cast<const cronkit::Task*>(&job)) due_wall_ = task->next_time;
    });
  }

  bool Tick(SysTime real_second, LocalTime wall_second) override {
    due_ = false;
    cron_.tick(wall_second);
    // The scheduler has planned on from the second after, as for a run made.
    return due_ && !(fixed_ && ShowsAgain(due_wall_, real_second, since_, cron_.clock()));
  }
  void Replan() override { cron_.recalculate_all(); }
  std::optional<SysTime> NextRun(SysTime now) const override {
    SysTime run{};
    if (!cron_.next_real_run(cronkit::start_of_second(now), run)) return std::nullopt;
    if (!fixed_) return run;
    // The worker asks every second; the answer changes only with the plan
    // or with the real instant the zone gives it.
    const LocalTime wall = cron_.task(0).next_time;
    if (!cache_ || cache_->wall != wall || cache_->run != run)
      cache_ = Checked{wall, run, FirstNotPassed(schedule_, wall, run, since_, cron_.clock())};
    return cache_->not_passed;
  }
  std::size_t Queued() const override { return cron_.count(); }

 private:
  struct Checked {
    LocalTime wall;
    SysTime run;
    std::optional<SysTime> not_passed;
  };

  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron_;
  const cronkit::CronSchedule schedule_;  // the plan's own copy: a trigger may go first
  const bool fixed_;
  const SysTime since_;
  bool due_ = false;     // set by the job inside a tick
  LocalTime due_wall_{};  // the time it came due for
  mutable std::optional<Checked> cache_;  // NextRun's last answer for a fixed time
};

}  // namespace

std::string CronTrigger::Describe(cronkit::ClockStyle style) const { return cronkit::describe(schedule_.data(), style); }

std::vector<SysTime> CronTrigger::Upcoming(SysTime now, const cronkit::Clocks& clocks, std::size_t count) const {
  return cronkit::upcoming_real_runs(schedule_, now, cronkit::LocalClock(clocks), count);
}

std::unique_ptr<RunPlan> CronTrigger::Plan(const cronkit::Clocks& clocks, std::string job_name) const {
  return std::make_unique<CronPlan>(clocks, text_, std::move(job_name), schedule_,
                                    cronkit::start_of_second(clocks.system_now()));
}

std::unique_ptr<RunPlan> CronTrigger::Resume(const cronkit::Clocks& clocks, std::string job_name) const {
  return std::make_unique<CronPlan>(clocks, text_, std::move(job_name), schedule_, kAllAlong);
}

std::optional<SysTime> CronTrigger::RunUnderWay(SysTime from, const cronkit::Clocks& clocks) const {
  const cronkit::LocalClock zone(clocks);
  const SysTime second = cronkit::start_of_second(from);
  LocalTime wall{};
  if (!cronkit::checked_to_local(second, zone.utc_offset(second), wall)) return std::nullopt;
  const auto [found, planned] = schedule_.calculate_from(wall);
  if (!found) return std::nullopt;
  const std::optional<SysTime> run = cronkit::next_real_run(schedule_, planned, second, zone);
  if (!run || !cronkit::is_fixed_time(schedule_.data())) return run;
  return FirstNotPassed(schedule_, planned, *run, kAllAlong, zone);
}

}  // namespace triggers
