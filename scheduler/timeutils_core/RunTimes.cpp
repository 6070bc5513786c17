#include "RunTimes.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "cronkit/civil.h"
#include "cronkit/names.h"
#include "cronkit/real_time.h"

namespace runtimes {

namespace {

// "Mon", "Dec": the engine's names, shortened as everywhere.
std::string_view Day(unsigned weekday) { return cronkit::names::abbreviation(cronkit::names::kWeekdays[weekday]); }
std::string_view Month(unsigned month) { return cronkit::names::abbreviation(cronkit::names::kMonths[month - 1]); }

cronkit::civil::CivilTime LocalFields(cronkit::SysTime real, std::chrono::seconds offset) {
  cronkit::LocalTime local{};
  // Past the end of the time range the instant is shown as it is, in UTC.
  if (!cronkit::checked_to_local(real, offset, local)) local = cronkit::to_local(real, std::chrono::seconds{0});
  return cronkit::civil::split(local);
}

}  // namespace

std::string Format(cronkit::SysTime run, cronkit::SysTime now, const cronkit::ICronClock& zone, HourClock clock) {
  const std::chrono::seconds run_offset = zone.utc_offset(run);
  const std::chrono::seconds now_offset = zone.utc_offset(now);
  const cronkit::civil::CivilTime t = LocalFields(run, run_offset);
  const bool same_year = t.date.year == LocalFields(now, now_offset).date.year;

  unsigned hour = t.hour;  // [0, 23]; [1, 12] on a 12-hour clock
  const char* half = "";
  if (clock == HourClock::k12) {
    half = t.hour < 12 ? " AM" : " PM";
    hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  }
  // Long enough for any 64-bit year.
  char date[64];
  if (same_year) {
    std::snprintf(date, sizeof date, "%.3s %u %.3s", Day(t.weekday).data(), t.date.day, Month(t.date.month).data());
  } else {
    std::snprintf(date, sizeof date, "%.3s %u %.3s %lld", Day(t.weekday).data(), t.date.day,
                  Month(t.date.month).data(), static_cast<long long>(t.date.year));
  }
  char time[32];
  // A 12-hour clock writes the hour without padding, as such locales do.
  std::snprintf(time, sizeof time, clock == HourClock::k12 ? "%u:%02u:%02u%s" : "%02u:%02u:%02u%s", hour, t.minute,
                t.second, half);
  std::string text = std::string(date) + ' ' + time;
  if (run_offset != now_offset) text += ' ' + cronkit::offset_text(run_offset);
  return text;
}

}  // namespace runtimes
