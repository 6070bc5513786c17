// A run's real instant as the task editor and the task list write it: a short
// English text in local time ("Mon 21 Dec 23:00:00"). A plain function on
// engine values; no Qt: the caller passes the locale's choice of a 12- or
// 24-hour clock.
#pragma once

#include <string>

#include "cronkit/clock.h"
#include "cronkit/time.h"

namespace runtimes {

enum class HourClock { k24, k12 };

// The real instant `run` in the zone's local time: "Mon 21 Dec 23:00:00"
// ("Mon 21 Dec 11:00:00 PM" on a 12-hour clock), with the year after the
// month when it is not the year of `now` ("Tue 29 Feb 2028 00:00:00"), and
// the run's UTC offset after it when that differs from the offset at `now`
// ("Sun 25 Oct 02:30:00 +01:00"). English names whatever the locale; the day
// of the month without padding.
std::string Format(cronkit::SysTime run, cronkit::SysTime now, const cronkit::ICronClock& zone,
                   HourClock clock = HourClock::k24);

}  // namespace runtimes
