#include "SunEvents.h"

#include <cmath>

#include "SolarPosition.h"
#include "cronkit/civil.h"

namespace sun {

namespace {

using cronkit::SysTime;

constexpr cronkit::Duration kDay{cronkit::kMicrosPerDay};
constexpr cronkit::Duration kHour{cronkit::kMicrosPerHour};
// The hour angle grows by this much a day, less the sun's own motion.
constexpr double kHourAngleRate = 360.9856 - 0.9856;
// A crossing is found to within a twentieth of a second (in days).
constexpr double kClose = 0.05 / 86400.0;
constexpr int kMostSteps = 60;

double Wrap180(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  return r > 180.0 ? r - 360.0 : r;
}

// The culmination nearest `guess` with hour angle `target` (0 upper, 180
// lower), by Newton steps on the hour angle.
double Culmination(const SolarTrack& track, double longitude, double guess, double target) {
  double t = guess;
  for (int i = 0; i < 3; ++i) {
    double hour_angle = 0;
    double declination = 0;
    track.At(t, longitude, hour_angle, declination);
    t += Wrap180(target - hour_angle) / kHourAngleRate;
  }
  return t;
}

SysTime ToWholeSecond(double jd) {
  const SysTime t = FromJulianDay(jd);
  return cronkit::start_of_second(t + std::chrono::milliseconds{500});
}

std::int64_t OffsetMinutes(int minutes) { return static_cast<std::int64_t>(minutes); }

}  // namespace

double Horizon(Event event) {
  return event == Event::kDawn || event == Event::kDusk ? -6.0 : -0.8333;
}

bool IsRising(Event event) { return event == Event::kSunrise || event == Event::kDawn; }

namespace {

// The root of `above` between the culminations lo and hi, where it changes
// sign: false position with the Illinois step (Dowell and Jarratt, 1971),
// which needs a handful of altitudes where halving needs twenty.
template <typename F>
double Crossing(const F& above, double lo, double hi, double f_lo, double f_hi) {
  double c = lo;
  double previous = hi;
  int kept = 0;  // which end stayed put last: -1 low, +1 high
  for (int i = 0; i < kMostSteps && std::fabs(c - previous) > kClose; ++i) {
    previous = c;
    c = (lo * f_hi - hi * f_lo) / (f_hi - f_lo);
    const double f_c = above(c);
    if (f_c == 0) break;
    if ((f_c < 0) == (f_hi < 0)) {
      hi = c;
      f_hi = f_c;
      if (kept == -1) f_lo /= 2;
      kept = -1;
    } else {
      lo = c;
      f_lo = f_c;
      if (kept == 1) f_hi /= 2;
      kept = 1;
    }
  }
  return c;
}

// Calls `found` with each instant of `event` in [from, until), earliest
// first, until it returns false.
template <typename Found>
void ForEachEvent(Event event, const Place& place, SysTime from, SysTime until, const Found& found) {
  if (until <= from) return;
  const double a = JulianDay(from);
  const double b = JulianDay(until);
  const SolarTrack track(a - 1.0, b + 1.0);
  const double h0 = Horizon(event);
  const bool rising = IsRising(event);
  auto above = [&](double jd) { return track.Altitude(jd, place.latitude, place.longitude) - h0; };

  // The first culmination before the window, then each one after the other.
  double hour_angle = 0;
  double declination = 0;
  const double start = a - 0.6;
  track.At(start, place.longitude, hour_angle, declination);
  // Below 0 the sun climbs to its upper culmination (0), else it sinks to its
  // lower one (180).
  double target = hour_angle < 0 ? 0.0 : 180.0;
  double c0 = Culmination(track, place.longitude, start + Wrap180(target - hour_angle) / kHourAngleRate, target);
  double f0 = above(c0);
  while (c0 <= b) {
    const double next_target = target == 0.0 ? 180.0 : 0.0;
    const double c1 = Culmination(track, place.longitude, c0 + 0.5, next_target);
    const double f1 = above(c1);
    // From a lower culmination (target 180) the sun climbs.
    const bool climbing = target == 180.0;
    if (climbing == rising && ((f0 < 0) != (f1 < 0))) {
      const SysTime at = ToWholeSecond(Crossing(above, c0, c1, f0, f1));
      if (at >= until) return;
      if (at >= from && !found(at)) return;
    }
    c0 = c1;
    f0 = f1;
    target = next_target;
  }
}

}  // namespace

std::vector<SysTime> Events(Event event, const Place& place, SysTime from, SysTime until) {
  std::vector<SysTime> out;
  ForEachEvent(event, place, from, until, [&out](SysTime at) {
    out.push_back(at);
    return true;
  });
  return out;
}

std::int64_t LocalDay(SysTime t, const cronkit::ICronClock& zone) {
  const cronkit::LocalTime local = cronkit::to_local(t, zone.utc_offset(t));
  return cronkit::civil::floor_div(local.time_since_epoch().count(), cronkit::kMicrosPerDay);
}

std::optional<SysTime> NextRun(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone, SysTime from) {
  const cronkit::Duration offset = std::chrono::minutes{OffsetMinutes(spec.offset_minutes)};
  // Events from the one whose run could be `from`, a few days at a time: one
  // day holds the next run but on the days the task skips.
  constexpr int kChunkDays = 2;
  SysTime window = from - offset;
  for (int searched = 0; searched < kSearchDays; searched += kChunkDays) {
    const SysTime window_end = window + kChunkDays * kDay;
    std::optional<SysTime> found;
    ForEachEvent(spec.event, place, window, window_end, [&](SysTime event) {
      const SysTime run = event + offset;
      if (run < from) return true;
      const unsigned weekday = cronkit::civil::weekday_from_days(LocalDay(event, zone));
      if (!spec.days.contains_value(static_cast<int>(weekday))) return true;
      found = run;
      return false;
    });
    if (found) return found;
    window = window_end;
  }
  return std::nullopt;
}

std::vector<SysTime> Runs(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone, SysTime from,
                          std::size_t count) {
  std::vector<SysTime> runs;
  SysTime at = from;
  while (runs.size() < count) {
    const std::optional<SysTime> run = NextRun(spec, place, zone, at);
    if (!run) break;
    runs.push_back(*run);
    at = *run + std::chrono::seconds{1};
  }
  return runs;
}

namespace {

// Which of the local days first..last (inclusive) have the event.
std::vector<bool> DaysWithEvent(Event event, const Place& place, const cronkit::ICronClock& zone, std::int64_t first,
                                std::int64_t last) {
  std::vector<bool> has(static_cast<std::size_t>(last - first + 1), false);
  // Local days lie within a day and a few hours of the UTC day of the same
  // number, whatever the zone.
  const SysTime from = SysTime{first * kDay} - 30 * kHour;
  const SysTime until = SysTime{(last + 1) * kDay} + 30 * kHour;
  for (const SysTime e : Events(event, place, from, until)) {
    const std::int64_t day = LocalDay(e, zone);
    if (day >= first && day <= last) has[static_cast<std::size_t>(day - first)] = true;
  }
  return has;
}

}  // namespace

std::optional<SysTime> RunOfDay(const SunSpec& spec, const Place& place, const cronkit::ICronClock& zone,
                                std::int64_t day) {
  const SysTime from = SysTime{day * kDay} - 30 * kHour;
  const SysTime until = SysTime{(day + 1) * kDay} + 30 * kHour;
  for (const SysTime e : Events(spec.event, place, from, until)) {
    if (LocalDay(e, zone) == day) return e + std::chrono::minutes{OffsetMinutes(spec.offset_minutes)};
  }
  return std::nullopt;
}

namespace {

// The stretch of days without the event that holds `first`, a day without.
DaysWithout StretchFrom(Event event, const Place& place, const cronkit::ICronClock& zone, std::int64_t first) {
  constexpr int kChunk = 30;
  std::int64_t start = first;
  bool found = false;
  for (int back = 0; back < kSearchDays && !found; back += kChunk) {
    const std::int64_t hi = first - 1 - back;
    const std::vector<bool> days = DaysWithEvent(event, place, zone, hi - kChunk + 1, hi);
    for (std::size_t i = days.size(); i-- > 0;) {
      if (days[i]) {
        found = true;
        break;
      }
      start = hi - kChunk + 1 + static_cast<std::int64_t>(i);
    }
  }
  std::int64_t last = first;
  for (int ahead = 0; ahead < kSearchDays; ahead += kChunk) {
    const std::int64_t lo = first + 1 + ahead;
    const std::vector<bool> days = DaysWithEvent(event, place, zone, lo, lo + kChunk - 1);
    for (std::size_t i = 0; i < days.size(); ++i) {
      if (days[i]) return DaysWithout{start, last};
      last = lo + static_cast<std::int64_t>(i);
    }
  }
  return DaysWithout{start, last};
}

}  // namespace

std::optional<DaysWithout> FirstDaysWithout(Event event, const Place& place, const cronkit::ICronClock& zone,
                                            std::int64_t today, int within_days) {
  const std::vector<bool> coming = DaysWithEvent(event, place, zone, today, today + within_days);
  // Near the edge of midnight sun an event close to midnight leaves a lone
  // day out before the long stretch: the longest one is the one to name.
  std::optional<DaysWithout> longest;
  for (std::size_t i = 0; i < coming.size(); ++i) {
    if (coming[i] || (i > 0 && !coming[i - 1])) continue;
    const std::int64_t day = today + static_cast<std::int64_t>(i);
    if (longest && day <= longest->last) continue;
    const DaysWithout stretch = StretchFrom(event, place, zone, day);
    if (!longest || stretch.last - stretch.first > longest->last - longest->first) longest = stretch;
  }
  return longest;
}

}  // namespace sun
