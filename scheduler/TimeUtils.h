// The countdown text a task shows after "Next run in:". Pure apart from reading
// the clock; the caller keeps other threads off the Cron meanwhile.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>

#include "cronkit/clock.h"
#include "cronkit/cron.h"
#include "cronkit/null_lock.h"

namespace TimeUtils {

QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron);
std::string beautify_duration(std::chrono::seconds d);

// The system clock's present time in microseconds since 1970-01-01 00:00:00
// UTC, with no UTC offset: the frame of a task's published next run.
std::int64_t systemNowMicros();

}  // namespace TimeUtils
