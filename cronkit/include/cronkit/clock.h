// Where a Cron reads the present time. LocalClock gives local wall-clock time:
// the system time plus the local UTC offset (daylight saving included). Its
// source of system time is a plain function, so that an owner can pin it.
#pragma once

#include <chrono>
#include <cstdint>

#include "cronkit/time.h"

namespace cronkit {

class ICronClock {
 public:
  virtual ~ICronClock() = default;
  virtual TimePoint now() const = 0;
  virtual std::chrono::seconds utc_offset(const TimePoint& time) const = 0;
  // The present as system time (UTC, no offset). The default undoes the
  // offset of now(), which is exact for a clock whose offset never changes.
  virtual TimePoint system_now() const;
};

// The system clock truncated to microseconds.
TimePoint system_time();

// The clock, in whole seconds, by which LocalClock times its once-a-minute
// reading of the zone; null (the default) is the steady clock. For tests that
// must not wait a real minute; set it before any clock is in use.
using ZoneRefreshClock = std::int64_t (*)();
void set_zone_refresh_clock(ZoneRefreshClock read);

class LocalClock : public ICronClock {
 public:
  using SystemRead = TimePoint (*)();
  explicit LocalClock(SystemRead read = &system_time) : read_(read) {}

  TimePoint now() const override;
  // Follows a change of the system's time zone within a minute: the C
  // library reads the zone again (tzset) at most once a minute, process-wide.
  std::chrono::seconds utc_offset(const TimePoint& time) const override;
  TimePoint system_now() const override { return read_(); }

 private:
  SystemRead read_;
};

}  // namespace cronkit
