// Where a Cron reads the present time. ICronClock is the engine's clock: the
// wall-clock present, the zone, and the real present. LocalClock is that clock
// over a set of Clocks (clocks.h): local wall-clock time, the system time plus
// the local UTC offset (daylight saving included). It holds a pointer to the
// set, which its owner keeps alive; copies share it.
#pragma once

#include <chrono>
#include <optional>

#include "cronkit/clocks.h"
#include "cronkit/time.h"

namespace cronkit {

class ICronClock {
 public:
  virtual ~ICronClock() = default;
  virtual LocalTime now() const = 0;
  // The local UTC offset at the real instant `at`.
  virtual std::chrono::seconds utc_offset(SysTime at) const = 0;
  // The present as a real instant. The default undoes the offset of now(),
  // which is exact for a clock whose offset never changes.
  virtual SysTime system_now() const;
  // The first whole second in (after, until] at which the offset differs
  // from that at `after`; empty when there is none. The default probes
  // utc_offset; a clock that knows its zone's changes answers directly.
  virtual std::optional<SysTime> next_offset_change(SysTime after, SysTime until) const;
};

class LocalClock : public ICronClock {
 public:
  explicit LocalClock(const Clocks& clocks = Clocks::system()) : clocks_(&clocks) {}
  // A set that is gone at the end of the statement would leave it dangling.
  explicit LocalClock(const Clocks&&) = delete;

  LocalTime now() const override { return clocks_->local_now(); }
  // The set's zone; Clocks::system() follows a change of the system's zone
  // within a minute.
  std::chrono::seconds utc_offset(SysTime at) const override { return clocks_->utc_offset(at); }
  SysTime system_now() const override { return clocks_->system_now(); }
  std::optional<SysTime> next_offset_change(SysTime after, SysTime until) const override {
    return clocks_->next_offset_change(after, until);
  }

 private:
  const Clocks* clocks_;  // not owned
};

}  // namespace cronkit
