// When a task really runs. The scheduler plans on wall-clock time (LocalTime)
// and its owner ticks it once a second; this is the one place that turns such
// a plan into the real instants (SysTime) at which those ticks run it, across
// daylight-saving changes. Pure functions; the zone is a clock's utc_offset,
// read at real instants.
//
// The rule, as the ticking scheduler follows it:
// - A run runs at the first real second at which the wall clock shows its
//   time or later. So a run whose clock time falls in a spring gap runs at
//   the instant right after the jump, and a clock time that occurs twice
//   runs at its first occurrence.
// - Where the wall clock goes back (the autumn change), a repeating task is
//   planned again from the new wall-clock time, so it also runs in the
//   repeated hour; a fixed-time task keeps its plan and runs once.
// - A fixed-time task is one whose hours and minutes fields are each a single
//   value ("0 30 2 * * ?", also "*/10 30 2 * * ?"); a wildcard, a range, a
//   step or a list in either field makes it a repeating task.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/time.h"

namespace cronkit {

bool is_fixed_time(const CronData& data);

// The real instant of the run planned for the wall-clock time `planned`, for a
// task ticked from the real instant `from` (a whole second) on. Empty when a
// re-plan after a backward change finds no run, or the instant would leave
// the time range.
std::optional<SysTime> next_real_run(const CronSchedule& schedule, LocalTime planned, SysTime from,
                                     const ICronClock& zone);

// Where the first run of RealRuns is planned from.
enum class FirstPlan {
  // For a task started at `now`: from the wall clock then, as its start
  // plans it.
  started,
  // For a task ticking already, as its ticks planned it. The same but near a
  // change: at the second of a spring jump the plan is from before it, so a
  // run in the gap is due at `now` (03:00 after 02:00 for a 02:30 run); in
  // the hour an autumn setback repeats, a fixed-time task keeps the plan it
  // had before the setback, while a repeating one is planned again from the
  // new wall clock.
  ticking,
};

// The real instants of the runs of a task at the real instant `now`, one per
// call: the first planned as `first` says, from the start of that second
// (inclusive), each later one from the wall-clock second after the run
// before, as a tick in that second plans it. Borrows the schedule and the
// zone.
class RealRuns {
 public:
  RealRuns(const CronSchedule& schedule, SysTime now, const ICronClock& zone, FirstPlan first = FirstPlan::started);
  // Empty once the search finds no further run (then always).
  std::optional<SysTime> next();

 private:
  const CronSchedule& schedule_;
  const ICronClock& zone_;
  SysTime present_;       // the second of the run before, or the start
  LocalTime plan_{};      // the next run as planned there
  bool planned_ = false;  // plan_ holds a found run
};

// Up to `count` of those instants; fewer when the search finds no further run.
std::vector<SysTime> upcoming_real_runs(const CronSchedule& schedule, SysTime now, const ICronClock& zone,
                                        std::size_t count);

// The first real instant at which the wall clock shows `wall` or later: a
// time in a spring gap is the instant right after the jump, a time that
// occurs twice its first occurrence. Empty at the edges of the time range.
std::optional<SysTime> real_instant(LocalTime wall, const ICronClock& zone);

// The wall-clock reading `local` as ISO 8601 without an offset:
// "2026-03-29T03:00:00", "2024-03-02T10:00:00.400000"; a fraction of a second
// (six digits) only when there is one. Years before 1 have a minus sign, years
// past 9999 more digits.
std::string iso_8601(LocalTime local);

// The real instant `real` as ISO 8601 local time with its UTC offset:
// "2026-03-29T03:00:00+02:00", the fraction as above. Where the wall clock's
// reading would leave the range (within the offset of its ends) the fields
// are the instant's UTC ones, still with the zone's offset.
std::string iso_8601(SysTime real, const ICronClock& zone);

// "+02:00", "-09:30", "+00:00" for an offset in seconds (whole minutes shown;
// seconds as well where an old zone has them).
std::string offset_text(std::chrono::seconds offset);

// The first whole second in (after, until] at which the zone's offset differs
// from its offset at `after`; empty when there is none.
std::optional<SysTime> next_offset_change(const ICronClock& zone, SysTime after, SysTime until);

}  // namespace cronkit
