// Real instants of runs across daylight-saving changes: what the previews and
// the published next run say, checked against a scheduler ticked once a
// second under a pinned clock, as the task's worker ticks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ManualClocks.h"
#include "ScopedZone.h"
#include "cronkit/civil.h"
#include "cronkit/cronkit.h"

namespace {

using cronkit::LocalTime;
using cronkit::SysTime;
using cronkit_test::ManualClocks;
using cronkit_test::ScopedZone;
using std::chrono::hours;
using std::chrono::seconds;

// The real instant whose UTC fields these are.
SysTime Utc(std::int64_t y, unsigned mo, unsigned d, int h, int mi = 0, int s = 0) {
  LocalTime t{};
  EXPECT_TRUE(cronkit::civil::join(cronkit::civil::days_from_date(y, mo, d),
                                   ((h * 60 + mi) * 60 + s) * cronkit::kMicrosPerSecond, t));
  return cronkit::to_sys(t, seconds{0});
}

struct Night {
  const char* name;
  const char* zone;
  const char* expression;
  SysTime from;
  int hours;       // how long the window lasts
  std::vector<std::string> runs;  // every run in the window, local with offset
};

// Lets GoogleTest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& out, const Night& n) { return out << n.name; }

std::vector<std::string> Texts(const std::vector<SysTime>& runs) {
  const ManualClocks clocks;
  const cronkit::LocalClock zone(clocks);
  std::vector<std::string> texts;
  for (const SysTime r : runs) texts.push_back(cronkit::iso_8601(r, zone));
  return texts;
}

// The scheduler itself, ticked on every second of the window at the start of
// the second, as the worker ticks it. Also checks, at each tick, that the real
// next run it reports is the one that then happens.
std::vector<SysTime> TickedRuns(const Night& n) {
  ManualClocks clocks;
  clocks.set_system(n.from);
  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron(cronkit::LocalClock{clocks});
  std::vector<SysTime> runs;
  EXPECT_TRUE(cron.add_schedule("t", n.expression, [&](const cronkit::TaskInformation&) {
    runs.push_back(clocks.system_now());
  }));
  SysTime predicted{};
  bool have_prediction = cron.next_real_run(predicted);
  const SysTime end = n.from + hours{n.hours};
  for (SysTime t = n.from; t < end; t += seconds{1}) {
    clocks.set_system(t);
    const std::size_t before = runs.size();
    cron.tick(cronkit::start_of_second(cron.clock().now()));
    if (runs.size() != before) {
      EXPECT_TRUE(have_prediction) << cronkit::iso_8601(t, cron.clock());
      if (have_prediction) {
        EXPECT_EQ(cronkit::iso_8601(predicted, cron.clock()), cronkit::iso_8601(t, cron.clock()));
      }
    }
    have_prediction = cron.next_real_run(predicted);
  }
  return runs;
}

std::vector<SysTime> PreviewedRuns(const Night& n) {
  const cronkit::CronSchedule schedule(cronkit::CronData::create(n.expression));
  const ManualClocks clocks;
  std::vector<SysTime> runs;
  const SysTime end = n.from + hours{n.hours};
  for (const SysTime r : cronkit::upcoming_real_runs(schedule, n.from, cronkit::LocalClock{clocks}, 400))
    if (r < end) runs.push_back(r);
  return runs;
}

class DaylightSavingNights : public ::testing::TestWithParam<Night> {};

TEST_P(DaylightSavingNights, PreviewAndPublishedRunAreTheScheduledRuns) {
  const Night& n = GetParam();
  ScopedZone zone(n.zone);
  const std::vector<SysTime> ticked = TickedRuns(n);
  EXPECT_EQ(n.runs, Texts(ticked));
  EXPECT_EQ(Texts(ticked), Texts(PreviewedRuns(n)));
}

// From every second of the night, the first run of a task ticking already
// (as lumora-cron next lists it) is the run the scheduler ticked from the
// window's start makes next: at the second of a spring jump the run the jump
// skipped, in the repeated autumn hour none of a fixed-time task's.
TEST_P(DaylightSavingNights, TickingTaskFromEverySecondRunsAsTheScheduler) {
  // A day more, so that every second of the night has a run after it.
  Night n = GetParam();
  n.hours += 24;
  ScopedZone zone(n.zone);
  const std::vector<SysTime> ticked = TickedRuns(n);
  const cronkit::CronSchedule schedule(cronkit::CronData::create(n.expression));
  const ManualClocks clocks;
  const cronkit::LocalClock clock(clocks);
  const SysTime end = n.from + hours{n.hours};
  int compared = 0;
  for (SysTime s = n.from; s < end; s += seconds{1}) {
    const auto due = std::lower_bound(ticked.begin(), ticked.end(), s);
    if (due == ticked.end()) break;
    cronkit::RealRuns runs(schedule, s, clock, cronkit::FirstPlan::ticking);
    const std::optional<SysTime> first = runs.next();
    ASSERT_TRUE(first.has_value()) << cronkit::iso_8601(s, clock);
    ASSERT_EQ(cronkit::iso_8601(*due, clock), cronkit::iso_8601(*first, clock))
        << "from " << cronkit::iso_8601(s, clock);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// A task started at the second of a spring jump plans from the wall clock
// then, past the skipped run: the panel's preview of a task just started.
TEST(FirstPlan, StartedAtTheJumpPlansFromTheWallClockThen) {
  ScopedZone zone(cronkit_test::kBerlin);
  const cronkit::CronSchedule schedule(cronkit::CronData::create("0 30 2 * * ?"));
  const ManualClocks clocks;
  const cronkit::LocalClock clock(clocks);
  const SysTime jump = Utc(2026, 3, 29, 1);
  cronkit::RealRuns started(schedule, jump, clock);
  cronkit::RealRuns ticking(schedule, jump, clock, cronkit::FirstPlan::ticking);
  EXPECT_EQ("2026-03-30T02:30:00+02:00", cronkit::iso_8601(started.next().value_or(SysTime{}), clock));
  EXPECT_EQ("2026-03-29T03:00:00+02:00", cronkit::iso_8601(ticking.next().value_or(SysTime{}), clock));
}

// Windows open at local midnight of the night of the change.
const SysTime kBerlinSpring = Utc(2026, 3, 28, 23);  // 02:00 CET -> 03:00 CEST at 01:00 UTC
const SysTime kBerlinAutumn = Utc(2026, 10, 24, 22);  // 03:00 CEST -> 02:00 CET at 01:00 UTC
const SysTime kSydneySpring = Utc(2026, 10, 3, 14);  // 02:00 AEST -> 03:00 AEDT at 16:00 UTC
const SysTime kSydneyAutumn = Utc(2026, 4, 4, 13);  // 03:00 AEDT -> 02:00 AEST at 16:00 UTC

INSTANTIATE_TEST_SUITE_P(
    RealInstants, DaylightSavingNights,
    ::testing::Values(
        Night{"BerlinSpringFixedTimeInTheGapRunsRightAfterTheJump", cronkit_test::kBerlin, "0 30 2 * * ?",
              kBerlinSpring, 5, {"2026-03-29T03:00:00+02:00"}},
        Night{"BerlinSpringHourlyRunsOnceAtTheJump", cronkit_test::kBerlin, "0 0 * * * ?", kBerlinSpring, 4,
              {"2026-03-29T00:00:00+01:00", "2026-03-29T01:00:00+01:00", "2026-03-29T03:00:00+02:00",
               "2026-03-29T04:00:00+02:00"}},
        Night{"BerlinSpringAfterTheGapUnchanged", cronkit_test::kBerlin, "0 0 4 * * ?", kBerlinSpring, 5,
              {"2026-03-29T04:00:00+02:00"}},
        Night{"BerlinAutumnFixedTimeRunsOnce", cronkit_test::kBerlin, "0 30 2 * * ?", kBerlinAutumn, 6,
              {"2026-10-25T02:30:00+02:00"}},
        Night{"BerlinAutumnQuarterHoursRunInBothHours", cronkit_test::kBerlin, "0 */15 2 * * ?", kBerlinAutumn, 6,
              {"2026-10-25T02:00:00+02:00", "2026-10-25T02:15:00+02:00", "2026-10-25T02:30:00+02:00",
               "2026-10-25T02:45:00+02:00", "2026-10-25T02:00:00+01:00", "2026-10-25T02:15:00+01:00",
               "2026-10-25T02:30:00+01:00", "2026-10-25T02:45:00+01:00"}},
        Night{"BerlinAutumnHourlyRunsTheRepeatedHourAgain", cronkit_test::kBerlin, "0 0 * * * ?", kBerlinAutumn, 5,
              {"2026-10-25T00:00:00+02:00", "2026-10-25T01:00:00+02:00", "2026-10-25T02:00:00+02:00",
               "2026-10-25T02:00:00+01:00", "2026-10-25T03:00:00+01:00"}},
        Night{"SydneySpringFixedTimeInTheGapRunsRightAfterTheJump", cronkit_test::kSydney, "0 30 2 * * ?",
              kSydneySpring, 5, {"2026-10-04T03:00:00+11:00"}},
        Night{"SydneyAutumnFixedTimeRunsOnce", cronkit_test::kSydney, "0 30 2 * * ?", kSydneyAutumn, 6,
              {"2026-04-05T02:30:00+11:00"}},
        Night{"SydneyAutumnQuarterHoursRunInBothHours", cronkit_test::kSydney, "0 0/20 2 * * ?", kSydneyAutumn, 6,
              {"2026-04-05T02:00:00+11:00", "2026-04-05T02:20:00+11:00", "2026-04-05T02:40:00+11:00",
               "2026-04-05T02:00:00+10:00", "2026-04-05T02:20:00+10:00", "2026-04-05T02:40:00+10:00"}},
        Night{"ZoneWithoutDaylightSaving", cronkit_test::kKolkata, "0 30 2 * * ?", Utc(2026, 3, 28, 18, 30), 5,
              {"2026-03-29T02:30:00+05:30"}}),
    [](const ::testing::TestParamInfo<Night>& case_info) { return std::string(case_info.param.name); });

TEST(FixedTime, HoursAndMinutesEachASingleValue) {
  struct Case {
    const char* expression;
    bool fixed;
  };
  for (const Case& c : {Case{"0 30 2 * * ?", true}, Case{"*/10 30 2 * * ?", true}, Case{"0 0 23 * * MON-FRI", true},
                        Case{"0 */15 * * * ?", false}, Case{"0 0 * * * ?", false}, Case{"0 30 2,14 * * ?", false},
                        Case{"0 0-1 2 * * ?", false}, Case{"* * * * * ?", false}}) {
    EXPECT_EQ(c.fixed, cronkit::is_fixed_time(cronkit::CronData::create(c.expression))) << c.expression;
  }
}

// A wall-clock time in its calendar fields, without an offset: the fraction
// only where there is one, a sign before year 0, more digits past 9999.
struct LocalText {
  const char* text;
  std::int64_t micros;
};

class Iso8601Local : public ::testing::TestWithParam<LocalText> {};

TEST_P(Iso8601Local, SplitsIntoCivilFields) {
  EXPECT_EQ(GetParam().text, cronkit::iso_8601(LocalTime{cronkit::Duration{GetParam().micros}}));
}

INSTANTIATE_TEST_SUITE_P(
    Civil, Iso8601Local,
    ::testing::Values(LocalText{"1970-01-01T00:00:00", 0}, LocalText{"1969-12-31T23:59:59.999999", -1},
                      LocalText{"2024-03-02T10:00:00.400000", 1'709'373'600'400'000},
                      LocalText{"0000-01-01T00:00:00", -62'167'219'200'000'000},
                      LocalText{"10000-01-01T00:00:00", 253'402'300'800'000'000},
                      LocalText{"294247-01-10T04:00:54.775807", std::numeric_limits<std::int64_t>::max()},
                      LocalText{"-290308-12-21T19:59:05.224192", std::numeric_limits<std::int64_t>::min()}));

TEST(RealTimeText, Iso8601WithTheOffsetOfThatInstant) {
  ScopedZone zone(cronkit_test::kBerlin);
  const ManualClocks clocks;
  const cronkit::LocalClock clock(clocks);
  EXPECT_EQ("2026-03-29T01:59:59+01:00", cronkit::iso_8601(Utc(2026, 3, 29, 0, 59, 59), clock));
  EXPECT_EQ("2026-03-29T03:00:00+02:00", cronkit::iso_8601(Utc(2026, 3, 29, 1), clock));
  EXPECT_EQ("2026-03-29T03:00:00.250000+02:00",
            cronkit::iso_8601(Utc(2026, 3, 29, 1) + std::chrono::milliseconds{250}, clock));
  EXPECT_EQ("-09:30", cronkit::offset_text(seconds{-9 * 3600 - 1800}));
  EXPECT_EQ("+00:00", cronkit::offset_text(seconds{0}));
  EXPECT_EQ("+00:53:28", cronkit::offset_text(seconds{53 * 60 + 28}));
}

TEST(RealTimeText, OffsetChangeFoundOnItsSecond) {
  ScopedZone zone(cronkit_test::kSydney);
  const ManualClocks clocks;
  const cronkit::LocalClock clock(clocks);
  const auto change = cronkit::next_offset_change(clock, Utc(2026, 1, 1, 0), Utc(2026, 12, 31, 0));
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(Utc(2026, 4, 4, 16), *change);
  EXPECT_FALSE(cronkit::next_offset_change(clock, Utc(2026, 5, 1, 0), Utc(2026, 10, 3, 15, 59, 59)).has_value());
}

}  // namespace
