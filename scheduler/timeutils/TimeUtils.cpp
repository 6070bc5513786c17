#include "TimeUtils.h"

#include <chrono>

namespace TimeUtils {

QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron) {
  std::chrono::seconds left{0};
  cronkit::SysTime run{};
  // Real time to the real instant of the run: across a change of the UTC
  // offset the wall clock's difference would be off by the change.
  if (cron.next_real_run(run)) {
    const cronkit::Duration until = cronkit::saturating_difference(run, cron.clock().system_now());
    // Truncating: 59.9 s left still reads 59s, never a second too many.
    if (until > cronkit::Duration::zero()) left = std::chrono::duration_cast<std::chrono::seconds>(until);
  }
  return QString::fromStdString(beautify_duration(left));
}

}  // namespace TimeUtils
