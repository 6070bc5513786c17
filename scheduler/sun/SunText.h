// A sun event as a task's time: `@EVENT[OFFSET] [DAYS]`, any case.
//   EVENT   sunrise, sunset, dawn or dusk;
//   OFFSET  + or - right after it, then hours and/or minutes: 30m, 1h, 1h15m,
//           at most 6 hours either way;
//   DAYS    the day-of-week field of a cron expression (MON-FRI, SAT,SUN,
//           1-5, *); every day when left out.
// "@sunset-30m MON-FRI" runs 30 minutes before sunset on the days, Monday to
// Friday, whose sunset it is. Nothing may follow the days. A text is read as
// a sun event when it starts with '@' and its word is an event or a slip of
// one; every other text stays the cron engine's. Pure functions; any thread
// but ReadSunText.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SunEvents.h"
#include "cronkit/diagnose.h"

namespace sun {

// Whether `text` is meant as a sun event: '@' and an event's name, or a word
// within two letters of one that the cron engine does not take.
bool IsSunText(std::string_view text);

struct SunRead {
  std::optional<SunSpec> spec;
  // Why not, with the mended text where one is obvious; set exactly when
  // `spec` is not.
  std::optional<cronkit::Diagnosis> diagnosis;
};
// Through the engine's parse cache: user-interface thread only.
SunRead ReadSunText(std::string_view text);
// The diagnosis of ReadSunText alone, without the cache: any thread.
std::optional<cronkit::Diagnosis> DiagnoseSunText(std::string_view text);

// "At sunset every day", "30 minutes before sunset, Monday to Friday",
// "1 hour 15 minutes after dawn on Saturdays and Sundays".
std::string DescribeSun(const SunSpec& spec);
// "sunset", "dawn".
std::string EventName(Event event);

}  // namespace sun
