#include "cronkit/cron_schedule.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "cronkit/civil.h"

namespace cronkit {

namespace {

// The search is defined as a loop of at most 65,534 iterations, each of which
// either accepts the time or moves it by one month, day, hour, minute or second
// step. This implementation jumps over runs of failing steps but counts every
// step it skips, so it accepts exactly when that loop would: the accepting
// iteration must be at most the 65,534th, i.e. after at most 65,533 moves.
constexpr std::int64_t kMaxMoves = 65533;
// Between two checks of the count one pass adds at most 11 month steps, 31 day
// steps and 24 + 60 + 60 time steps.
static_assert(kMaxMoves + 11 + 31 + 144 < std::numeric_limits<std::int32_t>::max());
static_assert(std::numeric_limits<unsigned>::digits >= 32, "field arithmetic below needs 32-bit unsigned");

constexpr std::uint64_t low_bits(int n) { return (std::uint64_t{1} << n) - 1; }
constexpr std::uint64_t kSixtyBits = low_bits(60);             // 0-59, seconds and minutes
constexpr std::uint64_t kHourBits = low_bits(24);              // 0-23
constexpr std::uint64_t kDayBits = low_bits(32) & ~1ull;       // 1-31
constexpr std::uint64_t kMonthBits = low_bits(13) & ~1ull;     // 1-12
constexpr std::uint64_t kWeekdayBits = low_bits(7);            // 0-6
constexpr std::uint64_t kLongMonths = (1u << 1) | (1u << 3) | (1u << 5) | (1u << 7) | (1u << 8) |
                                      (1u << 10) | (1u << 12);
constexpr std::uint64_t kThirtyDayMonths = (1u << 4) | (1u << 6) | (1u << 9) | (1u << 11);
constexpr std::uint64_t kFebruary = 1u << 2;

// The smallest member >= v (v in [0, 63]), or -1.
inline int next_member(std::uint64_t bits, int v) {
  const std::uint64_t rest = bits & (~std::uint64_t{0} << v);
  return rest == 0 ? -1 : std::countr_zero(rest);
}

inline bool has(std::uint64_t bits, unsigned v) { return ((bits >> v) & 1u) != 0; }

// The date the walk is on, kept in step with its day number.
struct Cursor {
  std::int64_t day_number;  // day of `year`-`month`-`day`
  std::int64_t year;
  unsigned month;          // [1, 12]
  unsigned day;            // [1, days_in_month]
  unsigned month_length;   // [28, 31]

