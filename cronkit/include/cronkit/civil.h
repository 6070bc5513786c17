// Proleptic Gregorian calendar on day numbers (day 0 = 1970-01-01, a Thursday)
// and the one place where a wall-clock reading (LocalTime) is split into civil
// fields and built back. Pure constexpr functions on values; nothing here owns anything.
//
// days_from_date and date_from_days are Howard Hinnant's public-domain
// days_from_civil and civil_from_days, from "chrono-Compatible Low-Level Date
// Algorithms" (http://howardhinnant.github.io/date_algorithms.html), here on
// 64-bit day numbers and years.
#pragma once

#include <cstdint>
#include <limits>

#include "cronkit/time.h"

namespace cronkit::civil {

// Day numbers handled by the date functions. Wider than any time point needs
// (about +/-106.8 million days) so a search may step past the time-point range
// and still get exact dates before it reports the overflow.
inline constexpr std::int64_t kMinDayNumber = -(std::int64_t{1} << 40);
inline constexpr std::int64_t kMaxDayNumber = std::int64_t{1} << 40;

// Width assumptions. Day numbers and years go through 64-bit arithmetic: an
// era count (|era| <= 2^40 / 146097 + 1, about 7.6e6) times 146097 or 400
// stays far inside it, and so does a day number plus 719468. Inside an era
// every intermediate lies in [0, 146096], below 2^18, and is held in
// `unsigned`.
static_assert(-kMinDayNumber == kMaxDayNumber);
static_assert(kMaxDayNumber + 719468 < std::numeric_limits<std::int64_t>::max() / 146097);
static_assert(std::numeric_limits<unsigned>::max() >= 146096, "day-of-era arithmetic fits unsigned");

struct Date {
  std::int64_t year;  // about +/-3.01e9 (2^40 days) for the supported day numbers
  unsigned month;     // [1, 12]
  unsigned day;       // [1, 31]
  friend constexpr bool operator==(const Date&, const Date&) = default;
};

// Floor division and its non-negative remainder, for negative numerators.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;  // never multiplies back, so a = INT64_MIN is fine
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

constexpr bool is_leap(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned days_in_month(std::int64_t year, unsigned month) {
  constexpr unsigned char kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29u : kLengths[month - 1];
}

// 0 = Sunday ... 6 = Saturday.
constexpr unsigned weekday_from_days(std::int64_t z) {
  return static_cast<unsigned>(floor_mod(z + 4, 7));  // [0, 6]; day 0 is a Thursday
}

// Years are counted from March so the leap day ends a year; an era is one
// 400-year cycle of 146097 days, starting 0000-03-01 (day -719468).
// `year` as a Date holds it, for a day number in the supported range.
constexpr std::int64_t days_from_date(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;                                // years from March
  const std::int64_t era = floor_div(y, 400);                                          // |era| <= 7.6e6
  const unsigned yoe = static_cast<unsigned>(y - era * 400);                          // [0, 399]
  const unsigned mp = month > 2 ? month - 3 : month + 9;                               // [0, 11], March = 0
  const unsigned doy = (153 * mp + 2) / 5 + day - 1;                                   // [0, 365]
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                          // [0, 146096]
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr Date date_from_days(std::int64_t z) {
  const std::int64_t shifted = z + 719468;                                             // days since 0000-03-01
  const std::int64_t era = floor_div(shifted, 146097);                                 // |era| <= 7.6e6
  const unsigned doe = static_cast<unsigned>(shifted - era * 146097);                  // [0, 146096]
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;          // [0, 399]
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                        // [0, 365]
  const unsigned mp = (5 * doy + 2) / 153;                                             // [0, 11]
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;                                   // [1, 31]
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;                                    // [1, 12]
  const std::int64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);
  return Date{year, month, day};
}

// A wall-clock reading split into its calendar fields.
struct CivilTime {
  std::int64_t day_number;   // [-106751992, 106751991] for any 64-bit count
  Date date;
  unsigned weekday;          // [0, 6], Sunday = 0
  std::int64_t time_of_day;  // [0, kMicrosPerDay)
  unsigned hour;             // [0, 23]
  unsigned minute;           // [0, 59]
  unsigned second;           // [0, 59]
  std::int64_t micros;       // [0, 999999]
};

// The first and last day that a 64-bit count reaches, and how much of them.
inline constexpr std::int64_t kFirstTimeDay =
    std::numeric_limits<std::int64_t>::min() / kMicrosPerDay - 1;  // not divisible, so truncation is one too high
inline constexpr std::int64_t kFirstTimeDayStart =
    std::numeric_limits<std::int64_t>::min() % kMicrosPerDay + kMicrosPerDay;  // earliest time of day on it
inline constexpr std::int64_t kLastTimeDay = std::numeric_limits<std::int64_t>::max() / kMicrosPerDay;
inline constexpr std::int64_t kLastTimeDayEnd =
    std::numeric_limits<std::int64_t>::max() % kMicrosPerDay;  // latest time of day on it
static_assert(std::numeric_limits<std::int64_t>::min() % kMicrosPerDay != 0);
static_assert(kFirstTimeDay >= kMinDayNumber && kLastTimeDay <= kMaxDayNumber);

constexpr CivilTime split(LocalTime t) {
  const std::int64_t count = t.time_since_epoch().count();
  CivilTime c{};
  c.day_number = floor_div(count, kMicrosPerDay);
  c.time_of_day = floor_mod(count, kMicrosPerDay);  // no day*kMicrosPerDay: it overflows on the first day
  c.date = date_from_days(c.day_number);
  c.weekday = weekday_from_days(c.day_number);
  const std::int64_t secs = c.time_of_day / kMicrosPerSecond;  // [0, 86399]
  c.hour = static_cast<unsigned>(secs / 3600);
  c.minute = static_cast<unsigned>(secs / 60 % 60);
  c.second = static_cast<unsigned>(secs % 60);
  c.micros = c.time_of_day % kMicrosPerSecond;
  return c;
}

// The wall-clock reading `time_of_day` microseconds into day `day_number`;
// false when that lies outside the 64-bit range (`out` is then unchanged).
constexpr bool join(std::int64_t day_number, std::int64_t time_of_day, LocalTime& out) {
  if (day_number < kFirstTimeDay || day_number > kLastTimeDay) return false;
  if (day_number == kFirstTimeDay && time_of_day < kFirstTimeDayStart) return false;
  if (day_number == kLastTimeDay && time_of_day > kLastTimeDayEnd) return false;
  // Going through the following midnight keeps negative days inside the range.
  const std::int64_t count = day_number < 0
                                 ? (day_number + 1) * kMicrosPerDay - (kMicrosPerDay - time_of_day)
                                 : day_number * kMicrosPerDay + time_of_day;
  out = LocalTime{Duration{count}};
  return true;
}

}  // namespace cronkit::civil
