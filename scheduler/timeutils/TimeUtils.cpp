#include "TimeUtils.h"

#include <QLocale>
#include <chrono>

namespace TimeUtils {

QString Countdown(std::optional<cronkit::SysTime> run, cronkit::SysTime now) {
  std::chrono::seconds left{0};
  // Real time to the real instant of the run: across a change of the UTC
  // offset the wall clock's difference would be off by the change.
  if (run) {
    const cronkit::Duration until = cronkit::saturating_difference(*run, now);
    if (until > cronkit::Duration::zero()) left = std::chrono::duration_cast<std::chrono::seconds>(until);
  }
  return QString::fromStdString(beautify_duration(left));
}

QString nextRun(cronkit::Cron<cronkit::LocalClock, cronkit::NullLock>& cron) {
  cronkit::SysTime run{};
  const bool planned = cron.next_real_run(run);
  return Countdown(planned ? std::optional<cronkit::SysTime>(run) : std::nullopt, cron.clock().system_now());
}

runtimes::HourClock HourClockOf(const QLocale& locale) {
  return locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive)
             ? runtimes::HourClock::k12
             : runtimes::HourClock::k24;
}

cronkit::ClockStyle ClockStyleOf(const QLocale& locale) {
  return HourClockOf(locale) == runtimes::HourClock::k12 ? cronkit::ClockStyle::twelve_hour
                                                          : cronkit::ClockStyle::twenty_four_hour;
}

}  // namespace TimeUtils
