// The engine's three frames of time, each its own type, so that a reading of
// one frame passed where another is meant does not compile:
// - SysTime: a real instant, UTC, as the system clock counts it (no UTC
//   offset): when a run really happens, the task file's next run.
// - LocalTime: a local wall-clock reading, system time plus the local UTC
//   offset (daylight saving included): what CronSchedule, Task and Cron
//   match and plan in, and what civil.h splits into calendar fields.
// - SteadyTime: the steady clock, never set and standing still while the
//   machine sleeps; only differences of it mean anything.
// Each is a signed 64-bit count of microseconds (about +/-292,000 years):
// SysTime and LocalTime from 1970-01-01 00:00:00 of their own frame,
// SteadyTime from wherever the steady clock starts. The real and the
// wall-clock frame become one another only through the named conversions
// below, which take the UTC offset to apply.
//
// They are C++20's std::chrono::sys_time and local_time: the standard library
// the project builds with has them, so they add no dependency. Howard
// Hinnant's date library (Debian's libhowardhinnant-date-dev) would add one
// for types the standard already has; the zone stays the C library's (see
// clocks.h), read as an offset at a real instant.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace cronkit {

using Duration = std::chrono::microseconds;
using SysTime = std::chrono::sys_time<Duration>;
using LocalTime = std::chrono::local_time<Duration>;
using SteadyTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;

static_assert(sizeof(Duration::rep) == 8, "time points are 64-bit microsecond counts");
static_assert(std::is_signed_v<Duration::rep>, "time points before 1970 are negative");

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;
inline constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
inline constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
inline constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;

// A time point of any of the three frames.
template <typename Clock>
using TimeIn = std::chrono::time_point<Clock, Duration>;

// a - b, clamped to the 64-bit range instead of overflowing.
template <typename Clock>
constexpr Duration saturating_difference(TimeIn<Clock> a, TimeIn<Clock> b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a.time_since_epoch().count(), b.time_since_epoch().count(), &out)) {
    out = a > b ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return Duration{out};
}

// The start of the whole second that holds t (floor, also before 1970); at
// most t. The earliest time point lies 224192 microseconds into a second
// whose start is out of range: within that second the result is the earliest
// time point itself.
template <typename Clock>
constexpr TimeIn<Clock> start_of_second(TimeIn<Clock> t) {
  const std::int64_t count = t.time_since_epoch().count();
  std::int64_t rest = count % kMicrosPerSecond;  // (-1 s, 1 s), sign of count
  if (rest < 0) rest += kMicrosPerSecond;        // [0, 1 s)
  std::int64_t start = 0;
  if (__builtin_sub_overflow(count, rest, &start)) return TimeIn<Clock>::min();
  return TimeIn<Clock>{Duration{start}};
}

// t + d into `out`; false (and `out` unchanged) when the sum leaves the range.
template <typename Clock>
constexpr bool checked_add(TimeIn<Clock> t, Duration d, TimeIn<Clock>& out) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(t.time_since_epoch().count(), d.count(), &sum)) return false;
  out = TimeIn<Clock>{Duration{sum}};
  return true;
}

// The conversions between the real and the wall-clock frame. `offset` is the
// local UTC offset in force (east of Greenwich positive): the wall clock shows
// the real instant t as t + offset. The plain forms need the result inside
// the range, which holds for every time more than `offset` from its ends; the
// checked forms return false (and leave `out` unchanged) where it leaves it.

// The wall clock's reading of the real instant t.
constexpr LocalTime to_local(SysTime t, std::chrono::seconds offset) {
  return LocalTime{t.time_since_epoch() + std::chrono::duration_cast<Duration>(offset)};
}

// The real instant at which the wall clock reads t.
constexpr SysTime to_sys(LocalTime t, std::chrono::seconds offset) {
  return SysTime{t.time_since_epoch() - std::chrono::duration_cast<Duration>(offset)};
}

constexpr bool checked_to_local(SysTime t, std::chrono::seconds offset, LocalTime& out) {
  std::int64_t micros = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(offset.count(), kMicrosPerSecond, &micros) ||
      __builtin_add_overflow(t.time_since_epoch().count(), micros, &sum))
    return false;
  out = LocalTime{Duration{sum}};
  return true;
}

constexpr bool checked_to_sys(LocalTime t, std::chrono::seconds offset, SysTime& out) {
  std::int64_t micros = 0;
  std::int64_t difference = 0;
  if (__builtin_mul_overflow(offset.count(), kMicrosPerSecond, &micros) ||
      __builtin_sub_overflow(t.time_since_epoch().count(), micros, &difference))
    return false;
  out = SysTime{Duration{difference}};
  return true;
}

}  // namespace cronkit
