// The countdown text a task shows after "Next run in:", as a QString: a thin
// Qt adapter over TimeUtilsCore.h, which it brings along. Reads the clock; the
// caller keeps other threads off the Cron meanwhile.
#pragma once

#include <QString>

#include "TimeUtilsCore.h"
#include "cronkit/clock.h"
#include "cronkit/cron.h"
#include "cronkit/null_lock.h"

namespace TimeUtils {

QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron);

}  // namespace TimeUtils
