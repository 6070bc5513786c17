#include "cronkit/clocks.h"

#include <ctime>

#include "offset_probe.h"

namespace cronkit {

namespace {

constexpr Duration kZoneRefresh{60 * kMicrosPerSecond};

// The only reads of the process's clocks.
class SystemClocks final : public Clocks {
 public:
  SysTime system_now() const override {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  }
  SteadyTime steady_now() const override {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
  }
  std::chrono::seconds utc_offset(SysTime at) const override { return zone_.utc_offset(at, steady_now()); }
  std::optional<SysTime> next_offset_change(SysTime after, SysTime until) const override {
    return zone_.next_offset_change(after, until, steady_now());
  }

 private:
  CLibraryZone zone_;
};

// The C library's offset at a whole second; takes its zone lock.
std::chrono::seconds CLibraryOffset(std::int64_t second) {
  const auto whole = static_cast<std::time_t>(second);
  std::tm local{};
  // A time the C library cannot convert has no known offset: treat it as UTC.
  if (localtime_r(&whole, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

std::chrono::seconds CLibraryOffset(SysTime at) {
  return CLibraryOffset(std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

// The zone where a table is not enough: its table where it covers, the C
// library beyond.
struct TableOrCLibrary {
  const ZoneTable* table;  // may be null
  std::chrono::seconds utc_offset(SysTime at) const {
    return table && table->covers(at) ? table->utc_offset(at) : CLibraryOffset(at);
  }
};

}  // namespace

std::optional<SysTime> Clocks::next_offset_change(SysTime after, SysTime until) const {
  return detail::probe_offset_change(*this, after, until);
}

LocalTime Clocks::local_now() const {
  const SysTime now = system_now();
  return to_local(now, utc_offset(now));
}

const Clocks& Clocks::system() {
  // Never destroyed: a worker thread still running at exit may read it.
  static const SystemClocks* const clocks = new SystemClocks;
  return *clocks;
}

CLibraryZone::Seen CLibraryZone::Seen::Now() {
  // tzset writes these under the C library's lock; they are read here
  // without it, as POSIX means programs to read them, each as one load.
  Seen seen;
  seen.standard_name = __atomic_load_n(&tzname[0], __ATOMIC_RELAXED);
  seen.daylight_name = __atomic_load_n(&tzname[1], __ATOMIC_RELAXED);
  seen.west_of_utc = __atomic_load_n(&timezone, __ATOMIC_RELAXED);
  seen.has_daylight = __atomic_load_n(&daylight, __ATOMIC_RELAXED);
  return seen;
}

const CLibraryZone::Snapshot* CLibraryZone::current(SysTime at, SteadyTime now) const {
  std::int64_t read_at = read_at_.load(std::memory_order_relaxed);
  const bool due = read_at == kNeverRead || saturating_difference(now, SteadyTime{Duration{read_at}}) >= kZoneRefresh;
  // One thread wins the minute; the others go on with the table as it is.
  if (due && read_at_.compare_exchange_strong(read_at, now.time_since_epoch().count(), std::memory_order_relaxed)) {
    tzset();
    const std::lock_guard<std::mutex> lock(tables_mutex_);
    remake(at);
  }
  const Snapshot* snapshot = published_.load(std::memory_order_acquire);
  if (snapshot && snapshot->seen == Seen::Now()) return snapshot;
  // The zone changed since the table was made: one thread makes it again
  // (without tzset, from the zone as the C library has it now), the others
  // ask the C library meanwhile.
  if (!tables_mutex_.try_lock()) return nullptr;
  {
    const std::lock_guard<std::mutex> lock(tables_mutex_, std::adopt_lock);
    remake(at);
  }
  snapshot = published_.load(std::memory_order_acquire);
  return snapshot && snapshot->seen == Seen::Now() ? snapshot : nullptr;
}

void CLibraryZone::remake(SysTime at) const {
  // Seen before the offsets are read: a change while they are read leaves a
  // snapshot that no longer matches, and the next read makes it again.
  const Seen seen = Seen::Now();
  const Snapshot* published = published_.load(std::memory_order_relaxed);
  // The window stays while the instants asked about stay in it; it moves to
  // the one around `at` for a first table or once `at` has left it.
  const ZoneTable::Window window =
      published && published->table.covers(at) ? published->table.window() : ZoneTable::WindowAround(at);
  auto fresh = std::make_unique<const Snapshot>(
      Snapshot{ZoneTable(window, [](std::int64_t second) { return CLibraryOffset(second); }), seen});
  const auto same = [&fresh](const Snapshot& s) { return s.seen == fresh->seen && s.table == fresh->table; };
  if (published && same(*published)) return;
  for (const auto& made : snapshots_) {
    if (same(*made)) {
      published_.store(made.get(), std::memory_order_release);
      return;
    }
  }
  snapshots_.push_back(std::move(fresh));
  published_.store(snapshots_.back().get(), std::memory_order_release);
}

std::chrono::seconds CLibraryZone::utc_offset(SysTime at, SteadyTime now) const {
  const Snapshot* snapshot = current(at, now);
  return TableOrCLibrary{snapshot ? &snapshot->table : nullptr}.utc_offset(at);
}

std::optional<SysTime> CLibraryZone::next_offset_change(SysTime after, SysTime until, SteadyTime now) const {
  const Snapshot* snapshot = current(after, now);
  const ZoneTable* table = snapshot ? &snapshot->table : nullptr;
  if (table && table->covers(after) && table->covers(until)) return table->next_offset_change(after, until);
  // Partly outside the window: probe, the table answering where it covers.
  return detail::probe_offset_change(TableOrCLibrary{table}, after, until);
}

}  // namespace cronkit
