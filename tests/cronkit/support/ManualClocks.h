// A set of clocks moved by hand, in place of the process's: the system and the
// steady reading are whatever the test set last, and the zone is either a
// fixed offset or the C library's (TZ, as ScopedZone sets it), read again at
// most once a minute of this set's own steady time, as Clocks::system() reads
// it by the real steady clock. Any thread may read it while the test moves
// it; the test owns it and keeps it alive for everything it is handed to.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cronkit/clocks.h"
#include "cronkit/time.h"

namespace cronkit_test {

class ManualClocks final : public cronkit::Clocks {
 public:
  // The C library's zone.
  ManualClocks() = default;
  explicit ManualClocks(std::chrono::seconds fixed_offset) : fixed_(true), fixed_offset_(fixed_offset) {}
  // The C library's zone, the readings already set.
  ManualClocks(cronkit::SysTime system, cronkit::SteadyTime steady) { set(system, steady); }

  cronkit::SysTime system_now() const override {
    return cronkit::SysTime{cronkit::Duration{system_us_.load()}};
  }
  cronkit::SteadyTime steady_now() const override {
    return cronkit::SteadyTime{cronkit::Duration{steady_us_.load()}};
  }
  std::chrono::seconds utc_offset(cronkit::SysTime at) const override {
    return fixed_ ? fixed_offset_ : zone_.utc_offset(at, steady_now());
  }
  std::optional<cronkit::SysTime> next_offset_change(cronkit::SysTime after, cronkit::SysTime until) const override {
    if (fixed_) return std::nullopt;
    return zone_.next_offset_change(after, until, steady_now());
  }

  void set_system(cronkit::SysTime t) { system_us_.store(t.time_since_epoch().count()); }
  void set_steady(cronkit::SteadyTime t) { steady_us_.store(t.time_since_epoch().count()); }
  void set(cronkit::SysTime system, cronkit::SteadyTime steady) {
    set_system(system);
    set_steady(steady);
  }
  // The system clock alone: set forward or back, or the machine asleep.
  void advance_system(cronkit::Duration d) { system_us_.fetch_add(d.count()); }
  // The steady clock alone.
  void advance_steady(cronkit::Duration d) { steady_us_.fetch_add(d.count()); }
  // Time passing: both move on together.
  void advance(cronkit::Duration d) {
    advance_system(d);
    advance_steady(d);
  }

 private:
  std::atomic<std::int64_t> system_us_{0};
  std::atomic<std::int64_t> steady_us_{0};
  const bool fixed_ = false;  // else the C library's zone
  const std::chrono::seconds fixed_offset_{0};
  cronkit::CLibraryZone zone_;
};

}  // namespace cronkit_test