  void set_date(std::int64_t y, unsigned m, unsigned d, std::int64_t z) {
    year = y;
    month = m;
    day = d;
    day_number = z;
    month_length = civil::days_in_month(y, m);
  }
  // To the first of the following month; `day_number` follows.
  void next_month() {
    day_number += month_length - day + 1;
    if (month == 12) {
      set_date(year + 1, 1, 1, day_number);
    } else {
      set_date(year, month + 1, 1, day_number);
    }
  }
  void advance_days(unsigned k) {  // stays within the month: day + k <= month_length
    day += k;
    day_number += k;
  }
};

}  // namespace

std::pair<bool, LocalTime> CronSchedule::calculate_from(const LocalTime& from) const {
  // Only values a civil field can take matter for membership; the size of the
  // whole day-of-month set alone decides which day field is consulted.
  const std::uint64_t seconds = cron_data.get_seconds().bits() & kSixtyBits;
  const std::uint64_t minutes = cron_data.get_minutes().bits() & kSixtyBits;
  const std::uint64_t hours = cron_data.get_hours().bits() & kHourBits;
  const std::uint64_t months = cron_data.get_months().bits() & kMonthBits;
  const bool weekday_decides = cron_data.get_day_of_month().size() == 31;
  const std::uint64_t days = cron_data.get_day_of_month().bits() & kDayBits;
  const std::uint64_t weekdays = cron_data.get_day_of_week().bits() & kWeekdayBits;

  // When no time can ever be accepted the loop runs to its limit (or out of
  // the range) and reports false; say so at once. Otherwise a match is at most
  // eight years away (a 29 February), far inside the limit, but the moves are
  // still counted below.
  if (seconds == 0 || minutes == 0 || hours == 0 || months == 0) return {false, from};
  if (weekday_decides) {
    if (weekdays == 0) return {false, from};
  } else {
    const bool some_date = ((months & kLongMonths) != 0 && (days & kDayBits) != 0) ||
                           ((months & kThirtyDayMonths) != 0 && (days & low_bits(31)) != 0) ||
                           ((months & kFebruary) != 0 && (days & low_bits(30)) != 0);
    if (!some_date) return {false, from};
  }

  const civil::CivilTime start = civil::split(from);
  Cursor c{};
  c.set_date(start.date.year, start.date.month, start.date.day, start.day_number);
  std::int64_t micros = start.micros;  // [0, 999999]: kept by time steps, dropped by day and month steps
  unsigned hour = start.hour;          // [0, 23]
  unsigned minute = start.minute;      // [0, 59]
  unsigned second = start.second;      // [0, 59]
  std::int64_t moves = 0;              // [0, kMaxMoves + 186]: checked after every pass

  for (;;) {
    if (moves > kMaxMoves) return {false, from};

    // Month steps: each lands on the first of the next month at midnight.
    if (!has(months, c.month)) {
      int next = next_member(months, static_cast<int>(c.month) + 1);
      std::int64_t year = c.year;
      if (next < 0) {
        next = std::countr_zero(months);
        moves += next + 12 - static_cast<int>(c.month);  // [1, 11]
        ++year;
      } else {
        moves += next - static_cast<int>(c.month);  // [1, 11]
      }
      const auto m = static_cast<unsigned>(next);
      c.set_date(year, m, 1, civil::days_from_date(year, m, 1));
      hour = minute = second = 0;
      micros = 0;
      if (moves > kMaxMoves) return {false, from};
      // The month now matches; the loop's next iteration checks the day.
    }

    // Day steps: each lands on the next midnight; leaving the month means the
    // month is checked again.
    bool day_ok;
    unsigned skip = 0;  // [1, 32]: days to the next accepted day, 32 when none is left
    if (weekday_decides) {
      const unsigned wd = civil::weekday_from_days(c.day_number);
      day_ok = has(weekdays, wd);
      if (!day_ok) {
        const std::uint64_t week = weekdays | (weekdays << 7);  // two weeks, so a shift sees a whole one
        skip = static_cast<unsigned>(std::countr_zero(week >> (wd + 1))) + 1;  // [1, 7]
      }
    } else {
      day_ok = has(days, c.day);
      if (!day_ok) {
        const int next = next_member(days, static_cast<int>(c.day) + 1);
        skip = next < 0 ? 32u : static_cast<unsigned>(next) - c.day;
      }
    }
    if (!day_ok) {
      hour = minute = second = 0;
      micros = 0;
      if (c.day + skip > c.month_length) {
        moves += c.month_length - c.day + 1;  // [1, 31]
        c.next_month();
        continue;
      }
      moves += skip;
      c.advance_days(skip);
    }

    // Hour, minute and second steps inside the accepted day. Each keeps the
    // sub-second part; stepping past 23:59:59 enters the next day at midnight
    // plus that part, where month and day are checked again.
    bool rolled_over = false;
    for (;;) {
      if (!has(hours, hour)) {
        const int next = next_member(hours, static_cast<int>(hour) + 1);
        if (next < 0) {
          moves += 24 - hour;
          rolled_over = true;
          break;
        }
        moves += static_cast<unsigned>(next) - hour;
        hour = static_cast<unsigned>(next);
        minute = second = 0;
      }
      if (!has(minutes, minute)) {
        const int next = next_member(minutes, static_cast<int>(minute) + 1);
        if (next < 0) {
          moves += 60 - minute;
          minute = second = 0;
          if (++hour == 24) {
            rolled_over = true;
            break;
          }
          continue;
        }
        moves += static_cast<unsigned>(next) - minute;
        minute = static_cast<unsigned>(next);
        second = 0;
      }
      if (!has(seconds, second)) {
        const int next = next_member(seconds, static_cast<int>(second) + 1);
        if (next < 0) {
          moves += 60 - second;
          second = 0;
          if (++minute == 60) {
            minute = 0;
            if (++hour == 24) {
              rolled_over = true;
              break;
            }
          }
          continue;
        }
        moves += static_cast<unsigned>(next) - second;
        second = static_cast<unsigned>(next);
      }
      break;
    }

    if (rolled_over) {
      hour = minute = second = 0;
      if (c.day == c.month_length) {
        c.next_month();
      } else {
        c.advance_days(1);
      }
      continue;
    }

    if (moves > kMaxMoves) return {false, from};
    const std::int64_t time_of_day = (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) *
                                         kMicrosPerSecond +
                                     micros;  // [0, kMicrosPerDay)
    LocalTime found = from;
    // Past the 64-bit range the loop's own step would have overflowed.
    if (!civil::join(c.day_number, time_of_day, found)) return {false, from};
    return {true, found};
  }
}

}  // namespace cronkit
