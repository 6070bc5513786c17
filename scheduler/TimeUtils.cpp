#include "TimeUtils.h"

#include <chrono>

namespace TimeUtils {

QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron) {
  std::chrono::seconds left{0};
  if (cron.count() != 0) {
    // Truncating: 59.9 s left still reads 59s, never a second too many.
    left = std::chrono::duration_cast<std::chrono::seconds>(cron.time_to_next_run());
  }
  return QString::fromStdString(beautify_duration(left));
}

}  // namespace TimeUtils
