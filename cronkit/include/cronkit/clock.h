// Where a Cron reads the present time. LocalClock gives local wall-clock time:
// the system time plus the local UTC offset (daylight saving included).
#pragma once

#include <chrono>

#include "cronkit/time.h"

namespace cronkit {

class ICronClock {
 public:
  virtual ~ICronClock() = default;
  virtual TimePoint now() const = 0;
  virtual std::chrono::seconds utc_offset(const TimePoint& time) const = 0;
};

class LocalClock : public ICronClock {
 public:
  TimePoint now() const override;
  std::chrono::seconds utc_offset(const TimePoint& time) const override;
};

}  // namespace cronkit
