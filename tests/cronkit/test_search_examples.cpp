// The next-run search on worked examples, each checked on the engine's search
// and on the literal loop, and the edges of the time-point range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "reference/literal_search.h"

namespace {

using cronkit::CronData;
using cronkit::CronSchedule;
using cronkit::Duration;
using cronkit::LocalTime;
using cronkit::reference::literal_search;

// Built with the reference calendar, so expectations do not lean on the
// engine's own date code.
LocalTime at(std::int64_t y, int mo, int d, int h = 0, int mi = 0, int s = 0, std::int64_t us = 0) {
  // The day number is 64 bits wide, which keeps the whole product in 64 bits. Hours, minutes and
  // seconds are added forward from midnight before 1970 too: 1969-12-31 23:59:59.5 is day -1, then
  // hour -1, then minute -1, and ends as -60,000,000 + 59,500,000 = -500,000.
  const std::int64_t day = cronkit::reference::literal_day_number(y, mo, d);
  return LocalTime{Duration{((day * 24 + h) * 60 + mi) * 60 * 1'000'000 + s * 1'000'000 + us}};
}

// One expectation, worked out by hand, is asked of both searches, so an error they share still
// shows. The expected time is read only where found is true.
struct Example {
  const char* name;
  const char* expression;
  LocalTime from;
  bool found;
  LocalTime expected;
  int iterations;  // of the literal loop; 0 where the example does not say
};

// GoogleTest picks this up through the namespace of the argument and prints the name of a failing
// example instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Example& e) { return os << e.name; }

class SearchExample : public ::testing::TestWithParam<Example> {};

TEST_P(SearchExample, EngineAndLiteralLoopGiveTheExpectedTime) {
  const Example& e = GetParam();
  const CronData data = CronData::create(e.expression);
  // Ends the test for a mistyped expression, whose record would make the checks below meaningless.
  ASSERT_TRUE(data.is_valid()) << e.expression;

  const auto [found, time] = CronSchedule(data).calculate_from(e.from);
  EXPECT_EQ(e.found, found);
  if (e.found) {
    // Comparing the counts covers the fraction and makes a failure print plain microseconds.
    EXPECT_EQ(e.expected.time_since_epoch().count(), time.time_since_epoch().count());
  }

  const auto literal = literal_search(data, e.from);
  EXPECT_EQ(e.found, literal.found);
  if (e.found) {
    EXPECT_EQ(e.expected.time_since_epoch().count(), literal.time.time_since_epoch().count());
  }
  // Only the literal loop reports its iterations, so the engine is not held to a number of steps.
  if (e.iterations != 0) {
    EXPECT_EQ(e.iterations, literal.iterations);
  }
}

// The last check counts as an iteration: from 09:41:15.25 to 09:42:00.25 there are 45 one-second
// steps, hence 46. From 5 December one month step reaches 1 January and the second iteration
// matches, hence 2. The year 2100 divides by 100 but not by 400, so the leap day after 2096 is in
// 2104. The names become test names, which must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Examples, SearchExample,
    ::testing::Values(
        Example{"WeekdaysSkipTheWeekendAndDropTheFraction", "0 30 8 * * 1-5", at(2024, 3, 2, 10, 0, 0, 400000), true,
                at(2024, 3, 4, 8, 30), 0},
        Example{"MinuteStepKeepsTheFraction", "0 30 8 * * 1-5", at(2024, 3, 4, 8, 29, 59, 400000), true,
                at(2024, 3, 4, 8, 30, 0, 400000), 0},
        Example{"SecondsStepOneAtATime", "0 * * * * ?", at(2024, 6, 12, 9, 41, 15, 250000), true,
                at(2024, 6, 12, 9, 42, 0, 250000), 46},
        Example{"EveryFieldFullIsInclusive", "* * * * * ?", at(2024, 6, 12, 9, 41, 15, 250000), true,
                at(2024, 6, 12, 9, 41, 15, 250000), 1},
        Example{"DayOfMonthDecidesWhenNotFull", "0 0 12 15 * ?", at(2024, 3, 16), true, at(2024, 4, 15, 12), 0},
        Example{"AprilHasNo31st", "0 0 12 31 * ?", at(2024, 4, 1), true, at(2024, 5, 31, 12), 0},
        Example{"OneMonthStepIntoTheNewYear", "0 0 0 1 1 ?", at(2024, 12, 5, 3), true, at(2025, 1, 1), 2},
        Example{"NoLeapDayIn2100", "0 0 0 29 2 ?", at(2097, 3, 1), true, at(2104, 2, 29), 0},
        // Past 23:59:59 the hour step enters the next day and keeps the fraction.
        Example{"HourStepAcrossMidnightKeepsTheFraction", "0 30 8 * * ?", at(1969, 12, 31, 23, 59, 59, 500000),
                true, at(1970, 1, 1, 8, 30, 0, 500000), 0},
        Example{"SecondStepIntoAMatchingDayKeepsTheFraction", "0 0 0 * * SUN,MON",
                at(2024, 3, 3, 23, 59, 59, 500000), true, at(2024, 3, 4, 0, 0, 0, 500000), 0},
        // ... but a day or month step on the new day drops it again.
        Example{"DayStepAfterCrossingDropsTheFraction", "0 0 0 * * SUN,TUE", at(2024, 3, 3, 23, 59, 59, 500000),
                true, at(2024, 3, 5), 0},
        Example{"MonthStepAfterCrossingDropsTheFraction", "0 0 0 * 4,6 ?", at(2024, 4, 30, 23, 59, 59, 500000),
                true, at(2024, 6, 1), 0},
        Example{"BeforeTheEpoch", "0 0 12 29 2 ?", at(1903, 1, 1, 0, 0, 0, 1), true, at(1904, 2, 29, 12), 0},
        Example{"WeekendRangeWrapsAround", "0 0 6 ? * SAT-SUN", at(2024, 3, 4, 7), true, at(2024, 3, 9, 6), 0}),
    [](const ::testing::TestParamInfo<Example>& case_info) { return std::string(case_info.param.name); });

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// No expected time is given: found is checked on the literal loop, and the engine is then held to
// the loop's flag and time.
struct EdgeCase {
  const char* name;
  const char* expression;
  std::int64_t from;
  bool found;
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& e) { return os << e.name; }

