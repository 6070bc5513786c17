// Fuzz entry for the cron engine: parses the input as an expression, then
// searches a short chain of next runs from an instant drawn from the same
// bytes, and aborts on any broken invariant. Also driven by the corpus replay.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cron_data_internal.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/time.h"

namespace {

using cronkit::CronData;
using cronkit::LocalTime;

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "cron fuzz invariant broken: %s (input of %zu bytes)\n", what, text.size());
  std::abort();
}

void check(bool ok, const char* what, const std::string& text) {
  if (!ok) fail(what, text);
}

template <typename T>
bool within(const cronkit::FieldSet<T>& set, int first, int last) {
  if (set.empty()) return false;
  for (T v : set)
    if (static_cast<int>(v) < first || static_cast<int>(v) > last) return false;
  return true;
}

struct Civil {
  std::int64_t year;
  int month;    // [1, 12]
  int day;      // [1, 31]
  int weekday;  // [0, 6], Sunday = 0
  int hour;     // [0, 23]
  int minute;   // [0, 59]
  int second;   // [0, 59]
};

static_assert(sizeof(std::int64_t) == 8, "day numbers and microsecond counts are 64-bit");

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Proleptic Gregorian date of a day number (0 = 1970-01-01), written apart
// from the engine's own calendar so the two check each other; the same
// public-domain civil_from_days that cronkit/civil.h credits.
Civil split(LocalTime t) {
  const std::int64_t us = t.time_since_epoch().count();
  const std::int64_t days = floor_div(us, cronkit::kMicrosPerDay);           // about +-1.07e8
  const std::int64_t of_day = us - days * cronkit::kMicrosPerDay;            // [0, 86'399'999'999]
  const std::int64_t z = days + 719'468;                                     // days since 0000-03-01
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;                                // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                               // [0, 11], March = 0
  Civil c{};
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.weekday = static_cast<int>(days - floor_div(days + 4, 7) * 7 + 4);       // [0, 6]
  const std::int64_t seconds = of_day / cronkit::kMicrosPerSecond;          // [0, 86399]
  c.hour = static_cast<int>(seconds / 3600);
  c.minute = static_cast<int>(seconds / 60 % 60);
  c.second = static_cast<int>(seconds % 60);
  return c;
}

template <typename T>
bool has(const cronkit::FieldSet<T>& set, int v) {
  return set.contains_value(v);
}

bool matches(const CronData& d, LocalTime t) {
  const Civil c = split(t);
  const bool day_ok = d.get_day_of_month().size() == 31 ? has(d.get_day_of_week(), c.weekday)
                                                        : has(d.get_day_of_month(), c.day);
  return has(d.get_months(), c.month) && day_ok && has(d.get_hours(), c.hour) &&
         has(d.get_minutes(), c.minute) && has(d.get_seconds(), c.second);
}

// An instant from 1900-01-01 to 2300-01-01 with a sub-second part, chosen
// by every byte of the input.
LocalTime instant_from(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14'695'981'039'346'656'037ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1'099'511'628'211ull;
  constexpr std::int64_t kLow = -2'208'988'800LL * cronkit::kMicrosPerSecond;
  constexpr std::int64_t kHigh = 10'413'792'000LL * cronkit::kMicrosPerSecond;
  const auto span = static_cast<std::uint64_t>(kHigh - kLow);  // about 1.26e16
  return LocalTime(cronkit::Duration(kLow + static_cast<std::int64_t>(h % span)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The cache keeps every text it sees; over millions of inputs that alone
  // would exhaust memory.
  cronkit::CronDataInternals::clear_cache();
  const std::size_t parses = cronkit::CronDataInternals::parse_count();
  const CronData d = CronData::create(text);
  check(d == CronData::create(text), "a second create returns another record", text);
  check(parses + 1 == cronkit::CronDataInternals::parse_count(), "a second create parsed again", text);

  if (d.is_valid()) {
    check(within(d.get_seconds(), 0, 59), "seconds", text);
    check(within(d.get_minutes(), 0, 59), "minutes", text);
    check(within(d.get_hours(), 0, 23), "hours", text);
    check(within(d.get_day_of_month(), 1, 31), "day of month", text);
    check(within(d.get_months(), 1, 12), "months", text);
    check(within(d.get_day_of_week(), 0, 6), "day of week", text);
  }

  // Invalid records are searched too: the search must survive whatever
  // partial sets a failed parse left.
  const cronkit::CronSchedule schedule(d);
  LocalTime from = instant_from(data, size);
  for (int run = 0; run < 5; ++run) {
    const auto [found, at] = schedule.calculate_from(from);
    if (!found) break;
    check(at >= from, "a next run before its start", text);
    check(matches(d, at), "a next run that the fields do not match", text);
    from = at + std::chrono::seconds(1);
  }
  return 0;
}
