#include "cronkit/clock.h"

#include <ctime>

namespace cronkit {

std::chrono::seconds LocalClock::utc_offset(const TimePoint& time) const {
  const std::time_t whole =
      static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
  std::tm local{};
  // A time the C library cannot convert has no known offset: treat it as UTC.
  if (localtime_r(&whole, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

TimePoint LocalClock::now() const {
  const TimePoint system = std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  return system + std::chrono::duration_cast<Duration>(utc_offset(system));
}

}  // namespace cronkit
