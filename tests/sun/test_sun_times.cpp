// The sun's times as the sun tasks use them, against a second method (NOAA's
// calculator, NoaaSun.h) for a table of places from the equator past both
// polar circles, every day of 2026: within 60 s up to 60 degrees of latitude
// and within 5 min beyond. The sun's position itself against the worked
// example of Meeus' Astronomical Algorithms; polar night and midnight sun as
// stretches of days without the event.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "Instants.h"
#include "ManualClocks.h"
#include "NoaaSun.h"
#include "SolarPosition.h"
#include "SunEvents.h"
#include "cronkit/civil.h"
#include "cronkit/clock.h"

namespace {

using cronkit::SysTime;
using sun::Event;
using sun::Place;

struct PlaceCase {
  const char* name;
  Place place;
};

std::ostream& operator<<(std::ostream& out, const PlaceCase& c) { return out << c.name; }

const Event kAllEvents[] = {Event::kSunrise, Event::kSunset, Event::kDawn, Event::kDusk};

const char* Name(Event e) {
  switch (e) {
    case Event::kSunrise:
      return "sunrise";
    case Event::kSunset:
      return "sunset";
    case Event::kDawn:
      return "dawn";
    case Event::kDusk:
      return "dusk";
  }
  return "?";
}

SysTime Utc(int y, unsigned m, unsigned d, unsigned h = 0, unsigned min = 0) { return cronkit_test::UtcAt(y, m, d, h, min); }

TEST(SolarPosition, MatchesTheWorkedExampleOfMeeus) {
  // Astronomical Algorithms, 2nd ed., example 25.b (VSOP87): 1992 October
  // 13.0 TD, apparent right ascension 13h13m30.749s, declination
  // -7°47'01.74". Left in libnova's J2000 frame it would be 0.1 degree off.
  double equinoxes = 0;
  const sun::SolarSample s = sun::ApparentSun(2448908.5, &equinoxes);
  EXPECT_NEAR(s.right_ascension + equinoxes, (13 + 13 / 60.0 + 30.749 / 3600.0) * 15.0, 0.01);
  EXPECT_NEAR(s.declination, -(7 + 47 / 60.0 + 1.74 / 3600.0), 0.01);
}

class SunTimesTest : public ::testing::TestWithParam<PlaceCase> {};

// Both ways: every event we find has NOAA's within the bound, and every one
// NOAA finds has ours. NOAA's own error grows past 72 degrees, where the test
// allows its 5 minutes to it as well.
TEST_P(SunTimesTest, AgreeWithASecondMethodEveryDayOf2026) {
  const PlaceCase& c = GetParam();
  const double bound = std::fabs(c.place.latitude) <= 60.0 ? 60.0 : 300.0;
  const SysTime from = Utc(2026, 1, 1);
  const SysTime until = Utc(2027, 1, 1);
  for (const Event event : kAllEvents) {
    SCOPED_TRACE(Name(event));
    const std::vector<SysTime> ours = sun::Events(event, c.place, from, until);
    std::vector<double> noaa_events;
    for (SysTime day = from; day < until; day += std::chrono::hours{24}) {
      const double day_jd = sun::JulianDay(day);
      // NOAA's event of this UT day near each quarter: the iteration keeps
      // to the one nearest its start.
      for (double quarter = 0.125; quarter < 1.0; quarter += 0.25) {
        const std::optional<double> e = noaa::Event(day_jd, day_jd + quarter, c.place.latitude, c.place.longitude,
                                                    sun::Horizon(event), sun::IsRising(event));
        if (!e || *e < day_jd || *e >= day_jd + 1) continue;
        bool known = false;
        for (const double seen : noaa_events) known = known || std::fabs(seen - *e) * 86400 < 600;
        if (!known) noaa_events.push_back(*e);
      }
    }
    std::size_t within = 0;
    for (const SysTime e : ours) {
      const double jd = sun::JulianDay(e);
      double nearest = 1e9;
      for (const double n : noaa_events) nearest = std::min(nearest, std::fabs(n - jd) * 86400);
      // Where the sun only grazes the horizon, one method may find an event
      // of a few minutes that the other does not: the day is at the limit.
      if (nearest > bound && noaa::Grazing(jd, c.place.latitude, sun::Horizon(event))) continue;
      EXPECT_LE(nearest, bound) << "our " << Name(event) << " at JD " << jd << " has no match";
      if (nearest <= bound) ++within;
    }
    for (const double n : noaa_events) {
      double nearest = 1e9;
      for (const SysTime e : ours) nearest = std::min(nearest, std::fabs(sun::JulianDay(e) - n) * 86400);
      if (nearest > bound && noaa::Grazing(n, c.place.latitude, sun::Horizon(event))) continue;
      EXPECT_LE(nearest, bound) << "NOAA's " << Name(event) << " at JD " << n << " is missing";
    }
    // No place of the table goes a whole year without the event.
    EXPECT_GT(within, 100u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SunTimesTest,
    ::testing::Values(PlaceCase{"Quito", {-0.22, -78.51}}, PlaceCase{"Singapore", {1.35, 103.82}},
                      PlaceCase{"Honolulu", {21.31, -157.86}}, PlaceCase{"Berlin", {52.52, 13.40}},
                      PlaceCase{"Sydney", {-33.87, 151.21}}, PlaceCase{"Buenos Aires", {-34.60, -58.38}},
                      PlaceCase{"Helsinki", {60.17, 24.94}}, PlaceCase{"Ushuaia", {-54.80, -68.30}},
                      PlaceCase{"Anchorage", {61.22, -149.90}}, PlaceCase{"Reykjavik", {64.15, -21.94}},
                      PlaceCase{"Tromso", {69.65, 18.96}}, PlaceCase{"Longyearbyen", {78.22, 15.65}},
                      PlaceCase{"McMurdo", {-77.85, 166.67}}),
    [](const ::testing::TestParamInfo<PlaceCase>& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// Days around the solstices and equinoxes: the length of the day says which.
struct DayLengthCase {
  const char* what;
  Place place;
  int year;
  unsigned month;
  unsigned day;
  double least_hours;
  double most_hours;
};

std::ostream& operator<<(std::ostream& out, const DayLengthCase& c) { return out << c.what; }

class DayLengthTest : public ::testing::TestWithParam<DayLengthCase> {};

TEST_P(DayLengthTest, FromSunriseToSunset) {
  const DayLengthCase& c = GetParam();
  const SysTime day = Utc(c.year, c.month, c.day);
  // The sunrise of that UT day, and the sunset after it.
  const std::vector<SysTime> rises = sun::Events(Event::kSunrise, c.place, day - std::chrono::hours{12},
                                                 day + std::chrono::hours{24});
  ASSERT_FALSE(rises.empty());
  const std::vector<SysTime> sets = sun::Events(Event::kSunset, c.place, rises.back(), rises.back() + std::chrono::hours{24});
  ASSERT_FALSE(sets.empty());
  const double hours = std::chrono::duration<double, std::ratio<3600>>(sets.front() - rises.back()).count();
  EXPECT_GE(hours, c.least_hours);
  EXPECT_LE(hours, c.most_hours);
}

INSTANTIATE_TEST_SUITE_P(
    SolsticesAndEquinoxes, DayLengthTest,
    ::testing::Values(
        // At the equator every day is a little over 12 hours (refraction and
        // the sun's disc).
        DayLengthCase{"equator in June", {0, 0}, 2026, 6, 21, 12.05, 12.15},
        DayLengthCase{"equator at the March equinox", {0, 0}, 2026, 3, 20, 12.05, 12.15},
        DayLengthCase{"Berlin at midsummer", {52.52, 13.40}, 2026, 6, 21, 16.7, 16.9},
        DayLengthCase{"Berlin at midwinter", {52.52, 13.40}, 2026, 12, 21, 7.55, 7.75},
        DayLengthCase{"Berlin at the September equinox", {52.52, 13.40}, 2026, 9, 23, 12.1, 12.3},
        DayLengthCase{"Sydney at midwinter", {-33.87, 151.21}, 2026, 6, 21, 9.8, 10.0},
        DayLengthCase{"Sydney at midsummer", {-33.87, 151.21}, 2026, 12, 21, 14.3, 14.5}),
    [](const ::testing::TestParamInfo<DayLengthCase>& param) { return "case" + std::to_string(param.index); });

// Polar night and midnight sun: no event on the days between, events on the
// days around them, and the stretch the sentence names.
struct PolarCase {
  const char* what;
  Place place;
  Event event;
  int year;
  unsigned month;
  unsigned day;  // a day inside the stretch
};

std::ostream& operator<<(std::ostream& out, const PolarCase& c) { return out << c.what; }

class PolarTest : public ::testing::TestWithParam<PolarCase> {};

TEST_P(PolarTest, DaysWithoutTheEventMatchTheSecondMethod) {
  const PolarCase& c = GetParam();
  // Days in UTC, so that a day of the stretch is a UT day of NOAA's.
  const cronkit_test::ManualClocks utc(std::chrono::seconds{0});
  const cronkit::LocalClock zone(utc);
  const std::int64_t inside = cronkit::civil::days_from_date(c.year, c.month, c.day);
  const std::optional<sun::DaysWithout> gap = sun::FirstDaysWithout(c.event, c.place, zone, inside, 28);
  ASSERT_TRUE(gap.has_value());
  EXPECT_LE(gap->first, inside);
  EXPECT_GE(gap->last, inside);
  auto noaa_has = [&](std::int64_t day) {
    const double day_jd = 2440587.5 + static_cast<double>(day);
    for (double quarter = 0.125; quarter < 1.0; quarter += 0.25) {
      const std::optional<double> e = noaa::Event(day_jd, day_jd + quarter, c.place.latitude, c.place.longitude,
                                                  sun::Horizon(c.event), sun::IsRising(c.event));
      if (e && *e >= day_jd && *e < day_jd + 1) return true;
    }
    return false;
  };
  // The second method agrees on every day of the stretch but its first and
  // last, where the sun only grazes the horizon; around them the event comes
  // back within a few days (near the edge a grazing event that falls close
  // to midnight may leave a single day out).
  for (std::int64_t d = gap->first + 1; d < gap->last; ++d) EXPECT_FALSE(noaa_has(d)) << "day " << d;
  EXPECT_TRUE(noaa_has(gap->first - 1) || noaa_has(gap->first - 2) || noaa_has(gap->first - 3));
  EXPECT_TRUE(noaa_has(gap->last + 1) || noaa_has(gap->last + 2) || noaa_has(gap->last + 3));
  // And our own events on the days right outside.
  const sun::SunSpec every_day{c.event, 0, {}};
  sun::SunSpec spec = every_day;
  for (int d = 0; d < 7; ++d) spec.days.insert(static_cast<cronkit::DayOfWeek>(d));
  EXPECT_TRUE(sun::RunOfDay(spec, c.place, zone, gap->first - 1).has_value());
  EXPECT_TRUE(sun::RunOfDay(spec, c.place, zone, gap->last + 1).has_value());
  EXPECT_FALSE(sun::RunOfDay(spec, c.place, zone, inside).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    PolarDays, PolarTest,
    ::testing::Values(PolarCase{"Tromso midnight sun", {69.65, 18.96}, Event::kSunset, 2026, 6, 21},
                      PolarCase{"Tromso polar night", {69.65, 18.96}, Event::kSunrise, 2026, 12, 21},
                      PolarCase{"Longyearbyen white nights without dusk", {78.22, 15.65}, Event::kDusk, 2026, 6, 1},
                      PolarCase{"McMurdo polar night", {-77.85, 166.67}, Event::kSunrise, 2026, 6, 21}),
    [](const ::testing::TestParamInfo<PolarCase>& param) { return "case" + std::to_string(param.index); });

TEST(SunEvents, NoStretchWhereEveryDayHasTheEvent) {
  const cronkit_test::ManualClocks utc(std::chrono::seconds{0});
  const cronkit::LocalClock zone(utc);
  EXPECT_FALSE(sun::FirstDaysWithout(Event::kSunset, {52.52, 13.40}, zone,
                                     cronkit::civil::days_from_date(2026, 6, 1), 28)
                   .has_value());
}

}  // namespace
