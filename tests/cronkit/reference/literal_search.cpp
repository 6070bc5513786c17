#include "literal_search.h"

#include <array>

namespace cronkit::reference {

namespace {

// These lengths are in microseconds: 86,400 seconds times 1,000,000. They are applied to the raw
// count of a TimePoint, so they hold only while its Duration ticks in microseconds.
constexpr std::int64_t kDay = 86'400'000'000;
constexpr std::int64_t kHour = 3'600'000'000;
constexpr std::int64_t kMinute = 60'000'000;
constexpr std::int64_t kSecond = 1'000'000;
// 400 years of 365 days plus 97 leap days (100 multiples of 4, less 4 centuries, plus 1 for the
// multiple of 400): 146,000 + 97.
constexpr std::int64_t kCycleDays = 146097;

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Division rounded towards minus infinity, where C++ rounds towards zero. One microsecond before
// 1970 gives quotient 0 and remainder -1, so the result is corrected to day -1; plain division
// would put it on day 0.
std::int64_t div_down(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Both tables have one entry more than there are years or months. The extra one holds the full
// length (146,097 days, and 365 or 366), which stops the walks in literal_date inside the array.
struct Tables {
  std::array<std::int64_t, 401> year_start{};  // day offset of each year of a cycle from its 1 January
  std::array<std::array<int, 13>, 2> month_start{};  // [leap][month - 1], days before the month
  std::int64_t day_of_1600 = 0;  // day number of 1600-01-01, where a cycle starts

  Tables() {
    for (int k = 0; k < 400; ++k) year_start[k + 1] = year_start[k] + (leap(1600 + k) ? 366 : 365);
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int l = 0; l < 2; ++l) {
      for (int m = 0; m < 12; ++m) {
        month_start[l][m + 1] = month_start[l][m] + lengths[m] + (l == 1 && m == 1 ? 1 : 0);
      }
    }
    // The 370 years from 1600 to 1969 hold 90 leap days, so this comes to 135,140 and day_of_1600
    // to -135,140.
    std::int64_t days = 0;
    for (std::int64_t y = 1600; y < 1970; ++y) days += leap(y) ? 366 : 365;
    day_of_1600 = -days;
  }
};

// Built on the first call and shared from then on; C++ makes the initialisation of a local static
// run once even when threads race to it.
const Tables& tables() {
  static const Tables t;
  return t;
}

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the end of the year. For 1970-01-01 that gives y = 1969, m = 13, k = 69, j = 19 and h = 1 + 36 +
// 69 + 17 + 4 + 95 = 222, which leaves 5, a Thursday counted from Saturday; adding 6 modulo 7
// gives 4, Thursday counted from Sunday.
int zeller_weekday(std::int64_t year, int month, int day) {
  std::int64_t y = year;
  std::int64_t m = month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const std::int64_t k = y - div_down(y, 100) * 100;
  const std::int64_t j = div_down(y, 100);
  const std::int64_t h = day + (13 * (m + 1)) / 5 + k + k / 4 + div_down(j, 4) + 5 * j;
  const std::int64_t saturday_first = h - div_down(h, 7) * 7;  // 0 = Saturday
  return static_cast<int>((saturday_first + 6) % 7);
}

struct Fields {
  int month, day, weekday, hour, minute, second;
  std::int64_t day_number, year;
};

}  // namespace

// Day -1 traced: offset 135,139, cycle 0, first guess k = 369; that year starts at 134,775, so
// day_of_year is 364, which falls in month 12, day 31: 1969-12-31.
LiteralDate literal_date(std::int64_t day_number) {
  const Tables& t = tables();
  const std::int64_t offset = day_number - t.day_of_1600;
  const std::int64_t cycle = div_down(offset, kCycleDays);
  const std::int64_t rest = offset - cycle * kCycleDays;
  // No year is longer than 366 days, so this guess can be too low but not too high, and the walk
  // only has to go forward.
  std::int64_t k = rest / 366;
  while (t.year_start[k + 1] <= rest) ++k;
  const std::int64_t year = 1600 + 400 * cycle + k;
  const int day_of_year = static_cast<int>(rest - t.year_start[k]);
  const auto& starts = t.month_start[leap(year) ? 1 : 0];
  int month = 1;
  while (starts[month] <= day_of_year) ++month;
  const int day = day_of_year - starts[month - 1] + 1;
  return LiteralDate{year, month, day, zeller_weekday(year, month, day)};
}

// Expects a month from 1 to 12, since it indexes the table unchecked. Rounding down keeps k within
// 0-399 for early years: 1599 is year 399 of cycle -1.
std::int64_t literal_day_number(std::int64_t year, int month, int day) {
  const Tables& t = tables();
  const std::int64_t cycle = div_down(year - 1600, 400);
  const std::int64_t k = year - 1600 - cycle * 400;
  return t.day_of_1600 + cycle * kCycleDays + t.year_start[k] + t.month_start[leap(year) ? 1 : 0][month - 1] +
         day - 1;
}

LiteralResult literal_search(const CronData& data, LocalTime from) {
  std::int64_t t = from.time_since_epoch().count();
  // Consecutive iterations mostly stay on one day; remember its date.
  std::int64_t known_day = 0;
  LiteralDate known{};
  bool have_known = false;

  for (int iteration = 1; iteration <= 65534; ++iteration) {
    const std::int64_t day_number = div_down(t, kDay);
    std::int64_t time_of_day = t % kDay;  // day_number * kDay would overflow on the first day
    if (time_of_day < 0) time_of_day += kDay;
    if (!have_known || known_day != day_number) {
      known = literal_date(day_number);
      known_day = day_number;
      have_known = true;
    }
    const int hour = static_cast<int>(time_of_day / kHour);
    const int minute = static_cast<int>(time_of_day % kHour / kMinute);
    const int second = static_cast<int>(time_of_day % kMinute / kSecond);

    std::int64_t next = 0;
    bool overflow = false;
    if (!data.get_months().contains(static_cast<Months>(known.month))) {
      const std::int64_t year = known.month == 12 ? known.year + 1 : known.year;
      const int month = known.month == 12 ? 1 : known.month + 1;
      overflow = __builtin_mul_overflow(literal_day_number(year, month, 1), kDay, &next);
    } else if (data.get_day_of_month().size() == 31
                   ? !data.get_day_of_week().contains(static_cast<DayOfWeek>(known.weekday))
                   : !data.get_day_of_month().contains(static_cast<DayOfMonth>(known.day))) {
      overflow = __builtin_mul_overflow(day_number + 1, kDay, &next);
    } else if (!data.get_hours().contains(static_cast<Hours>(hour))) {
      overflow = __builtin_add_overflow(t, kHour - minute * kMinute - second * kSecond, &next);
    } else if (!data.get_minutes().contains(static_cast<Minutes>(minute))) {
      overflow = __builtin_add_overflow(t, kMinute - second * kSecond, &next);
    } else if (!data.get_seconds().contains(static_cast<Seconds>(second))) {
      overflow = __builtin_add_overflow(t, kSecond, &next);
    } else {
      return LiteralResult{true, LocalTime{Duration{t}}, iteration};
    }
    if (overflow) return LiteralResult{false, LocalTime{Duration{t}}, iteration};
    t = next;
  }
  return LiteralResult{false, LocalTime{Duration{t}}, 65534};
}

}  // namespace cronkit::reference
