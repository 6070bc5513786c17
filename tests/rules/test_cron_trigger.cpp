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

// ---- A plan under way: Resume and RunUnderWay ---------------------------

// Each second in [from, until) in which `plan` came due, ticked as the
// runner's worker ticks it.
std::vector<SysTime> DueSeconds(triggers::RunPlan& plan, ManualClocks& clocks, SysTime from, SysTime until) {
  std::vector<SysTime> due;
  for (SysTime t = from; t < until; t += seconds{1}) {
    clocks.set_system(t);
    if (plan.Tick(t, cronkit::start_of_second(cronkit::to_local(t, clocks.utc_offset(t))))) due.push_back(t);
  }
  return due;
}

std::vector<SysTime> Within(const std::vector<SysTime>& runs, SysTime from, SysTime until) {
  std::vector<SysTime> within;
  for (const SysTime run : runs)
    if (run >= from && run < until) within.push_back(run);
  return within;
}

struct UnderWay {
  const char* name;
  const char* zone;
  const char* expression;
  SysTime night;  // some hours before the change
  SysTime change;
};

std::ostream& operator<<(std::ostream& out, const UnderWay& u) { return out << u.name; }

class UnderWayTest : public ::testing::TestWithParam<UnderWay> {};

// The host closed at any moment of the night and back at `restart`: the
// plan resumed there meets from then on exactly the runs that the plan under
// way all night met, so nothing runs that ran, and nothing is lost. Caught
// up at the restart (the catch-up stands for its second), the runs after
// that second. RunUnderWay names the first of them, as the resumed plan's
// NextRun does.
TEST_P(UnderWayTest, ResumedPlanMeetsTheRunsOfThePlanUnderWay) {
  const UnderWay& u = GetParam();
  const ScopedZone zone(u.zone);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(u.expression);
  ASSERT_NE(trigger, nullptr);
  const SysTime until = u.change + hours{3};
  const minutes kWindow{75};

  clocks.set_system(u.night);
  const std::unique_ptr<triggers::RunPlan> all_night = trigger->Plan(clocks, "all night");
  const std::vector<SysTime> runs = DueSeconds(*all_night, clocks, u.night, until);
  ASSERT_FALSE(runs.empty());

  std::vector<SysTime> restarts;
  for (SysTime t = u.change - hours{1}; t < u.change + hours{1}; t += minutes{10}) restarts.push_back(t);
  for (const SysTime edge : {u.change - seconds{1}, u.change, u.change + seconds{1}})
    restarts.push_back(edge);
  for (const SysTime run : runs)
    for (const SysTime near : {run - seconds{10}, run - seconds{1}, run, run + seconds{1}})
      if (near > u.night && near + kWindow <= until) restarts.push_back(near);

  for (const SysTime restart : restarts) {
    SCOPED_TRACE("back at " + Texts({restart}, clocks)[0]);
    const SysTime end = restart + kWindow;
    const std::vector<SysTime> expected = Within(runs, restart, end);
    const std::optional<SysTime> first =
        expected.empty() ? std::nullopt : std::optional<SysTime>(expected.front());

    // A plan begun in the very second that the spring jump lands on searches
    // from the wall clock's 03:00 and does not see the gap's run made there;
    // a restore then has that run as missed (the file's next run is that
    // second, before the present) and catches it up, as below.
    const bool lands_on_the_jump = restart == u.change && clocks.utc_offset(u.change) > clocks.utc_offset(u.night);
    clocks.set_system(restart);
    const std::unique_ptr<triggers::RunPlan> resumed = trigger->Resume(clocks, "resumed");
    if (!lands_on_the_jump) {
      if (first) {
        EXPECT_EQ(resumed->NextRun(restart + microseconds{300'000}), first);
        EXPECT_EQ(trigger->RunUnderWay(restart + microseconds{300'000}, clocks), first);
      }
      EXPECT_EQ(Texts(DueSeconds(*resumed, clocks, restart, end), clocks), Texts(expected, clocks));
    }

    clocks.set_system(restart);
    const std::unique_ptr<triggers::RunPlan> caught_up = trigger->Resume(clocks, "caught up");
    caught_up->Replan();
    EXPECT_EQ(Texts(DueSeconds(*caught_up, clocks, restart, end), clocks),
              Texts(Within(runs, restart + seconds{1}, end), clocks));
  }
}

const SysTime kBerlinAutumnChange = Utc(2026, 10, 25, 1);  // 03:00 CEST becomes 02:00 CET
const SysTime kBerlinSpringChange = Utc(2026, 3, 29, 1);   // 02:00 CET becomes 03:00 CEST
const SysTime kSydneyAutumnChange = Utc(2026, 4, 4, 16);   // 03:00 AEDT becomes 02:00 AEST

INSTANTIATE_TEST_SUITE_P(
    Nights, UnderWayTest,
    ::testing::Values(
        UnderWay{"Berlin_autumn_fixed_time", cronkit_test::kBerlin, "0 30 2 * * ?", kBerlinAutumnChange - hours{3},
                 kBerlinAutumnChange},
        UnderWay{"Berlin_autumn_fixed_time_every_10_s", cronkit_test::kBerlin, "*/10 30 2 * * ?",
                 kBerlinAutumnChange - hours{3}, kBerlinAutumnChange},
        UnderWay{"Berlin_autumn_fixed_time_at_the_change", cronkit_test::kBerlin, "0 0 2 * * ?",
                 kBerlinAutumnChange - hours{3}, kBerlinAutumnChange},
        UnderWay{"Berlin_autumn_fixed_time_before_the_change", cronkit_test::kBerlin, "59 59 2 * * ?",
                 kBerlinAutumnChange - hours{3}, kBerlinAutumnChange},
        UnderWay{"Berlin_autumn_quarters_of_the_repeated_hour", cronkit_test::kBerlin, "0 */15 2 * * ?",
                 kBerlinAutumnChange - hours{3}, kBerlinAutumnChange},
        UnderWay{"Berlin_autumn_half_hours", cronkit_test::kBerlin, "0 0/30 * * * ?", kBerlinAutumnChange - hours{3},
                 kBerlinAutumnChange},
        UnderWay{"Berlin_spring_fixed_time_in_the_gap", cronkit_test::kBerlin, "0 30 2 * * ?",
                 kBerlinSpringChange - hours{3}, kBerlinSpringChange},
        UnderWay{"Berlin_spring_fixed_time_after_the_gap", cronkit_test::kBerlin, "0 15 3 * * ?",
                 kBerlinSpringChange - hours{3}, kBerlinSpringChange},
        UnderWay{"Sydney_autumn_fixed_time", cronkit_test::kSydney, "0 30 2 * * ?", kSydneyAutumnChange - hours{3},
                 kSydneyAutumnChange}),
    [](const ::testing::TestParamInfo<UnderWay>& param) { return std::string(param.param.name); });

// Begun in the repeated hour, a fresh plan has met no first showing: it runs
// the second, as a task the user starts there does. Resumed there, it does
// not: the plan under way met the first.
TEST(CronPlanTest, FreshPlanInTheRepeatedHourRunsTheSecondShowing) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("0 30 2 * * ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime start = Utc(2026, 10, 25, 1, 29, 50);  // 02:29:50 CET
  const SysTime second_showing = Utc(2026, 10, 25, 1, 30);
  const SysTime next_night = Utc(2026, 10, 26, 1, 30);

  clocks.set_system(start);
  const std::unique_ptr<triggers::RunPlan> fresh = trigger->Plan(clocks, "fresh");
  EXPECT_EQ(fresh->NextRun(start), second_showing);
  EXPECT_EQ(Texts(DueSeconds(*fresh, clocks, start, start + minutes{2}), clocks), Texts({second_showing}, clocks));
  EXPECT_EQ(fresh->NextRun(start + minutes{2}), next_night);

  clocks.set_system(start);
  const std::unique_ptr<triggers::RunPlan> resumed = trigger->Resume(clocks, "resumed");
  EXPECT_EQ(resumed->NextRun(start), next_night);
  EXPECT_TRUE(DueSeconds(*resumed, clocks, start, start + minutes{2}).empty());
  EXPECT_EQ(resumed->NextRun(start + minutes{2}), next_night);
}

// A fresh plan begun before the night's 02:30 CEST, then the clock jumps
// (a sleep) into the repeated hour and the plan is made again from there:
// the plan was under way at 02:30 CEST, the missed run the panel catches
// up, so 02:30 CET is not its run.
TEST(CronPlanTest, PlanMadeAgainAfterAJumpOverTheFirstShowingSkipsTheSecond) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("0 30 2 * * ?");
  ASSERT_NE(trigger, nullptr);
  const SysTime start = Utc(2026, 10, 25, 0, 20);  // 02:20 CEST
  clocks.set_system(start);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "asleep");
  EXPECT_TRUE(DueSeconds(*plan, clocks, start, start + seconds{5}).empty());
  const SysTime woke = Utc(2026, 10, 25, 1, 29, 50);  // 02:29:50 CET
  clocks.set_system(woke);
  plan->Replan();
  EXPECT_EQ(plan->NextRun(woke), Utc(2026, 10, 26, 1, 30));
  EXPECT_TRUE(DueSeconds(*plan, clocks, woke, woke + minutes{2}).empty());
}

// A pass that comes late sees a fixed time later than it showed, with no
// change of the clock in between: still the run, not a time shown again.
TEST(CronPlanTest, LatePassStillMakesAFixedTime) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks;
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse("0 30 2 * * ?");
  ASSERT_NE(trigger, nullptr);
  for (const bool resumed : {false, true}) {
    SCOPED_TRACE(resumed ? "resumed" : "fresh");
    const SysTime start = Utc(2026, 10, 20, 0, 29, 58);  // 02:29:58 CEST, a plain night
    clocks.set_system(start);
    const std::unique_ptr<triggers::RunPlan> plan =
        resumed ? trigger->Resume(clocks, "late") : trigger->Plan(clocks, "late");
    const auto tick = [&](SysTime t) {
      clocks.set_system(t);
      return plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t)));
    };
    EXPECT_FALSE(tick(start));
    const SysTime late = Utc(2026, 10, 20, 0, 30, 3);
    EXPECT_EQ(plan->NextRun(late), late);  // passed: due at once
    EXPECT_TRUE(tick(late));
    EXPECT_EQ(plan->NextRun(late), Utc(2026, 10, 21, 0, 30));
  }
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
