// Sunrise, sunset, dawn and dusk at a place, and the runs of a sun task: the
// instants at which the sun's altitude crosses the event's horizon, found on
// the sun's positions of SolarPosition.h. Pure functions on values; any
// thread.
//
// Between a lower and the next upper culmination the sun only climbs, and
// between an upper and the next lower one it only sinks; so each half day
// holds at most one rise and one set, where the altitude crosses the
// horizon (after Meeus, Astronomical Algorithms, 2nd ed., ch. 15, which takes
// the same horizons). A half day whose ends lie on the same side of the horizon
// holds none: polar night and midnight sun give no event, and a day at their
// edges gives the events it really has.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cronkit/clock.h"
#include "cronkit/field_set.h"
#include "cronkit/cron_data.h"
#include "cronkit/time.h"

namespace sun {

enum class Event { kSunrise, kSunset, kDawn, kDusk };

// Degrees, north and east positive.
struct Place {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// The altitude of the sun's centre at the event: the upper limb on the
// horizon with standard refraction (-0.8333 degree) for sunrise and sunset,
// civil twilight (-6 degrees) for dawn and dusk.
double Horizon(Event event);
bool IsRising(Event event);

// The instants of `event` at `place` in [from, until), earliest first, each
// rounded to the nearest whole second.
std::vector<cronkit::SysTime> Events(Event event, const Place& place, cronkit::SysTime from, cronkit::SysTime until);

// What a sun task runs at: an event, an offset from it and the local days of
// the event on which it runs.
struct SunSpec {
  Event event = Event::kSunset;
  int offset_minutes = 0;  // [-360, 360]
  cronkit::FieldSet<cronkit::DayOfWeek> days;  // 0 = Sunday ... 6 = Saturday
  friend bool operator==(const SunSpec&, const SunSpec&) = default;
};

// How far ahead a search looks for a run: more than the longest polar night.
inline constexpr int kSearchDays = 370;

// The first run at or after the real instant `from`: an event whose day in
// the zone's local time is one of the days, plus the offset. None when no run
// lies within kSearchDays.
std::optional<cronkit::SysTime> NextRun(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone,
                                        cronkit::SysTime from);

// Up to `count` runs, the first at or after `from`, each later one after the
// one before.
std::vector<cronkit::SysTime> Runs(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone,
                                   cronkit::SysTime from, std::size_t count);

// The local day number (civil.h: day 0 is 1970-01-01) of a real instant.
std::int64_t LocalDay(cronkit::SysTime t, const cronkit::ICronClock& zone);

// The run of the local day `day` (the event of that day plus the offset);
// none when that day has no event.
std::optional<cronkit::SysTime> RunOfDay(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone,
                                         std::int64_t day);

// A stretch of local days, first to last inclusive, that have no event.
struct DaysWithout {
  std::int64_t first;
  std::int64_t last;
};

// The longest stretch of days without the event that holds a day from
// `today` to `today + within_days` (the first of the longest); none when
// every one of those days has one.
std::optional<DaysWithout> FirstDaysWithout(Event event, const Place& place, const cronkit::ICronClock& zone,
                                            std::int64_t today, int within_days);

}  // namespace sun
