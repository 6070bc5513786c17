// The three clocks a running scheduler reads, as one set its owner hands down:
// the system clock (real instants), the steady clock (how much real time
// passed) and the zone (the UTC offset that makes a real instant a wall-clock
// reading). Whoever makes a scheduler's parts passes them one set, by
// reference; the set outlives them. Clocks::system() is the process's own;
// tests hand down a set they move by hand. Every implementation may be read
// from any thread at once: workers read it while the user-interface thread
// does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

#include "cronkit/time.h"

namespace cronkit {

class Clocks {
 public:
  virtual ~Clocks() = default;
  virtual SysTime system_now() const = 0;     // may be set; jumps after a sleep
  virtual SteadyTime steady_now() const = 0;  // never set; stands still while the machine sleeps
  // The zone: the local UTC offset at the real instant `at`, whole seconds,
  // daylight saving included.
  virtual std::chrono::seconds utc_offset(SysTime at) const = 0;
  // system_now() + utc_offset(system_now()).
  LocalTime local_now() const;
  // The process's clocks and the C library's zone; thread-safe, lives for the
  // program.
  static const Clocks& system();
};

// The C library's zone (TZ, else the system's), as Clocks::system() reads it:
// the tm_gmtoff of localtime_r. localtime_r, unlike localtime, need not look
// at the zone again, and a process that runs for months would keep the zone
// it started with; so the zone is read again (tzset) at most once a minute of
// the steady time its owner passes in, by whichever thread asks first after
// the minute. Thread-safe; tzset takes the C library's lock, which is why it
// is not called on every read.
class CLibraryZone {
 public:
  std::chrono::seconds utc_offset(SysTime at, SteadyTime now) const;

 private:
  static constexpr std::int64_t kNeverRead = std::numeric_limits<std::int64_t>::min();
  // The steady time (µs) of the latest tzset through this zone; any thread.
  mutable std::atomic<std::int64_t> read_at_{kNeverRead};
};

}  // namespace cronkit
