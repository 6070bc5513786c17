// The clock-jump rule: when a running task's worker takes the system clock to
// have jumped (the machine slept, or the clock was set forward) rather than a
// pass to have come late. The steady clock stands still while the machine
// sleeps and is never set, so a system clock that moved on further than it, by
// at least kJump between two passes, jumped. Each worker applies it to its own
// passes; the panel then picks the one missed run to make, as after a restart
// (rules/ClockJumpSettling.h, rules/MissedRunRule.h).
//
// The engine's scheduler has its own answer to moves of the wall clock it is
// ticked with (cronkit::Cron::tick: a step back, a move of 3 hours or more);
// that covers what this rule cannot see, such as the wall clock going back.
// Plain values; any thread.
#pragma once

#include <chrono>

#include "cronkit/time.h"

struct ClockReading {
  cronkit::SysTime system{};
  cronkit::SteadyTime steady{};
};

class ClockJumpRule {
 public:
  // Far more than a pass is ever late, far less than a sleep lasts.
  static constexpr cronkit::Duration kJump{std::chrono::seconds{2}};

  // True when, from `before` to `after`, the system clock moved on at least
  // kJump further than the steady clock.
  static constexpr bool Jumped(const ClockReading& before, const ClockReading& after) {
    const cronkit::Duration system_moved = cronkit::saturating_difference(after.system, before.system);
    const cronkit::Duration steady_moved = cronkit::saturating_difference(after.steady, before.steady);
    std::int64_t ahead = 0;
    if (__builtin_sub_overflow(system_moved.count(), steady_moved.count(), &ahead)) return system_moved > steady_moved;
    return ahead >= kJump.count();
  }
};
