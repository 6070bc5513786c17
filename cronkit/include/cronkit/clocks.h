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
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cronkit/time.h"
#include "cronkit/zone_table.h"

namespace cronkit {

class Clocks {
 public:
  virtual ~Clocks() = default;
  virtual SysTime system_now() const = 0;     // may be set; jumps after a sleep
  virtual SteadyTime steady_now() const = 0;  // never set; stands still while the machine sleeps
  // The zone: the local UTC offset at the real instant `at`, whole seconds,
  // daylight saving included.
  virtual std::chrono::seconds utc_offset(SysTime at) const = 0;
  // The first whole second in (after, until] at which the zone's offset
  // differs from that at `after`; empty when there is none. The default
  // probes utc_offset; a zone that knows its changes answers directly.
  virtual std::optional<SysTime> next_offset_change(SysTime after, SysTime until) const;
  // system_now() + utc_offset(system_now()).
  LocalTime local_now() const;
  // The process's clocks and the C library's zone; thread-safe, lives for the
  // program.
  static const Clocks& system();
};

// The C library's zone (TZ, else the system's), as Clocks::system() reads it.
// localtime_r, unlike localtime, need not look at the zone again, and a
// process that runs for months would keep the zone it started with; so the
// zone is read again (tzset) at most once a minute of the steady time its
// owner passes in, by whichever thread asks first after the minute. That
// thread also reads the zone's offsets over a window of years into a
// ZoneTable and publishes it; every other read is a lookup in the published
// table, without a lock. localtime_r takes the C library's process-wide zone
// lock on every call, and a thousand task threads waking on the same second
// would queue on it; it is asked only for instants outside the table's
// window, and while the table is being made again after a change of zone.
// A tzset by anyone (the minute's, the toolkit's, a test's) that changes the
// zone's names or offsets is seen on the next read, which makes the table
// again, as a read of the C library would have seen it at once. Thread-safe.
class CLibraryZone {
 public:
  CLibraryZone() = default;
  CLibraryZone(const CLibraryZone&) = delete;
  CLibraryZone& operator=(const CLibraryZone&) = delete;

  std::chrono::seconds utc_offset(SysTime at, SteadyTime now) const;
  // As the clocks' next_offset_change, with the same once-a-minute refresh.
  std::optional<SysTime> next_offset_change(SysTime after, SysTime until, SteadyTime now) const;

 private:
  // What tzset leaves in the C library's globals: a new zone shows here.
  struct Seen {
    const char* standard_name = nullptr;
    const char* daylight_name = nullptr;
    long west_of_utc = 0;
    int has_daylight = 0;
    bool operator==(const Seen&) const = default;
    static Seen Now();
  };
  // One published state: the table and the zone it was read from. Immutable.
  struct Snapshot {
    ZoneTable table;
    Seen seen;
  };
  static constexpr std::int64_t kNeverRead = std::numeric_limits<std::int64_t>::min();

  // The table for reads now: made again when a minute has passed since the
  // last read (with tzset) or when the zone changed; null while the zone
  // changed and another thread makes it again.
  const Snapshot* current(SysTime at, SteadyTime now) const;
  // Makes and publishes the table around `at` (or over the window it has);
  // under tables_mutex_.
  void remake(SysTime at) const;

  // The steady time (µs) of the latest tzset through this zone; any thread.
  mutable std::atomic<std::int64_t> read_at_{kNeverRead};
  // What readers use; null until the first read. Points into snapshots_.
  mutable std::atomic<const Snapshot*> published_{nullptr};
  // Guards snapshots_; taken only by the thread that makes a table.
  mutable std::mutex tables_mutex_;
  // Every snapshot ever published, kept while the zone lives: a reader may
  // still be inside one it loaded before a newer one came. One is made only
  // when the zone or the window changes, and an equal one made before is
  // published again instead, so the list stays a handful of small tables.
  mutable std::vector<std::unique_ptr<const Snapshot>> snapshots_;
};

}  // namespace cronkit
