#include "cronkit/clock.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <limits>

namespace cronkit {

namespace {

// localtime_r, unlike localtime, need not look at the zone again; a process
// that runs for months would keep the zone it started with. tzset is cheap
// (with TZ unset it compares the zone file's identity) but takes the C
// library's lock, so it is called at most once a minute, from whichever
// thread asks for an offset first after the minute has passed.
constexpr std::int64_t kZoneRefreshSeconds = 60;
std::atomic<std::int64_t> g_zone_read_at{std::numeric_limits<std::int64_t>::min()};
std::atomic<ZoneRefreshClock> g_zone_refresh_clock{nullptr};

std::int64_t steady_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void refresh_zone_now_and_then() {
  const ZoneRefreshClock read = g_zone_refresh_clock.load(std::memory_order_relaxed);
  const std::int64_t now = read ? read() : steady_seconds();
  std::int64_t read_at = g_zone_read_at.load(std::memory_order_relaxed);
  if (read_at != std::numeric_limits<std::int64_t>::min() && now - read_at < kZoneRefreshSeconds) return;
  // One thread wins the minute; the others go on with the zone as it is.
  if (!g_zone_read_at.compare_exchange_strong(read_at, now, std::memory_order_relaxed)) return;
  tzset();
}

}  // namespace

void set_zone_refresh_clock(ZoneRefreshClock read) {
  g_zone_refresh_clock.store(read, std::memory_order_relaxed);
  g_zone_read_at.store(std::numeric_limits<std::int64_t>::min(), std::memory_order_relaxed);
}

TimePoint ICronClock::system_now() const {
  const TimePoint local = now();
  return local - std::chrono::duration_cast<Duration>(utc_offset(local));
}

TimePoint system_time() { return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now()); }

std::chrono::seconds LocalClock::utc_offset(const TimePoint& time) const {
  refresh_zone_now_and_then();
  const std::time_t whole =
      static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
  std::tm local{};
  // A time the C library cannot convert has no known offset: treat it as UTC.
  if (localtime_r(&whole, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

TimePoint LocalClock::now() const {
  const TimePoint system = read_();
  return system + std::chrono::duration_cast<Duration>(utc_offset(system));
}

}  // namespace cronkit
