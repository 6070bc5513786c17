// A task's text as a trigger, and the cron trigger's plan as the runner meets
// it. Parse gives a trigger exactly when the diagnosis finds nothing wrong;
// a plan ticked once a second over hand-set clocks makes the runs that the
// trigger's preview (Upcoming) lists, across Berlin's spring gap and autumn
// repeat, and its NextRun, Replan and Queued say what it will do next.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CronTrigger.h"
#include "Instants.h"
#include "ManualClocks.h"
#include "ScopedZone.h"
#include "Trigger.h"
#include "TriggerText.h"
#include "cronkit/clock.h"
#include "cronkit/real_time.h"
#include "cronkit/time.h"

namespace {

using cronkit::Duration;
using cronkit::SysTime;
using cronkit_test::ManualClocks;
using cronkit_test::ScopedZone;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// The real instant whose UTC fields these are.
SysTime Utc(int year, unsigned month, unsigned day, unsigned hour, unsigned minute = 0, unsigned second = 0) {
  return cronkit_test::UtcAt(year, month, day, hour, minute, second);
}

// Runs as the zone shows them, for readable failures.
std::vector<std::string> Texts(const std::vector<SysTime>& runs, const cronkit::Clocks& clocks) {
  const cronkit::LocalClock zone(clocks);
  std::vector<std::string> texts;
  for (const SysTime run : runs) texts.push_back(cronkit::iso_8601(run, zone));
  return texts;
}

// ---- Parse and the diagnosis --------------------------------------------

struct TextCase {
  const char* text;
  bool valid;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << '"' << c.text << '"'; }

class TriggerTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TriggerTextTest, ParseGivesATriggerExactlyWhenTheDiagnosisFindsNothing) {
  const TextCase& c = GetParam();
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(c.text);
  const std::optional<std::string> reason = triggers::Diagnose(c.text);
  const std::optional<cronkit::Diagnosis> diagnosis = triggers::Diagnosis(c.text);
  EXPECT_EQ(trigger != nullptr, c.valid);
  EXPECT_EQ(trigger == nullptr, reason.has_value()) << reason.value_or("(no reason)");
  ASSERT_EQ(diagnosis.has_value(), reason.has_value());
  if (reason) {
    EXPECT_FALSE(reason->empty());
    EXPECT_EQ(diagnosis->message, *reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TriggerTextTest,
                         ::testing::Values(TextCase{"* * * * * ?", true}, TextCase{"0 0 12 ? * MON-FRI", true},
                                           TextCase{"0 30 2 * * ?", true}, TextCase{"*/10 * * * * ?", true},
                                           TextCase{"0 0 0 29 2 ?", true}, TextCase{"", false},
                                           TextCase{"* * * * *", false}, TextCase{"0 0 24 * * ?", false},
                                           TextCase{"0 0 12 * * *", false}, TextCase{"60 * * * * ?", false},
                                           TextCase{"0 0 0 30 2 ?", false},
                                           TextCase{"every day", false}));

// ---- The plan against the preview ---------------------------------------

struct Night {
  const char* name;
  const char* expression;
  SysTime from;  // a whole second
  SysTime until;
  std::vector<SysTime> runs;  // every run in [from, until), as Berlin's clock makes them
};

std::ostream& operator<<(std::ostream& out, const Night& n) { return out << n.name; }

// The plan of a task started at `from`, ticked at the start of every second up
// to `until` as the runner's worker ticks it: with the second that began, on
// the system clock and as the wall clock showed it. As the runner publishes
// it, at the start and after each tick, and at any instant of that second,
// the plan's NextRun must be the run the preview lists next.
std::vector<SysTime> TickedRuns(const triggers::Trigger& trigger, ManualClocks& clocks, SysTime from, SysTime until,
                                const std::vector<SysTime>& preview) {
  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger.Plan(clocks, "night");
  EXPECT_EQ(plan->Queued(), 1u);
  std::vector<SysTime> runs;
  auto next_is_previewed = [&](SysTime t) {
    if (runs.size() >= preview.size()) return true;
    const std::optional<SysTime> next = plan->NextRun(t);
    if (next && *next == preview[runs.size()] && plan->NextRun(t + microseconds{999'999}) == next) return true;
    ADD_FAILURE() << "NextRun at " << Texts({t}, clocks)[0] << " is "
                  << (next ? Texts({*next}, clocks)[0] : std::string("none")) << ", the preview says "
                  << Texts({preview[runs.size()]}, clocks)[0];
    return false;
  };
  if (!next_is_previewed(from)) return runs;
  for (SysTime t = from; t < until; t += seconds{1}) {
    clocks.set_system(t);
    const cronkit::LocalTime wall = cronkit::start_of_second(cronkit::to_local(t, clocks.utc_offset(t)));
    if (plan->Tick(t, wall)) runs.push_back(t);
    if (!next_is_previewed(t)) return runs;
  }
  return runs;
}

class PlanMatchesPreviewTest : public ::testing::TestWithParam<Night> {};

TEST_P(PlanMatchesPreviewTest, RunsThePreviewListed) {
  const Night& n = GetParam();
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(n.expression);
  ASSERT_NE(trigger, nullptr);

  std::vector<SysTime> preview = trigger->Upcoming(n.from, clocks, n.runs.size() + 3);
  while (!preview.empty() && preview.back() >= n.until) preview.pop_back();
  EXPECT_EQ(Texts(preview, clocks), Texts(n.runs, clocks));
  EXPECT_EQ(Texts(TickedRuns(*trigger, clocks, n.from, n.until, preview), clocks), Texts(preview, clocks));
}

const SysTime kSpring = Utc(2026, 3, 28, 23);  // 00:00 CET; at 01:00 UTC 02:00 CET becomes 03:00 CEST
const SysTime kAutumn = Utc(2026, 10, 24, 22);  // 00:00 CEST; at 01:00 UTC 03:00 CEST becomes 02:00 CET

INSTANTIATE_TEST_SUITE_P(
    Berlin, PlanMatchesPreviewTest,
    ::testing::Values(
        // 02:30 never shows: the run comes right after the jump, at 03:00 CEST.
        Night{"fixed_time_in_the_spring_gap", "0 30 2 * * ?", kSpring, kSpring + hours{4},
              {Utc(2026, 3, 29, 1)}},
        Night{"repeating_across_the_spring_gap", "0 30 * * * ?", kSpring, kSpring + hours{4},
              {Utc(2026, 3, 28, 23, 30), Utc(2026, 3, 29, 0, 30), Utc(2026, 3, 29, 1), Utc(2026, 3, 29, 1, 30),
               Utc(2026, 3, 29, 2, 30)}},
        // 02:30 shows twice: a fixed time runs at the first only.
        Night{"fixed_time_in_the_autumn_repeat", "0 30 2 * * ?", kAutumn, kAutumn + hours{5},
              {Utc(2026, 10, 25, 0, 30)}},
        // A repeating task runs in the repeated hour as well.
        Night{"repeating_across_the_autumn_repeat", "0 30 * * * ?", kAutumn, kAutumn + hours{5},
              {Utc(2026, 10, 24, 22, 30), Utc(2026, 10, 24, 23, 30), Utc(2026, 10, 25, 0, 30),
               Utc(2026, 10, 25, 1, 30), Utc(2026, 10, 25, 2, 30)}}),
    [](const ::testing::TestParamInfo<Night>& param) { return std::string(param.param.name); });

// ---- Replan, NextRun of a passed plan, Queued ---------------------------

// A plan made again at a due second, instead of ticked there (a run made
// outside the passes), plans from the second after: that second's run is not
// made, and the next is the preview's second.
TEST(CronPlanTest, ReplanPlansFromTheSecondAfterThePresent) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("*/10 * * * * ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime from = Utc(2026, 5, 10, 10);
  const std::vector<SysTime> preview = trigger->Upcoming(from, clocks, 3);
  ASSERT_EQ(Texts(preview, clocks), Texts({from, from + seconds{10}, from + seconds{20}}, clocks));

  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "replan");
  EXPECT_EQ(plan->NextRun(from), preview[0]);
  plan->Replan();
  EXPECT_EQ(plan->NextRun(from), preview[1]);
  const cronkit::LocalTime wall = cronkit::to_local(from, clocks.utc_offset(from));
  EXPECT_FALSE(plan->Tick(from, wall));

  // After a jump of the clock, from the new time.
  const SysTime later = from + hours{5} + seconds{3};
  clocks.set_system(later);
  plan->Replan();
  EXPECT_EQ(plan->NextRun(later), trigger->Upcoming(later + seconds{1}, clocks, 1).at(0));
  EXPECT_EQ(plan->NextRun(later), from + hours{5} + seconds{10});
}

// Once the clock has passed the planned run without a tick, the run is due
// at once: in the whole second of the present.
TEST(CronPlanTest, PassedPlanIsDueInThePresentSecond) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("0 0 12 * * ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime from = Utc(2026, 5, 10, 8);  // 10:00 CEST
  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "passed");
  EXPECT_EQ(plan->NextRun(from), Utc(2026, 5, 10, 10));  // 12:00 CEST
  const SysTime late = Utc(2026, 5, 10, 10, 7, 3) + microseconds{400'000};
  clocks.set_system(late);
  EXPECT_EQ(plan->NextRun(late), Utc(2026, 5, 10, 10, 7, 3));
}

// A tick that makes the run says so once; the ticks after it, until the next
// run, say no.
TEST(CronPlanTest, TickIsDueOnlyInTheSecondOfTheRun) {
  const ScopedZone zone(cronkit_test::kKolkata);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("5 * * * * ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime from = Utc(2026, 5, 10, 10);
  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "ticks");
  std::vector<SysTime> due;
  for (SysTime t = from; t < from + minutes{2}; t += seconds{1}) {
    clocks.set_system(t);
    if (plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t)))) due.push_back(t);
  }
  EXPECT_EQ(Texts(due, clocks), Texts({from + seconds{5}, from + seconds{65}}, clocks));
}

// The last instant of the 64-bit range is on 294247-01-10 at 04:00:54.775807
// (UTC): after it there is no New Year's midnight to plan.
constexpr int kLastYear = 294247;

// A valid text with no run left to find: a trigger, and a plan that holds no
// run and never comes due.
TEST(CronPlanTest, ValidExpressionWithoutARunPlansNothing) {
  ManualClocks clocks(seconds{0});
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("0 0 0 1 1 ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime from = Utc(kLastYear, 1, 10, 3, 59, 50);
  EXPECT_TRUE(trigger->Upcoming(from, clocks, 3).empty());
  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "never");
  EXPECT_EQ(plan->Queued(), 0u);
  EXPECT_EQ(plan->NextRun(from), std::nullopt);
  for (SysTime t = from; t < from + seconds{20}; t += seconds{1}) {
    clocks.set_system(t);
    EXPECT_FALSE(plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t))));
  }
  plan->Replan();
  EXPECT_EQ(plan->Queued(), 0u);
  EXPECT_EQ(plan->NextRun(from + seconds{20}), std::nullopt);
}

}  // namespace
