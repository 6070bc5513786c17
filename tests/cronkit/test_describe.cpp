// describe() over a table: the editor's presets, the benchmark's expressions,
// the page's examples and the forms the wording tells apart; the 12-hour
// clock; and the clock times of descriptions of generated texts held to the
// runs the next-run search finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "CronTextGenerator.h"
#include "cronkit/civil.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "explain_cases.h"

namespace {

using cronkit::ClockStyle;
using cronkit::CronData;
using cronkit::CronSchedule;
using cronkit::LocalTime;
using explain_cases::Case;

class Describe : public testing::TestWithParam<Case> {};

// The ASSERT comes first because describe() gives an empty text for a rejected expression, which
// would otherwise show up only as a wording mismatch. The last check holds diagnose() to silence
// on every accepted text.
TEST_P(Describe, WordsTheValueSets) {
  const std::string expression(GetParam().expression);
  const CronData data = CronData::create(expression);
  ASSERT_TRUE(data.is_valid()) << expression;
  EXPECT_EQ(GetParam().text, cronkit::describe(data)) << expression;
  EXPECT_EQ(std::nullopt, cronkit::diagnose(expression));
}

INSTANTIATE_TEST_SUITE_P(Table, Describe, testing::ValuesIn(explain_cases::kDescribed));

class DescribeTwelveHour : public testing::TestWithParam<Case> {};

// There is no validity check here: a rejected expression would be described as an empty text and
// so fail the comparison.
TEST_P(DescribeTwelveHour, WritesClockTimesWithAmAndPm) {
  const std::string expression(GetParam().expression);
  EXPECT_EQ(GetParam().text, cronkit::describe(CronData::create(expression), ClockStyle::twelve_hour)) << expression;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DescribeTwelveHour,
    testing::Values(Case{"0 30 8 * * ?", "At 8:30 AM every day"}, Case{"0 0 0 * * ?", "At 12:00 AM every day"},
                    Case{"0 0 12 * * ?", "At 12:00 PM every day"}, Case{"0 59 23 * * ?", "At 11:59 PM every day"},
                    Case{"30 0 7 ? * SAT-SUN", "At 7:00:30 AM on Saturdays and Sundays"},
                    Case{"0 0 */4,6 * * ?",
                         "At 12:00 AM, 4:00 AM, 6:00 AM, 8:00 AM, 12:00 PM, 4:00 PM and 8:00 PM every day"},
                    Case{"0 * 22-2 * * ?", "Every minute from 10:00 PM to 2:59 AM, across midnight"},
                    Case{"0 */5 0-4,6-8 * * ?", "Every 5 minutes from 12:00 AM to 4:55 AM and from 6:00 AM to 8:55 AM"},
                    Case{"0 * * * * ?", "Every minute"}));

// Three kinds of invalid record: one never parsed, one with '*' in both day fields, and one whose
// fields each parse but name 30 February. The instantiated suite above is registered as
// Table/Describe, so this plain TEST can share the name Describe.
TEST(Describe, InvalidRecordGivesEmptyText) {
  EXPECT_EQ("", cronkit::describe(CronData{}));
  EXPECT_EQ("", cronkit::describe(CronData::create("* * * * * *")));
  EXPECT_EQ("", cronkit::describe(CronData::create("0 0 0 30 2 ?")));
}

// Seconds of the day.
using Clock = int;
// 64 bits wide so that at_day() multiplies in 64 bits: 23:59:59 is 86,399 s, or 86,399,000,000
// microseconds, past a 32-bit int.
constexpr std::int64_t kSecond = cronkit::kMicrosPerSecond;

LocalTime at_day(std::int64_t day, Clock clock) {
  LocalTime t{};
  cronkit::civil::join(day, clock * kSecond, t);
  return t;
}

// The clock times written in a description, in either style; a time without
// seconds means second 0.
std::set<Clock> clock_times(const std::string& text, ClockStyle style) {
  static const std::regex h24(R"(\b(\d\d):(\d\d)(?::(\d\d))?\b)");
  static const std::regex h12(R"(\b(\d{1,2}):(\d\d)(?::(\d\d))? (AM|PM)\b)");
  std::set<Clock> out;
  const std::regex& pattern = style == ClockStyle::twelve_hour ? h12 : h24;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    int hour = std::stoi((*it)[1]);
    // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12
    // and 11 PM gives 23.
    if (style == ClockStyle::twelve_hour) hour = hour % 12 + ((*it)[4] == "PM" ? 12 : 0);
    // An unmatched group reads as an empty string, on which std::stoi throws, so the seconds are
    // converted only if present.
    const int second = (*it)[3].matched ? std::stoi((*it)[3]) : 0;
    out.insert((hour * 60 + std::stoi((*it)[2])) * 60 + second);
  }
  return out;
}

