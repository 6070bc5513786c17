#include "cronkit/clock.h"

#include "offset_probe.h"

namespace cronkit {

SysTime ICronClock::system_now() const {
  const LocalTime local = now();
  // Asked at the wall-clock reading taken as UTC: for a clock whose offset
  // never changes, any instant gives that offset.
  return to_sys(local, utc_offset(to_sys(local, std::chrono::seconds{0})));
}

std::optional<SysTime> ICronClock::next_offset_change(SysTime after, SysTime until) const {
  return detail::probe_offset_change(*this, after, until);
}

}  // namespace cronkit
