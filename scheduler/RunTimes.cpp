/*
 * Lists the coming runs of a cron schedule and writes a run as short text. Upcoming() searches
 * repeatedly from a start that moves past each run it finds, while Format() splits times into
 * calendar fields and takes the names from fixed tables.
 */
#include "RunTimes.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "cronkit/civil.h"

namespace runtimes {

namespace {

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::vector<cronkit::TimePoint> Upcoming(const cronkit::CronSchedule& schedule, cronkit::TimePoint now,
                                         std::size_t count) {
  std::vector<cronkit::TimePoint> runs;
  runs.reserve(count);
  // Cut to the whole second: at 12:00:00.400 a run due at 12:00:00 is still listed.
  cronkit::TimePoint from = cronkit::start_of_second(now);
  while (runs.size() < count) {
    // The search includes its start, so after a run at 12:00:00 it must resume at 12:00:01 or it
    // would find the same run again.
    const auto [found, run] = schedule.calculate_from(from);
    if (!found) break;
    runs.push_back(run);
    // A run in the last second of the time range has no whole second after it.
    if (!cronkit::checked_add(cronkit::start_of_second(run), std::chrono::seconds{1}, from)) break;
  }
  return runs;
}

std::string Format(cronkit::TimePoint run, cronkit::TimePoint now) {
  const cronkit::civil::CivilTime t = cronkit::civil::split(run);
  const bool same_year = t.date.year == cronkit::civil::split(now).date.year;
  // Long enough for any 64-bit year.
  char text[64];
  if (same_year) {
    // Months count from 1, so December (12) reads kMonths[11]; weekdays count from 0, Sunday.
    std::snprintf(text, sizeof text, "%s %u %s %02u:%02u:%02u", kDays[t.weekday], t.date.day,
                  kMonths[t.date.month - 1], t.hour, t.minute, t.second);
  } else {
    std::snprintf(text, sizeof text, "%s %u %s %lld %02u:%02u:%02u", kDays[t.weekday], t.date.day,
                  kMonths[t.date.month - 1], static_cast<long long>(t.date.year), t.hour, t.minute, t.second);
  }
  return text;
}

}  // namespace runtimes
