#include "cronkit/real_time.h"

#include <chrono>
#include <cstdio>
#include <tuple>

#include "cronkit/civil.h"

namespace cronkit {

namespace {

// A run more than this far off is approached in one step, to this much
// before it: the zone's changes are looked for only near the run.
constexpr Duration kProbeStep{kMicrosPerDay};
// No zone changes its offset twice within a day, so the day before an
// instant holds at most the latest change before it.
constexpr Duration kDay{kMicrosPerDay};
constexpr Duration kSecond{kMicrosPerSecond};
// A plan crosses at most a few changes before its run: a bound against a
// zone whose offsets never settle.
constexpr int kMostChangesCrossed = 64;
// No zone is more than a day from UTC.
constexpr std::chrono::seconds kBeyondEveryOffset{(kMicrosPerDay + kMicrosPerDay / 2) / kMicrosPerSecond};

}  // namespace

bool is_fixed_time(const CronData& data) { return data.get_hours().size() == 1 && data.get_minutes().size() == 1; }

std::optional<SysTime> next_offset_change(const ICronClock& zone, SysTime after, SysTime until) {
  return zone.next_offset_change(after, until);
}

std::optional<SysTime> next_real_run(const CronSchedule& schedule, LocalTime planned, SysTime from,
                                     const ICronClock& zone) {
  const bool fixed = is_fixed_time(schedule.data());
  SysTime present = from;
  LocalTime wall_plan = planned;
  for (int crossed = 0; crossed <= kMostChangesCrossed; ++crossed) {
    const std::chrono::seconds offset = zone.utc_offset(present);
    // Under this offset the wall clock shows the plan at that instant; a plan
    // the wall clock has passed already runs at once.
    SysTime run{};
    if (!checked_to_sys(wall_plan, offset, run)) return std::nullopt;
    if (run < present) run = present;
    // Only a change soon after `present` can move the plan: a later setback
    // repeats wall-clock times after the ones the plan was searched from,
    // which held no run. So a run more than a day away is approached in one
    // step, to a day before it, and only the changes near it are looked at.
    SysTime horizon{};
    if (checked_add(present, kProbeStep, horizon) && horizon < run) {
      const std::optional<SysTime> change = next_offset_change(zone, present, horizon);
      if (!change) {
        SysTime closer{};
        if (!checked_add(run, -kProbeStep, closer) || closer <= present) return std::nullopt;
        present = closer;
        continue;
      }
      run = *change;  // handled below as a change before the run
    }
    const std::optional<SysTime> change = next_offset_change(zone, present, run);
    if (!change) return run;
    // The wall clock jumps at `change`, before the run: go on from there.
    const std::chrono::seconds new_offset = zone.utc_offset(*change);
    present = *change;
    if (new_offset < offset && !fixed) {
      LocalTime wall_now{};
      if (!checked_to_local(present, new_offset, wall_now)) return std::nullopt;
      const auto [found, again] = schedule.calculate_from(wall_now);
      if (!found) return std::nullopt;
      wall_plan = again;
    }
  }
  return std::nullopt;
}

RealRuns::RealRuns(const CronSchedule& schedule, SysTime now, const ICronClock& zone, FirstPlan first)
    : schedule_(schedule), zone_(zone), present_(start_of_second(now)) {
  LocalTime wall{};
  if (!checked_to_local(present_, zone_.utc_offset(present_), wall)) return;
  SysTime day_before{};
  if (first == FirstPlan::ticking && checked_add(present_, -kDay, day_before)) {
    // A task ticking through the day's change planned, in the second before
    // it, from that second's wall clock plus one second.
    if (const std::optional<SysTime> change = next_offset_change(zone_, day_before, present_)) {
      const std::chrono::seconds before = zone_.utc_offset(*change - kSecond);
      const bool forward = zone_.utc_offset(*change) > before;
      LocalTime ticked{};
      if (checked_to_local(*change - kSecond, before + std::chrono::seconds{1}, ticked)) {
        // Spring: at the second of the jump the runs of the gap are due; a
        // later second has run them.
        if (forward && *change == present_) wall = ticked;
        // Autumn: while the wall clock is below that reading again, a
        // fixed-time task keeps that plan, its run in the hour being run; a
        // repeating one was planned again from the new wall clock.
        if (!forward && ticked > wall && is_fixed_time(schedule_.data())) wall = ticked;
      }
    }
  }
  std::tie(planned_, plan_) = schedule_.calculate_from(wall);
}

std::optional<SysTime> RealRuns::next() {
  if (!planned_) return std::nullopt;
  const std::optional<SysTime> run = next_real_run(schedule_, plan_, present_, zone_);
  planned_ = false;
  if (!run) return std::nullopt;
  present_ = *run;
  // As a tick at that second does: the next run from the wall-clock second
  // after it (the wall clock a second ahead of its reading then).
  LocalTime after{};
  if (checked_to_local(present_, zone_.utc_offset(present_) + std::chrono::seconds{1}, after))
    std::tie(planned_, plan_) = schedule_.calculate_from(after);
  return run;
}

std::vector<SysTime> upcoming_real_runs(const CronSchedule& schedule, SysTime now, const ICronClock& zone,
                                        std::size_t count) {
  std::vector<SysTime> runs;
  runs.reserve(count);
  RealRuns real_runs(schedule, now, zone);
  while (runs.size() < count) {
    const std::optional<SysTime> run = real_runs.next();
    if (!run) break;
    runs.push_back(*run);
  }
  return runs;
}

// The first real instant at which the wall clock shows `wall` or later.
std::optional<SysTime> real_instant(LocalTime wall, const ICronClock& zone) {
  // Where the wall clock is a day and a half ahead of UTC, further than any
  // zone, it shows `wall` earlier than anywhere: the search starts there.
  SysTime from{};
  if (!checked_to_sys(wall, kBeyondEveryOffset, from)) return std::nullopt;
  SysTime present = from;
  for (int crossed = 0; crossed <= kMostChangesCrossed; ++crossed) {
    SysTime at{};
    if (!checked_to_sys(wall, zone.utc_offset(present), at)) return std::nullopt;
    if (at < present) at = present;
    const std::optional<SysTime> change = next_offset_change(zone, present, at);
    if (!change) return at;
    present = *change;
  }
  return std::nullopt;
}

std::string offset_text(std::chrono::seconds offset) {
  const long long total = offset.count();
  const long long magnitude = total < 0 ? -total : total;  // offsets stay within a day
  char text[32];
  if (magnitude % 60 != 0) {
    std::snprintf(text, sizeof text, "%c%02lld:%02lld:%02lld", total < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60, magnitude % 60);
  } else {
    std::snprintf(text, sizeof text, "%c%02lld:%02lld", total < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  }
  return text;
}

std::string iso_8601(LocalTime local) {
  const civil::CivilTime c = civil::split(local);
  const long long year = static_cast<long long>(c.date.year);
  // Long enough for any 64-bit year and a fraction.
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%s%04lld-%02u-%02uT%02u:%02u:%02u", year < 0 ? "-" : "",
                              year < 0 ? -year : year, c.date.month, c.date.day, c.hour, c.minute, c.second);
  if (c.micros != 0 && n > 0 && static_cast<std::size_t>(n) < sizeof text) {
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%06lld", static_cast<long long>(c.micros));
  }
  return text;
}

std::string iso_8601(SysTime real, const ICronClock& zone) {
  const std::chrono::seconds offset = zone.utc_offset(real);
  LocalTime local{};
  if (!checked_to_local(real, offset, local)) local = to_local(real, std::chrono::seconds{0});
  return iso_8601(local) + offset_text(offset);
}

}  // namespace cronkit
