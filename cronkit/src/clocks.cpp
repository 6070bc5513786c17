#include "cronkit/clocks.h"

#include <ctime>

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

 private:
  CLibraryZone zone_;
};

}  // namespace

LocalTime Clocks::local_now() const {
  const SysTime now = system_now();
  return to_local(now, utc_offset(now));
}

const Clocks& Clocks::system() {
  // Never destroyed: a worker thread still running at exit may read it.
  static const SystemClocks* const clocks = new SystemClocks;
  return *clocks;
}

std::chrono::seconds CLibraryZone::utc_offset(SysTime at, SteadyTime now) const {
  std::int64_t read_at = read_at_.load(std::memory_order_relaxed);
  const bool due = read_at == kNeverRead || saturating_difference(now, SteadyTime{Duration{read_at}}) >= kZoneRefresh;
  // One thread wins the minute; the others go on with the zone as it is.
  if (due && read_at_.compare_exchange_strong(read_at, now.time_since_epoch().count(), std::memory_order_relaxed))
    tzset();
  const std::time_t whole =
      static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
  std::tm local{};
  // A time the C library cannot convert has no known offset: treat it as UTC.
  if (localtime_r(&whole, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

}  // namespace cronkit
