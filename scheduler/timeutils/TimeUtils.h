// The countdown text a task shows after "Next run in:", as a QString, and the
// locale's clock that run times and meanings follow: a thin Qt adapter over
// TimeUtilsCore.h and RunTimes.h, which it brings along. Plain functions; any
// thread, but nextRun's caller keeps other threads off the Cron meanwhile.
#pragma once

#include <QString>
#include <optional>

#include "RunTimes.h"
#include "TimeUtilsCore.h"
#include "cronkit/clock.h"
#include "cronkit/cron.h"
#include "cronkit/describe.h"
#include "cronkit/null_lock.h"
#include "cronkit/time.h"

class QLocale;

namespace TimeUtils {

// The time left until the real instant `run` as seen at `now`, in whole
// seconds (truncated: 59.9 s left reads 59s); "0s" for none, or for a run that
// is due.
QString Countdown(std::optional<cronkit::SysTime> run, cronkit::SysTime now);
// The countdown of the scheduler's first job, by its clock.
QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron);

// The clock of the locale's own time format, 12 or 24 hours, which run times
// and descriptions follow: for runtimes::Format and cronkit::describe.
runtimes::HourClock HourClockOf(const QLocale& locale);
cronkit::ClockStyle ClockStyleOf(const QLocale& locale);

}  // namespace TimeUtils
