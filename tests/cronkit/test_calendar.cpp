// The civil calendar against a model that knows only month lengths and the
// leap rule and walks one day at a time, plus the split of time points.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "cronkit/civil.h"
#include "reference/literal_search.h"

namespace {

using cronkit::Duration;
using cronkit::LocalTime;
namespace civil = cronkit::civil;

// Holds for negative years too: C++ gives a remainder of 0 for exact multiples whatever the sign,
// and the rule only compares remainders with 0. So -400 is leap and -100 is not.
bool model_leap(std::int64_t y) { return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0); }

int model_month_length(std::int64_t y, int m) {
  if (m == 2) return model_leap(y) ? 29 : 28;
  return (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
}

// A date that steps one day at a time, forward or backward.
struct ModelDay {
  std::int64_t year;
  int month;
  int day;
  int weekday;  // 0 = Sunday

  void forward() {
    // The weekday turns with every step, independent of the date carry below: Saturday, 6, becomes
    // (6 + 1) % 7 = 0, Sunday.
    weekday = (weekday + 1) % 7;
    if (++day > model_month_length(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  void backward() {
    // Adding 6 steps back one weekday without going below zero, where % would give a negative
    // result: Sunday, 0, becomes 6 % 7 = 6, Saturday.
    weekday = (weekday + 6) % 7;
    if (--day < 1) {
      if (--month < 1) {
        month = 12;
        --year;
      }
      // Must come after the month and year have moved, because the new day is the length of the
      // month just entered. From 2024-03-01 the month becomes 2 and the day 29; from 2023-03-01
      // the day is 28.
      day = model_month_length(year, month);
    }
  }
};

// Compares one day in both directions; returns false (after one failure
// message) so a walk can stop at the first disagreement.
bool agrees(std::int64_t z, const ModelDay& m, bool check_weekday) {
  // The day number goes to a date here and the model's date goes back to a day number below, so an
  // error in one conversion cannot be hidden by the same error in the other.
  const civil::Date d = civil::date_from_days(z);
  const civil::Date expected{m.year, static_cast<unsigned>(m.month), static_cast<unsigned>(m.day)};
  if (!(expected == d)) {
    ADD_FAILURE() << "day " << z << ": expected " << m.year << "-" << m.month << "-" << m.day << ", got "
                  << d.year << "-" << d.month << "-" << d.day;
    return false;
  }
  const std::int64_t back = civil::days_from_date(m.year, static_cast<unsigned>(m.month), static_cast<unsigned>(m.day));
  if (back != z) {
    ADD_FAILURE() << m.year << "-" << m.month << "-" << m.day << ": expected day " << z << ", got " << back;
    return false;
  }
  if (check_weekday && civil::weekday_from_days(z) != static_cast<unsigned>(m.weekday)) {
    ADD_FAILURE() << "day " << z << ": expected weekday " << m.weekday << ", got " << civil::weekday_from_days(z);
    return false;
  }
  // The month length is compared on every step, although it changes only with the month, so a walk
  // also covers February in each year it crosses.
  if (civil::days_in_month(m.year, static_cast<unsigned>(m.month)) !=
      static_cast<unsigned>(model_month_length(m.year, m.month))) {
    ADD_FAILURE() << "length of " << m.year << "-" << m.month;
    return false;
  }
  return true;
}

TEST(CivilCalendar, EveryDayFromYearMinus20000To20000MatchesSteppingModel) {
  // Day 0 is Thursday 1970-01-01; walk outwards from it in both directions.
  ModelDay up{1970, 1, 1, 4};
  // Both counters move in the same loop step, so z stays the model's own day number. The walk ends
  // when the model enters year 20001, and day 0 is compared in both walks.
  for (std::int64_t z = 0; up.year <= 20000; ++z, up.forward()) {
    if (!agrees(z, up, true)) return;
  }
  ModelDay down{1970, 1, 1, 4};
  for (std::int64_t z = 0; down.year >= -20000; --z, down.backward()) {
    if (!agrees(z, down, true)) return;
  }
}

// Far from day 0 the model starts from a day number found by adding up whole
// years (or whole 400-year cycles of 146097 days for the outermost range).
std::int64_t model_day_of_new_year(std::int64_t year) {
  std::int64_t z = 0;
  // At most one of the two loops runs. For 1972 the first adds 365 + 365 = 730; for 1969 the
  // second subtracts 365, which puts 1969-01-01 at day -365; for 1970 neither runs and the result
  // is 0.
  for (std::int64_t y = 1970; y < year; ++y) z += model_leap(y) ? 366 : 365;
  for (std::int64_t y = year; y < 1970; ++y) z -= model_leap(y) ? 366 : 365;
  return z;
}

class CivilCalendarFar : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(CivilCalendarFar, FourYearsFromNewYearMatchSteppingModel) {
  const std::int64_t year = GetParam();
  std::int64_t z = 0;
  // Adding up two billion years one by one would take too long, so these years are reached in
  // whole cycles. Both the year and 2000 are multiples of 400, so the division is exact:
  // 2000000000 lies (2000000000 - 2000) / 400 = 4999995 cycles after 2000. The year 100000 is also
  // a multiple of 400 but is near enough to be summed.
  if (year % 400 == 0 && (year > 1000000 || year < -1000000)) {
    z = civil::days_from_date(2000, 1, 1) + (year - 2000) / 400 * 146097;
    // The start of the cycle count comes from the function under test, so it is pinned to a fixed
    // number: 30 years of 365 days plus 7 leap days from 1970 to 1999 make 10957.
    ASSERT_EQ(10957, civil::days_from_date(2000, 1, 1));
  } else {
    z = model_day_of_new_year(year);
  }
  // The weekday is taken from the independent reference calendar and then stepped.
  ModelDay m{year, 1, 1, cronkit::reference::literal_date(z).weekday};
  // Four years hold at most 1461 days, so 1464 steps pass through four whole years and a few days
  // into the fifth.
  for (int i = 0; i < 4 * 366; ++i, ++z, m.forward()) {
    if (!agrees(z, m, true)) return;
  }
}

// The earliest and latest 64-bit microsecond time points fall in the years -290308 and 294247. The
// walks from -290309 and 294246 start a year before each and pass over it.
INSTANTIATE_TEST_SUITE_P(YearsAtTheEdges, CivilCalendarFar,
                         ::testing::Values(std::int64_t{-290309}, std::int64_t{-100000}, std::int64_t{100000},
                                           std::int64_t{294246}, std::int64_t{-2000000000},
                                           std::int64_t{2000000000}));

TEST(CivilCalendar, EdgesOfSupportedDayNumbersRoundTrip) {
  for (std::int64_t z : {civil::kMinDayNumber, civil::kMinDayNumber + 1, civil::kMaxDayNumber - 1,
                         civil::kMaxDayNumber}) {
    const civil::Date d = civil::date_from_days(z);
    EXPECT_EQ(z, civil::days_from_date(d.year, d.month, d.day)) << z;
    EXPECT_LE(d.day, civil::days_in_month(d.year, d.month)) << z;
  }
  // Consecutive days across the edges keep counting by one.
  const civil::Date a = civil::date_from_days(civil::kMaxDayNumber - 1);
  const civil::Date b = civil::date_from_days(civil::kMaxDayNumber);
  // The last supported day need not be in the same month as the one before it, so a restart at day
  // 1 is accepted as well as a plain step.
  EXPECT_TRUE((b.day == a.day + 1) || (b.day == 1)) << a.day << " then " << b.day;
}

struct KnownDay {
  std::int64_t year;
  unsigned month, day;
  std::int64_t day_number;
  unsigned weekday;
};

class CivilCalendarKnown : public ::testing::TestWithParam<KnownDay> {};

TEST_P(CivilCalendarKnown, DayNumberAndWeekday) {
  const KnownDay k = GetParam();
  EXPECT_EQ(k.day_number, civil::days_from_date(k.year, k.month, k.day));
  const civil::Date expected{k.year, k.month, k.day};
  EXPECT_EQ(expected, civil::date_from_days(k.day_number));
  EXPECT_EQ(k.weekday, civil::weekday_from_days(k.day_number));
}

// The day numbers are written out, not computed, so they check the conversions without any model.
// They sit around the places where a calendar goes wrong: the step from day 0 to -1, 29 February
// of year 0 with the day after it, and 1 March 2100, which follows 28 February because 2100 is not
// leap.
INSTANTIATE_TEST_SUITE_P(
    Dates, CivilCalendarKnown,
    ::testing::Values(KnownDay{1970, 1, 1, 0, 4}, KnownDay{1969, 12, 31, -1, 3}, KnownDay{2000, 1, 1, 10957, 6},
                      KnownDay{2024, 2, 29, 19782, 4}, KnownDay{2100, 3, 1, 47541, 1},
                      KnownDay{1900, 2, 28, -25509, 3}, KnownDay{1600, 1, 1, -135140, 6},
                      KnownDay{1, 1, 1, -719162, 1}, KnownDay{0, 3, 1, -719468, 3},
                      KnownDay{0, 2, 29, -719469, 2}, KnownDay{9999, 12, 31, 2932896, 5}));

TEST(CivilCalendar, LeapYearRule) {
  struct Case {
    std::int64_t year;
    bool leap;
  };
  for (const Case c : {Case{2024, true}, Case{2023, false}, Case{2100, false}, Case{2000, true}, Case{1900, false},
                       Case{1600, true}, Case{0, true}, Case{-4, true}, Case{-100, false}, Case{-400, true},
                       Case{-1, false}}) {
    EXPECT_EQ(c.leap, civil::is_leap(c.year)) << c.year;
  }
}

struct SplitCase {
  std::int64_t count;
  std::int64_t year;
  unsigned month, day, hour, minute, second;
  std::int64_t micros;
};

class CivilSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CivilSplit, FieldsAndJoinBack) {
  const SplitCase c = GetParam();
  const civil::CivilTime s = civil::split(LocalTime{Duration{c.count}});
  const civil::Date expected{c.year, c.month, c.day};
  EXPECT_EQ(expected, s.date);
  EXPECT_EQ(c.hour, s.hour);
  EXPECT_EQ(c.minute, s.minute);
  EXPECT_EQ(c.second, s.second);
  EXPECT_EQ(c.micros, s.micros);
  LocalTime back{};
  // join takes the day number and the time within the day, not the calendar fields, so this checks
  // those two values of the split. The assertion stops the test before an unset result is
  // compared.
  ASSERT_TRUE(civil::join(s.day_number, s.time_of_day, back));
  EXPECT_EQ(c.count, back.time_since_epoch().count());
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Times before 1970 floor towards the past, with the time of day never negative: -1 is the last
// microsecond of 1969-12-31, and -86400000001 is one microsecond before that day began. At the
// lower end the microseconds are 1000000 - 775808 = 224192.
INSTANTIATE_TEST_SUITE_P(
    TimePoints, CivilSplit,
    ::testing::Values(SplitCase{0, 1970, 1, 1, 0, 0, 0, 0}, SplitCase{-1, 1969, 12, 31, 23, 59, 59, 999999},
                      SplitCase{1709373600400000, 2024, 3, 2, 10, 0, 0, 400000},
                      SplitCase{-86400000000, 1969, 12, 31, 0, 0, 0, 0},
                      SplitCase{-86400000001, 1969, 12, 30, 23, 59, 59, 999999},
                      SplitCase{kMax, 294247, 1, 10, 4, 0, 54, 775807},
                      SplitCase{kMin, -290308, 12, 21, 19, 59, 5, 224192}));

TEST(CivilSplit, JoinRefusesTimesOutsideTheRange) {
  // A marker value that the four refused joins must leave alone; it is compared after them and
  // before the first join that succeeds. Each refused pair is just outside the range, by the time
  // of day on the outermost day or by the day itself.
  LocalTime out{Duration{123}};
  EXPECT_FALSE(civil::join(civil::kLastTimeDay, civil::kLastTimeDayEnd + 1, out));
  EXPECT_FALSE(civil::join(civil::kLastTimeDay + 1, 0, out));
  EXPECT_FALSE(civil::join(civil::kFirstTimeDay, civil::kFirstTimeDayStart - 1, out));
  EXPECT_FALSE(civil::join(civil::kFirstTimeDay - 1, cronkit::kMicrosPerDay - 1, out));
  EXPECT_EQ(123, out.time_since_epoch().count());
  ASSERT_TRUE(civil::join(civil::kLastTimeDay, civil::kLastTimeDayEnd, out));
  EXPECT_EQ(kMax, out.time_since_epoch().count());
  ASSERT_TRUE(civil::join(civil::kFirstTimeDay, civil::kFirstTimeDayStart, out));
  EXPECT_EQ(kMin, out.time_since_epoch().count());
}

struct SecondCase {
  std::int64_t count;
  std::int64_t start;
};

std::ostream& operator<<(std::ostream& os, const SecondCase& c) { return os << c.count; }

class StartOfSecond : public ::testing::TestWithParam<SecondCase> {};

// Floors to the second on both sides of 1970 and at both ends of the range,
// where the earliest second starts before the earliest time point.
TEST_P(StartOfSecond, FloorsWithinTheRange) {
  const LocalTime t{Duration{GetParam().count}};
  const LocalTime start = cronkit::start_of_second(t);
  EXPECT_EQ(GetParam().start, start.time_since_epoch().count());
  EXPECT_LE(start, t);
}

// Division that rounds towards zero would put -1 in second 0; its second starts at -1000000. The
// second holding the earliest time point starts below the 64-bit range, so the result stops at
// kMin up to kMin + 775807. One microsecond later, kMin + 775808 is a whole second and is its own
// start.
INSTANTIATE_TEST_SUITE_P(
    TimePoints, StartOfSecond,
    ::testing::Values(SecondCase{0, 0}, SecondCase{999'999, 0}, SecondCase{1'000'000, 1'000'000},
                      SecondCase{-1, -1'000'000}, SecondCase{-1'000'000, -1'000'000},
                      SecondCase{-1'000'001, -2'000'000}, SecondCase{kMax, kMax - 775'807},
                      SecondCase{kMin, kMin}, SecondCase{kMin + 775'807, kMin},
                      SecondCase{kMin + 775'808, kMin + 775'808}));

// The differential search test trusts the reference loop's own calendar; it
// must agree with this one on every day it is used for.
TEST(ReferenceCalendar, AgreesWithEngineFromYear1500To2500) {
  const std::int64_t first = civil::days_from_date(1500, 1, 1);
  const std::int64_t last = civil::days_from_date(2500, 12, 31);
  // Both end days are included. The inverse, literal_day_number, is checked in the same pass, and
  // FAIL leaves the test at the first disagreement instead of reporting each later day.
  for (std::int64_t z = first; z <= last; ++z) {
    const civil::Date d = civil::date_from_days(z);
    const cronkit::reference::LiteralDate r = cronkit::reference::literal_date(z);
    if (r.year != d.year || r.month != static_cast<int>(d.month) || r.day != static_cast<int>(d.day) ||
        r.weekday != static_cast<int>(civil::weekday_from_days(z)) ||
        cronkit::reference::literal_day_number(r.year, r.month, r.day) != z) {
      FAIL() << "day " << z << ": reference " << r.year << "-" << r.month << "-" << r.day << " weekday "
             << r.weekday;
    }
  }
}

}  // namespace
