// The next-run search written as its defining loop: one month, day, hour,
// minute or second step per iteration, at most 65,534 iterations, over a civil
// conversion of its own. Slow on purpose; the engine's search is checked
// against it, so it shares no calendar code with the engine.
#pragma once

#include <cstdint>

#include "cronkit/cron_data.h"
#include "cronkit/time.h"

namespace cronkit::reference {

struct LiteralResult {
  bool found = false;
  LocalTime time{};
  int iterations = 0;  // iterations run, the accepting one included
};

struct LiteralDate {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
  int weekday;  // 0 = Sunday
};

// The civil date of a day number (0 = 1970-01-01), by table look-up in a
// 400-year cycle; the weekday by Zeller's congruence on the date.
LiteralDate literal_date(std::int64_t day_number);
// The day number of a date, by the same tables.
std::int64_t literal_day_number(std::int64_t year, int month, int day);

// Stops with found == false when a step would leave the 64-bit range.
LiteralResult literal_search(const CronData& data, LocalTime from);

}  // namespace cronkit::reference
