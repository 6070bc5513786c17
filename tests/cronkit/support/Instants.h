// Real instants from calendar fields, for tests that write their times as a
// calendar shows them.
#pragma once

#include <cstdint>

#include "cronkit/civil.h"
#include "cronkit/time.h"

namespace cronkit_test {

// The real instant whose UTC fields these are.
inline cronkit::SysTime UtcAt(std::int64_t year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                              unsigned second = 0, std::int64_t micros = 0) {
  const std::int64_t days = cronkit::civil::days_from_date(year, month, day);
  const std::int64_t seconds = (std::int64_t{hour} * 60 + minute) * 60 + second;
  return cronkit::SysTime{
      cronkit::Duration{days * cronkit::kMicrosPerDay + seconds * cronkit::kMicrosPerSecond + micros}};
}

}  // namespace cronkit_test
