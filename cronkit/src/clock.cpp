#include "cronkit/clock.h"

namespace cronkit {

SysTime ICronClock::system_now() const {
  const LocalTime local = now();
  // Asked at the wall-clock reading taken as UTC: for a clock whose offset
  // never changes, any instant gives that offset.
  return to_sys(local, utc_offset(to_sys(local, std::chrono::seconds{0})));
}

}  // namespace cronkit
