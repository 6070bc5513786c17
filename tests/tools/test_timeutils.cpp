/*
 * Checks how a span of seconds becomes compact text, and how the wait until a scheduler's next job
 * is shown with that text. The formatter is driven by tables of seconds and expected strings,
 * which share one parameterized test body. The scheduler tests use a real local clock, so they
 * cannot pin an exact wait. Instead, a helper builds an expression due a known distance ahead, and
 * the result is checked against readings taken just before and just after the call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "TimeUtils.h"
#include "cronkit/cron.h"

namespace {

using cronkit::Cron;
using cronkit::LocalClock;
using cronkit::NullLock;

struct DurationCase {
  std::int64_t seconds;
  const char* text;
};

class BeautifyDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(BeautifyDuration, WritesCompactText) {
  const DurationCase& c = GetParam();
  // The formatter returns a std::string, so this compares characters although the expected side is
  // a plain pointer.
  EXPECT_EQ(c.text, TimeUtils::beautify_duration(std::chrono::seconds{c.seconds}));
}

// The leading unit is unpadded and every unit below it is filled to two digits, even when zero:
// 3605 is 1 h, 0 min and 5 s, so "1h00m05s". Pairs such as 59 and 60 or 86399 and 86400 sit on
// either side of the point where a new unit appears.
INSTANTIATE_TEST_SUITE_P(Positive, BeautifyDuration,
                         testing::Values(DurationCase{0, "0s"}, DurationCase{5, "5s"},
                                         DurationCase{59, "59s"}, DurationCase{60, "1m00s"},
                                         DurationCase{61, "1m01s"}, DurationCase{600, "10m00s"},
                                         DurationCase{3599, "59m59s"},
                                         DurationCase{3600, "1h00m00s"},
                                         DurationCase{3605, "1h00m05s"},
                                         DurationCase{3661, "1h01m01s"},
                                         DurationCase{86399, "23h59m59s"},
                                         DurationCase{86400, "1d00h00m00s"},
                                         DurationCase{86405, "1d00h00m05s"},
                                         DurationCase{90061, "1d01h01m01s"},
                                         DurationCase{1000000, "11d13h46m40s"},
                                         DurationCase{std::numeric_limits<std::int64_t>::max(),
                                                      "106751991167300d15h30m07s"}));

// Each non-zero part carries its own sign and is never filled; zero parts
// after a negative leading unit are still filled.
INSTANTIATE_TEST_SUITE_P(Negative, BeautifyDuration,
                         testing::Values(DurationCase{-5, "-5s"}, DurationCase{-59, "-59s"},
                                         DurationCase{-60, "-1m00s"},
                                         DurationCase{-61, "-1m-1s"},
                                         DurationCase{-3600, "-1h00m00s"},
                                         DurationCase{-3605, "-1h00m-5s"},
                                         DurationCase{-3661, "-1h-1m-1s"},
                                         DurationCase{-86400, "-1d00h00m00s"},
                                         DurationCase{-90061, "-1d-1h-1m-1s"},
                                         DurationCase{-1000000, "-11d-13h-46m-40s"},
                                         DurationCase{std::numeric_limits<std::int64_t>::min(),
                                                      "-106751991167300d-15h-30m-8s"}));

// The time of day `ahead` seconds from `now`, as the first three fields of an
// expression, so a job comes due at a known distance.
std::string expression_at(cronkit::LocalTime now, std::int64_t ahead) {
  const std::int64_t micros = now.time_since_epoch().count();
  std::int64_t second_of_day = (micros / cronkit::kMicrosPerSecond) % 86'400;
  // The remainder takes the sign of the dividend, so a time before the epoch gives a negative one:
  // -1 becomes 86399, or 23:59:59.
  if (second_of_day < 0) second_of_day += 86'400;
  // Wraps past midnight: 23:00:00 is 82800, and 7200 more gives 90000, which wraps to 3600, or
  // 01:00:00.
  const std::int64_t target = (second_of_day + ahead) % 86'400;
  // Fields run seconds, minutes, hours, so 3661 gives "1 1 1 * * ?".
  return std::to_string(target % 60) + " " + std::to_string(target / 60 % 60) + " " +
         std::to_string(target / 3'600) + " * * ?";
}

TEST(NextRun, SchedulerWithoutJobGivesZero) {
  Cron<LocalClock, NullLock> cron;
  EXPECT_EQ(QStringLiteral("0s"), TimeUtils::nextRun(cron));
}

TEST(NextRun, JobDueNowGivesZero) {
  Cron<LocalClock, NullLock> cron;
  ASSERT_TRUE(cron.add_schedule("every second", "* * * * * ?", [](const auto&) {}));
  // An empty scheduler also yields "0s", so the job must be known to be there for the next check
  // to mean anything.
  ASSERT_EQ(1u, cron.count());
  EXPECT_EQ(QStringLiteral("0s"), TimeUtils::nextRun(cron));
}

// The remaining time is read between two probes of the scheduler, so the text
// must be one of the truncated counts they bracket; rounding up falls outside.
TEST(NextRun, TruncatesTimeLeftToWholeSeconds) {
  Cron<LocalClock, NullLock> cron;
  const std::int64_t ahead = 2 * 3'600;
  // The target is computed from the scheduler's own clock, so both agree on the local time of day.
  ASSERT_TRUE(cron.add_schedule("later", expression_at(cron.clock().now(), ahead),
                                [](const auto&) {}));
  ASSERT_EQ(1u, cron.count());

  const auto before = std::chrono::duration_cast<std::chrono::seconds>(cron.time_to_next_run());
  const QString text = TimeUtils::nextRun(cron);
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(cron.time_to_next_run());

  ASSERT_LE(before.count(), ahead);
  // Tolerates a slow run of just under ten minutes, and keeps the loop below to at most 600
  // values.
  ASSERT_GT(after.count(), ahead - 600);
  std::set<QString> allowed;
  // Time left shrinks, so the later probe is the lower bound. Probes of 7199 and 7198 allow
  // "1h59m59s" and "1h59m58s".
  for (auto s = after; s <= before; ++s) {
    allowed.insert(QString::fromStdString(TimeUtils::beautify_duration(s)));
  }
  EXPECT_TRUE(allowed.count(text) == 1) << text.toStdString();
  // The allowed set comes from the formatter itself, so this checks the hours independently: 7200
  // reads "2h00m00s", and 6601 to 7199 start with "1h".
  EXPECT_TRUE(text.startsWith(QLatin1String("1h")) || text == QLatin1String("2h00m00s"))
      << text.toStdString();
}

}  // namespace
