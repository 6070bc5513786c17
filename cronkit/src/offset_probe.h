// Finding a zone's next change of offset by asking it for offsets: what a
// clock does that has nothing better than utc_offset (a test's fixed or
// hand-made zone, the C library outside its table's window).
#pragma once

#include <chrono>
#include <optional>

#include "cronkit/time.h"

namespace cronkit::detail {

// The first whole second in (after, until] at which `zone.utc_offset`
// differs from its value at `after`; empty when there is none.
template <typename Zone>
std::optional<SysTime> probe_offset_change(const Zone& zone, SysTime after, SysTime until) {
  constexpr Duration kSecond{kMicrosPerSecond};
  // Zones change their offset at most a few times a year; probing once a day
  // finds every change of the zones in use (none has two within a day).
  constexpr Duration kProbeStep{kMicrosPerDay};
  const std::chrono::seconds before = zone.utc_offset(after);
  SysTime low = after;  // offset(low) == before
  while (low < until) {
    SysTime high{};
    if (!checked_add(low, kProbeStep, high) || high > until) high = until;
    if (zone.utc_offset(high) == before) {
      low = high;
      continue;
    }
    // Offsets change on whole seconds: halve (low, high] down to one second.
    SysTime lo = start_of_second(low);
    SysTime hi = start_of_second(high);
    if (hi < high) hi += kSecond;
    while (hi - lo > kSecond) {
      const SysTime mid = lo + (hi - lo) / 2 / kSecond * kSecond;
      if (zone.utc_offset(mid) == before) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return hi;
  }
  return std::nullopt;
}

}  // namespace cronkit::detail