class SearchAtRangeEdge : public ::testing::TestWithParam<EdgeCase> {};

// The last representable instant is 294247-01-10 04:00:54.775807; a search
// whose next step would pass it finds nothing, like the loop that overflows.
TEST_P(SearchAtRangeEdge, AgreesWithLiteralLoop) {
  const EdgeCase& e = GetParam();
  const CronData data = CronData::create(e.expression);
  ASSERT_TRUE(data.is_valid()) << e.expression;
  const LocalTime from{Duration{e.from}};
  const auto [found, time] = CronSchedule(data).calculate_from(from);
  const auto literal = literal_search(data, from);
  EXPECT_EQ(e.found, literal.found);
  EXPECT_EQ(literal.found, found);
  if (found && literal.found) {
    EXPECT_EQ(literal.time.time_since_epoch().count(), time.time_since_epoch().count());
  }
  // A search that finds nothing hands back the instant it was given, unchanged.
  if (!found) {
    EXPECT_EQ(from, time);
  }
}

// Takes the time of day, 04:00:54.775807, off the last instant, which leaves midnight of the last
// day. The cases below add to it.
constexpr std::int64_t kLastDayMidnight = kMax - (4 * 3600 + 54) * 1'000'000LL - 775807;

// The cases sit on either side of the end. 04:00:54 is still in range, while 04:00:55 is past it
// by 0.224193 seconds and 04:01:00 by 5.224193. At the other end the first instant falls at
// 19:59:05.224192 of its day, so the midnight before it cannot be represented, and a search from
// there must not need it.
INSTANTIATE_TEST_SUITE_P(
    Edges, SearchAtRangeEdge,
    ::testing::Values(EdgeCase{"EverySecondAtTheLastInstant", "* * * * * ?", kMax, true},
                      EdgeCase{"NextMidnightDoesNotExist", "0 0 0 * * ?", kMax - 3'600'000'000LL, false},
                      EdgeCase{"FourOClockStillExists", "0 0 4 * * ?", kLastDayMidnight + 3'600'000'000LL, true},
                      EdgeCase{"FourOhOneDoesNot", "0 1 4 * * ?", kLastDayMidnight + 3'600'000'000LL, false},
                      EdgeCase{"LastWholeSecond", "54 0 4 * * ?", kLastDayMidnight, true},
                      EdgeCase{"OneSecondTooFar", "55 0 4 * * ?", kLastDayMidnight, false},
                      EdgeCase{"NextMonthDoesNotExist", "0 0 0 1 * ?", kMax - 5'000'000'000LL, false},
                      EdgeCase{"FirstInstantMatchesEverySecond", "* * * * * ?", kMin, true},
                      EdgeCase{"FromTheFirstInstantToNewYear", "0 0 0 1 1 ?", kMin, true},
                      EdgeCase{"FromTheFirstInstantToAWeekday", "0 30 8 ? * WED", kMin, true}),
    [](const ::testing::TestParamInfo<EdgeCase>& case_info) { return std::string(case_info.param.name); });

// Records that never match: the loop runs its 65,534 iterations and gives up.
TEST(SearchGivesUp, DefaultMadeRecordNeverMatches) {
  const CronData empty;
  const LocalTime from = at(2024, 6, 12, 9, 41, 15, 250000);
  // Comparing the pair checks both the flag and the returned start, fraction included.
  EXPECT_EQ(std::make_pair(false, from), CronSchedule(empty).calculate_from(from));
  const auto literal = literal_search(empty, from);
  EXPECT_FALSE(literal.found);
  // Pins the loop's limit exactly; a change to it would show here.
  EXPECT_EQ(65534, literal.iterations);
}

TEST(SearchGivesUp, InvalidRecordsWithImpossibleDatesNeverMatch) {
  // Here every set has values, but no month listed has the day asked for: February lacks a 30th,
  // and the five months of the last expression all lack a 31st.
  for (const char* text : {"0 0 0 30 2 ?", "0 0 0 31 4,6 ?", "0 0 0 31 2,4,6,9,11 ?"}) {
    const CronData data = CronData::create(text);
    // Such a record is already marked invalid when it is made, yet it can be handed to the search,
    // which has to end without a match.
    ASSERT_FALSE(data.is_valid()) << text;
    const LocalTime from = at(2024, 1, 1);
    EXPECT_EQ(std::make_pair(false, from), CronSchedule(data).calculate_from(from)) << text;
    EXPECT_FALSE(literal_search(data, from).found) << text;
  }
}

TEST(SearchSchedule, CopiesSearchLikeTheOriginal) {
  const CronSchedule original(CronData::create("0 15,45 9-17 * * MON-FRI"));
  const CronSchedule copy = original;
  // A Friday, five minutes after the last run of the day at 17:45. The hour range ends at 17 and
  // the weekend is left out, so the next run is Monday at 09:15.
  const LocalTime from = at(2024, 3, 8, 17, 50);
  const auto a = original.calculate_from(from);
  const auto b = copy.calculate_from(from);
  EXPECT_TRUE(a.first);
  EXPECT_EQ(at(2024, 3, 11, 9, 15).time_since_epoch().count(), a.second.time_since_epoch().count());
  // The whole pairs are compared, so the copy must give the same flag and the same time.
  EXPECT_EQ(a, b);
}

}  // namespace
