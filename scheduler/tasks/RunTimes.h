// The run times the task editor lists: the real instants at which a task
// started now would run (cronkit/real_time.h, the scheduler's own rule), and
// one such instant as a short English text in local time ("Mon 21 Dec
// 23:00:00"). Plain functions on engine values; no Qt: the caller passes the
// locale's choice of a 12- or 24-hour clock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cronkit/clock.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/time.h"

namespace runtimes {

enum class HourClock { k24, k12 };

// Up to `count` real instants, planned as a task started at the real instant
// `now` plans them: the first from the start of that second (inclusive), each
// later one from the wall-clock second after the one before; daylight-saving
// changes as the scheduler meets them. Fewer when the search finds no further
// run.
std::vector<cronkit::SysTime> Upcoming(const cronkit::CronSchedule& schedule, cronkit::SysTime now,
                                       const cronkit::ICronClock& zone, std::size_t count);

// The real instant `run` in the zone's local time: "Mon 21 Dec 23:00:00"
// ("Mon 21 Dec 11:00:00 PM" on a 12-hour clock), with the year after the
// month when it is not the year of `now` ("Tue 29 Feb 2028 00:00:00"), and
// the run's UTC offset after it when that differs from the offset at `now`
// ("Sun 25 Oct 02:30:00 +01:00"). English names whatever the locale; the day
// of the month without padding.
std::string Format(cronkit::SysTime run, cronkit::SysTime now, const cronkit::ICronClock& zone,
                   HourClock clock = HourClock::k24);

}  // namespace runtimes
