/*
 * Turns a sun event into a task's runs and into the sentences that describe them. The trigger
 * keeps no results: each question about runs or place reads the place in force from the shared
 * place book and works the answer out anew. A running task gets a plan that stores one next run
 * with the place and UTC offset it was worked out for, and every tick compares those with the
 * present before it asks whether the run is due. Without a place there are no runs, and the
 * sentences say so.
 */
#include "SunTrigger.h"

#include <cstdio>
#include <optional>

#include "cronkit/civil.h"
#include "cronkit/clock.h"

namespace triggers {

namespace {

using cronkit::SysTime;

constexpr cronkit::Duration kSecond{std::chrono::seconds{1}};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because the index is the engine's weekday number.
const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string ClockText(SysTime t, const cronkit::ICronClock& zone, cronkit::ClockStyle style) {
  const cronkit::civil::CivilTime c = cronkit::civil::split(cronkit::to_local(t, zone.utc_offset(t)));
  char text[32];
  if (style == cronkit::ClockStyle::twelve_hour) {
    // Hours 0 and 12 both read 12, so 00:05 gives "12:05 AM" and 13:05 gives "1:05 PM".
    const unsigned hour = c.hour % 12 == 0 ? 12 : c.hour % 12;
    std::snprintf(text, sizeof text, "%u:%02u %s", hour, c.minute, c.hour < 12 ? "AM" : "PM");
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u", c.hour, c.minute);
  }
  return text;
}

std::string DayText(std::int64_t day) {
  const cronkit::civil::Date d = cronkit::civil::date_from_days(day);
  return std::to_string(d.day) + " " + kMonths[d.month - 1];
}

// Starts in lower case to serve as a situation; PlaceLine overwrites the first letter, so the text
// must keep beginning with "no".
std::string NoPlaceText(const sun::Where& where) {
  const std::string zone = where.zone.empty() ? std::string("the system's time zone") : "the time zone " + where.zone;
  return "no place: " + zone + " has no coordinates; set one with Schedule > Set place";
}

// The task's own plan: the next run as a real instant, and what it was
// planned with, so that a tick sees a new place or zone.
class SunPlan : public RunPlan {
 public:
  SunPlan(const sun::SunSpec& spec, sun::PlaceBook& places, const cronkit::Clocks& clocks)
      : spec_(spec), places_(places), clocks_(clocks), zone_(clocks) {
    PlanFrom(cronkit::start_of_second(clocks_.system_now()));
  }

  bool Tick(SysTime real_second, cronkit::LocalTime) override {
    // Read once, so the comparison and either replanning below use the same place.
    const sun::Where where = places_.Current(clocks_.steady_now());
    // A place set or a zone changed: the runs move, from this second on.
    if (where.place != place_ || clocks_.utc_offset(real_second) != offset_) PlanFrom(real_second, where);
    // A run passed between ticks is still due: planned for second 100 and first ticked at 103, it
    // returns true once and the next search starts at 104.
    if (!next_ || real_second < *next_) return false;
    PlanFrom(real_second + kSecond, where);
    return true;
  }
  // Starting one second later keeps a run already made in the present second from being planned
  // again.
  void Replan() override { PlanFrom(cronkit::start_of_second(clocks_.system_now()) + kSecond); }
  std::optional<SysTime> NextRun(SysTime now) const override {
    if (!next_) return std::nullopt;
    const SysTime second = cronkit::start_of_second(now);
    return *next_ < second ? second : *next_;
  }
  std::size_t Queued() const override { return next_ ? 1 : 0; }

 private:
  void PlanFrom(SysTime from) { PlanFrom(from, places_.Current(clocks_.steady_now())); }
  void PlanFrom(SysTime from, const sun::Where& where) {
    // Place and offset are recorded even when no run results, since Tick compares against them;
    // that is how a plan without a place starts once one is set.
    place_ = where.place;
    offset_ = clocks_.utc_offset(from);
    next_ = place_ ? sun::NextRun(spec_, place_->place, zone_, from) : std::nullopt;
  }

  const sun::SunSpec spec_;
  sun::PlaceBook& places_;
  // Held by reference, so the clocks must outlive the plan.
  const cronkit::Clocks& clocks_;
  const cronkit::LocalClock zone_;
  // The plan's own, under its runner's lock.
  std::optional<sun::NamedPlace> place_;
  std::chrono::seconds offset_{0};
  std::optional<SysTime> next_;
};

}  // namespace

std::string SunTrigger::Describe(cronkit::ClockStyle) const { return sun::DescribeSun(spec_); }

std::vector<SysTime> SunTrigger::Upcoming(SysTime now, const cronkit::Clocks& clocks, std::size_t count) const {
  const sun::Where where = places_.Current(clocks.steady_now());
  if (!where.place) return {};
  return sun::Runs(spec_, where.place->place, cronkit::LocalClock(clocks), cronkit::start_of_second(now), count);
}

std::unique_ptr<RunPlan> SunTrigger::Plan(const cronkit::Clocks& clocks, std::string) const {
  return std::make_unique<SunPlan>(spec_, places_, clocks);
}

// The first answer that applies wins: no place, days without the event, today's run, then the next
// run found.
std::string SunTrigger::Situation(SysTime now, const cronkit::Clocks& clocks, cronkit::ClockStyle style) const {
  const sun::Where where = places_.Current(clocks.steady_now());
  if (!where.place) return NoPlaceText(where);
  const cronkit::LocalClock zone(clocks);
  const std::string at = " at " + sun::ShortPlaceText(*where.place);
  const std::string event = sun::EventName(spec_.event);
  const std::int64_t today = sun::LocalDay(now, zone);
  if (const std::optional<sun::DaysWithout> gap =
          sun::FirstDaysWithout(spec_.event, where.place->place, zone, today, kDaysWithoutAhead)) {
    const std::string span = gap->first == gap->last ? "on " + DayText(gap->first)
                                                      : "from " + DayText(gap->first) + " to " + DayText(gap->last);
    return "no " + event + " " + span + at;
  }
  const unsigned weekday = cronkit::civil::weekday_from_days(today);
  // The lookup is given the day, not `now`, so the time of day plays no part in this choice.
  if (spec_.days.contains_value(static_cast<int>(weekday))) {
    if (const std::optional<SysTime> run = sun::RunOfDay(spec_, where.place->place, zone, today))
      return "today " + ClockText(*run, zone, style) + at;
  }
  const std::optional<SysTime> next = sun::NextRun(spec_, where.place->place, zone, now);
  if (!next) return "no run found" + at;
  const std::int64_t day = sun::LocalDay(*next, zone);
  const std::string when = day == today + 1 ? std::string("tomorrow") : kWeekdays[cronkit::civil::weekday_from_days(day)];
  return when + " " + ClockText(*next, zone, style) + at;
}

std::string SunTrigger::PlaceLine(const cronkit::Clocks& clocks) const {
  const sun::Where where = places_.Current(clocks.steady_now());
  if (!where.place) {
    std::string text = NoPlaceText(where);
    text[0] = 'N';
    return text;
  }
  // The zone is named only when the place came from it and not from the user.
  return "At " + sun::PlaceText(*where.place) + (where.from_user ? "" : ", the place of the time zone " + where.zone);
}

}  // namespace triggers