// Empty when every clock time the description gives is a run the search
// finds on a day that has runs, and a description that lists times ("At
// ...") lists all of that day's runs; else what disagrees.
std::string clock_times_disagree(const std::string& expression, ClockStyle style) {
  const CronData data = CronData::create(expression);
  const std::string text = cronkit::describe(data, style);
  const std::set<Clock> times = clock_times(text, style);
  // Wording without clock times, such as "Every minute", has nothing to compare and passes. The
  // caller counts how many texts do name times.
  if (times.empty()) return {};
  const CronSchedule schedule(data);
  const auto [found, first] = schedule.calculate_from(at_day(cronkit::civil::days_from_date(2024, 1, 1), 0));
  if (!found) return "no run found";
  // Days without runs are passed over by taking the day of the first run found from 2024 on; the
  // checks below stay on that one day.
  const std::int64_t day = cronkit::civil::floor_div(first.time_since_epoch().count(), cronkit::kMicrosPerDay);
  for (const Clock c : times) {
    // The search counts its starting instant, so starting at a named time must return that same
    // time. The ends of a range are held to this too: "from 12:00 AM to 4:55 AM" needs a run at
    // 4:55 itself.
    const auto [ok, run] = schedule.calculate_from(at_day(day, c));
    if (!ok || run != at_day(day, c)) return "'" + text + "' names a time that is no run: " + std::to_string(c) + " s";
  }
  // These words mark a repeating schedule, where the times written may be just the ends of a
  // range, so the full comparison below would not hold.
  const bool only_times = text.find("second") == std::string::npos && text.find("minute") == std::string::npos &&
                          text.find("every hour") == std::string::npos;
  if (text.rfind("At ", 0) == 0 && only_times) {
    std::set<Clock> runs;
    for (LocalTime t = at_day(day, 0);;) {
      const auto [ok, run] = schedule.calculate_from(t);
      if (!ok || run >= at_day(day + 1, 0)) break;
      runs.insert(static_cast<Clock>((run - at_day(day, 0)).count() / kSecond));
      // Without the extra second the search would return the same run forever.
      t = run + cronkit::Duration{kSecond};
    }
    if (runs != times) return "'" + text + "' lists other times than the day's runs";
  }
  return {};
}

class DescribeAgreesWithTheSearch : public testing::TestWithParam<std::uint64_t> {};

TEST_P(DescribeAgreesWithTheSearch, ClockTimesAreRuns) {
  constexpr int kTexts = 20'000;
  cronkit_test::TextGenerator gen(GetParam());
  int with_times = 0;
  int failures = 0;
  for (int i = 0; i < kTexts && failures < 10; ++i) {
    const std::string text = gen.next();
    if (!CronData::create(text).is_valid()) continue;
    for (const ClockStyle style : {ClockStyle::twenty_four_hour, ClockStyle::twelve_hour}) {
      const std::string problem = clock_times_disagree(text, style);
      if (!problem.empty()) {
        ADD_FAILURE() << cronkit_test::printable(text) << ": " << problem;
        ++failures;
      }
    }
    // Counted once per valid text, from the 24-hour wording alone.
    with_times += clock_times(cronkit::describe(CronData::create(text)), ClockStyle::twenty_four_hour).empty() ? 0 : 1;
  }
  // Enough of them name clock times for the agreement to be checked.
  EXPECT_GT(with_times, kTexts / 100);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DescribeAgreesWithTheSearch, testing::Values(1u, 2u, 3u, 4u));

TEST(DescribeAgreesWithTheSearch, OnTheTables) {
  for (const Case& c : explain_cases::kDescribed)
    for (const ClockStyle style : {ClockStyle::twenty_four_hour, ClockStyle::twelve_hour})
      EXPECT_EQ("", clock_times_disagree(std::string(c.expression), style)) << c.expression;
}

}  // namespace
