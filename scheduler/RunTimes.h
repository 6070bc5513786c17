// The run times the task editor lists: the next runs of an expression as the
// task would plan them, and one run's local time as a short English text
// ("Mon 21 Dec 23:00:00"). Plain functions on engine values; no Qt, no locale.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cronkit/cron_schedule.h"
#include "cronkit/time.h"

namespace runtimes {

// Up to `count` runs, planned as a started task plans them: the first searched
// from the start of the second that holds `now` (inclusive), each later one
// from the whole second after the one before. Fewer when the search finds no
// further run (none at all when it finds nothing from `now`).
std::vector<cronkit::TimePoint> Upcoming(const cronkit::CronSchedule& schedule, cronkit::TimePoint now,
                                         std::size_t count);

// "Mon 21 Dec 23:00:00", with the year after the month when it is not the year
// of `now` ("Tue 29 Feb 2028 00:00:00"). Both are engine (local) time points;
// English names whatever the locale, for the day of the month no padding.
std::string Format(cronkit::TimePoint run, cronkit::TimePoint now);

}  // namespace runtimes
