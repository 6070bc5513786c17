// The engine's one notion of time: signed 64-bit microsecond counts since
// 1970-01-01 00:00:00, read as local wall-clock time (system time plus the
// local UTC offset) and split into calendar fields as if it were UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace cronkit {

using Duration = std::chrono::microseconds;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

static_assert(sizeof(Duration::rep) == 8, "time points are 64-bit microsecond counts");
static_assert(std::is_signed_v<Duration::rep>, "time points before 1970 are negative");

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;
inline constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
inline constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
inline constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;

// a - b, clamped to the 64-bit range instead of overflowing.
constexpr Duration saturating_difference(TimePoint a, TimePoint b) {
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
constexpr TimePoint start_of_second(TimePoint t) {
  const std::int64_t count = t.time_since_epoch().count();
  std::int64_t rest = count % kMicrosPerSecond;  // (-1 s, 1 s), sign of count
  if (rest < 0) rest += kMicrosPerSecond;        // [0, 1 s)
  std::int64_t start = 0;
  if (__builtin_sub_overflow(count, rest, &start)) return TimePoint::min();
  return TimePoint{Duration{start}};
}

// t + d into `out`; false (and `out` unchanged) when the sum leaves the range.
constexpr bool checked_add(TimePoint t, Duration d, TimePoint& out) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(t.time_since_epoch().count(), d.count(), &sum)) return false;
  out = TimePoint{Duration{sum}};
  return true;
}

}  // namespace cronkit
