// The scheduler core driven by a clock the test sets: ticking, the one-second
// hold, recomputes after clock jumps, removal by name, and the local clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "cronkit/civil.h"
#include "cronkit/cronkit.h"
#include "ManualClock.h"

namespace {

using cronkit::CronData;
using cronkit::CronSchedule;
using cronkit::Duration;
using cronkit::TaskInformation;
using cronkit::LocalTime;
using cronkit_test::ManualClock;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

using TestCron = cronkit::Cron<ManualClock, cronkit::NullLock>;

LocalTime at(std::int64_t y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  LocalTime t{};
  EXPECT_TRUE(cronkit::civil::join(cronkit::civil::days_from_date(y, mo, d),
                                   ((h * 60 + mi) * 60 + s) * cronkit::kMicrosPerSecond, t));
  return t;
}

// Records each run: the task's name, its lateness and the run's order.
struct RunLog {
  struct Run {
    std::string name;
    Duration delay;
  };
  std::vector<Run> runs;
  cronkit::JobCallback job() {
    return [this](const TaskInformation& info) { runs.push_back({info.get_name(), info.get_delay()}); };
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const Run& r : runs) n += r.name == name ? 1 : 0;
    return n;
  }
};

class CronTick : public ::testing::Test {
 protected:
  void add(const std::string& name, const std::string& expression, LocalTime clock_time) {
    cron.clock().set(clock_time);
    ASSERT_TRUE(cron.add_schedule(name, expression, log.job())) << expression;
  }
  std::size_t tick_at(LocalTime t) {
    cron.clock().set(t);
    return cron.tick(t);
  }

  TestCron cron;
  RunLog log;
};

TEST_F(CronTick, FirstTickRunsOverdueTaskWithoutRecompute) {
  const LocalTime ten = at(2024, 3, 4, 10);
  add("noon", "0 0 12 * * ?", ten);
  ASSERT_EQ(1u, cron.count());
  EXPECT_EQ(at(2024, 3, 4, 12), cron.task(0).next_time);
  // Five hours after the epoch-valued previous tick would be a recompute on any
  // later tick; the first one runs what is due instead.
  EXPECT_EQ(1u, tick_at(at(2024, 3, 4, 14)));
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_EQ(Duration{hours{2}}, log.runs[0].delay);
  EXPECT_EQ(at(2024, 3, 5, 12), cron.task(0).next_time);
}

TEST_F(CronTick, AddedTaskIsPlannedOnTheWholeSecond) {
  const LocalTime t = at(2024, 3, 4, 10);
  // Added at 09:59:59.7: planned for 10:00:00, not 10:00:00.7.
  add("minute", "0 * * * * ?", t - milliseconds{300});
  EXPECT_EQ(t, cron.task(0).next_time);
  // Matching the present second: planned for its start, so due at once.
  add("every", "* * * * * ?", t + milliseconds{400});
  EXPECT_EQ(t, cron.task(1).next_time);
}

TEST_F(CronTick, TickWithinOneSecondSeesThePreviousTime) {
  const LocalTime t = at(2024, 3, 4, 10);
  add("minute", "0 * * * * ?", t - milliseconds{300});  // planned for t
  EXPECT_EQ(0u, tick_at(t - milliseconds{300}));
  EXPECT_EQ(0u, tick_at(t + milliseconds{200}));  // held at t - 0.3 s
  EXPECT_EQ(1u, tick_at(t + milliseconds{700}));
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_EQ(Duration{milliseconds{700}}, log.runs[0].delay);
  // Searched again from the tick time plus one second: a fractional tick time
  // carries its fraction on.
  EXPECT_EQ(at(2024, 3, 4, 10, 1) + milliseconds{700}, cron.task(0).next_time);
}

TEST_F(CronTick, HeldTicksDoNotRunATaskTheirOwnTimeHasPassed) {
  const LocalTime t = at(2024, 3, 4, 10);
  add("minute", "0 * * * * ?", t - milliseconds{700});  // planned for t
  EXPECT_EQ(0u, tick_at(t - milliseconds{700}));
  EXPECT_EQ(0u, tick_at(t));
  EXPECT_EQ(0u, tick_at(t + milliseconds{200}));
  EXPECT_EQ(0u, tick_at(t - milliseconds{1600}));  // backwards by less than a second: held too
  EXPECT_EQ(1u, tick_at(t + milliseconds{300}));
  EXPECT_EQ(Duration{milliseconds{300}}, log.runs.at(0).delay);
}

TEST_F(CronTick, ClockSetForwardFiveHoursRecomputesWithoutMakingUpRuns) {
  add("hourly", "0 0 * * * ?", at(2024, 3, 4, 10, 0, 1));
  EXPECT_EQ(0u, tick_at(at(2024, 3, 4, 10, 0, 1)));
  EXPECT_EQ(0u, tick_at(at(2024, 3, 4, 15, 0, 1)));
  EXPECT_TRUE(log.runs.empty());
  EXPECT_EQ(at(2024, 3, 4, 16), cron.task(0).next_time);
}

TEST_F(CronTick, ClockSetForwardOntoAMatchingSecondRunsInThatTick) {
  add("hourly", "0 0 * * * ?", at(2024, 3, 4, 10, 0, 1));
  EXPECT_EQ(0u, tick_at(at(2024, 3, 4, 10, 0, 1)));
  EXPECT_EQ(1u, tick_at(at(2024, 3, 4, 15)));
  EXPECT_EQ(Duration::zero(), log.runs.at(0).delay);
  EXPECT_EQ(at(2024, 3, 4, 16), cron.task(0).next_time);
}

TEST_F(CronTick, TwoHourJumpRunsEachPassedTaskOnceLate) {
  const LocalTime start = at(2024, 3, 31, 1, 59, 59);
  add("two", "0 0 2 * * ?", start);
  add("half", "0 30 2 * * ?", start);
  add("hourly", "0 0 * * * ?", start);
  EXPECT_EQ(0u, tick_at(start));
  // Daylight saving starts: the wall clock jumps from 02:00 to 04:00.
  const LocalTime after = at(2024, 3, 31, 4, 0, 1);
  EXPECT_EQ(3u, tick_at(after));
  EXPECT_EQ(1, log.count("two"));
  EXPECT_EQ(1, log.count("half"));
  EXPECT_EQ(1, log.count("hourly"));  // 02:00, 03:00 and 04:00 passed: one run
  for (const RunLog::Run& r : log.runs) {
    const Duration expected = r.name == "half" ? Duration{minutes{90} + seconds{1}} : Duration{hours{2} + seconds{1}};
    EXPECT_EQ(expected, r.delay) << r.name;
  }
  // Next runs come from the tick time plus one second, and the queue is sorted.
  ASSERT_EQ(3u, cron.count());
  EXPECT_EQ(at(2024, 3, 31, 5), cron.task(0).next_time);
  EXPECT_EQ(at(2024, 4, 1, 2), cron.task(1).next_time);
  EXPECT_EQ(at(2024, 4, 1, 2, 30), cron.task(2).next_time);
}

TEST_F(CronTick, ClockBackOneHourRunsNothingUntilWallClockCatchesUp) {
  const LocalTime start = at(2024, 10, 27, 2);
  add("twice", "0 30 2 * * ?", start);  // 02:30 occurs twice tonight
  add("later", "0 30 3 * * ?", start);
  // Tick every minute from 02:00 to 02:59, then daylight saving ends and the
  // wall clock shows 02:00 again; tick on to 03:30.
  std::vector<std::size_t> ran;
  for (int m = 0; m < 60; ++m) ran.push_back(tick_at(at(2024, 10, 27, 2, m)));
  for (int m = 0; m < 90; ++m) ran.push_back(tick_at(at(2024, 10, 27, 2) + minutes{m}));
  EXPECT_EQ(1, log.count("twice"));
  EXPECT_EQ(0, log.count("later"));
  EXPECT_EQ(1u, ran[30]);  // the first 02:30
  EXPECT_EQ(0u, ran[60 + 30]);  // not the second
  EXPECT_EQ(1u, tick_at(at(2024, 10, 27, 3, 30)));
  EXPECT_EQ(1, log.count("later"));
  EXPECT_EQ(Duration::zero(), log.runs.back().delay);
}

// The wall clock set back between two ticks: a repeating task is planned
// from the new time at once, a fixed-time one keeps its plan unless the step
// is three hours or more.
TEST_F(CronTick, ClockSetBackReplansRepeatingTasksAndKeepsFixedTimes) {
  struct Case {
    const char* expression;
    std::int64_t back_seconds;
    LocalTime next;  // planned after the tick at the new time
  };
  const LocalTime ran = at(2024, 3, 4, 10, 30);
  for (const Case& c : {Case{"0 */15 * * * ?", 5, at(2024, 3, 4, 10, 30)},
                        Case{"0 */15 * * * ?", 3600, at(2024, 3, 4, 9, 45)},
                        Case{"0 30 10 * * ?", 5, at(2024, 3, 5, 10, 30)},
                        Case{"0 30 10 * * ?", 3600, at(2024, 3, 5, 10, 30)},
                        Case{"0 30 10 * * ?", 3 * 3600 + 1, at(2024, 3, 4, 10, 30)}}) {
    TestCron fresh;
    RunLog runs;
    fresh.clock().set(ran);
    ASSERT_TRUE(fresh.add_schedule("t", c.expression, runs.job()));
    EXPECT_EQ(1u, fresh.tick(ran));
    const LocalTime back = ran + seconds{1} - seconds{c.back_seconds};
    fresh.clock().set(back);
    EXPECT_EQ(0u, fresh.tick(back)) << c.expression << " back " << c.back_seconds << " s";
    EXPECT_EQ(c.next, fresh.task(0).next_time) << c.expression << " back " << c.back_seconds << " s";
  }
}

TEST_F(CronTick, EverySecondTickedEveryHalfSecondRunsInAlternateTicks) {
  const LocalTime t = at(2024, 3, 4, 10);
  add("every", "* * * * * ?", t);
  std::vector<std::size_t> ran;
  for (int i = 0; i < 20; ++i) ran.push_back(tick_at(t + milliseconds{500 * i}));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(i % 2 == 0 ? 1u : 0u, ran[i]) << "tick " << i;
  for (const RunLog::Run& r : log.runs) EXPECT_EQ(Duration::zero(), r.delay);
}

TEST_F(CronTick, ClearKeepsTickHistory) {
  const LocalTime t = at(2024, 3, 4, 10);
  add("every", "* * * * * ?", t);
  EXPECT_EQ(1u, tick_at(t));
  cron.clear_tasks();
  EXPECT_EQ(0u, cron.count());
  // Added again at t + 0.5 s the task is planned for the start of that second,
  // t; the tick is held at t, which has come.
  add("every", "* * * * * ?", t + milliseconds{500});
  EXPECT_EQ(1u, tick_at(t + milliseconds{500}));
  EXPECT_EQ(1u, tick_at(t + milliseconds{1000}));
}

TEST_F(CronTick, JobMayRecalculateAndAskForTheNextRun) {
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  Duration seen{-1};
  ASSERT_TRUE(cron.add_schedule("self", "0 * * * * ?", [this, &seen](const TaskInformation&) {
    cron.recalculate_all();
    seen = cron.time_to_next_run();
  }));
  EXPECT_EQ(1u, tick_at(t));
  // Recomputed from the clock's now + 1 s inside the job: the next minute.
  EXPECT_EQ(Duration{seconds{60}}, seen);
  EXPECT_EQ(at(2024, 3, 4, 10, 1), cron.task(0).next_time);
}

TEST_F(CronTick, EmptyCallbackRunsNothingAndDoesNotThrow) {
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  ASSERT_TRUE(cron.add_schedule("empty", "* * * * * ?", cronkit::JobCallback{}));
  std::size_t ran = 0;
  EXPECT_NO_THROW(ran = cron.tick(t));
  EXPECT_EQ(1u, ran);
  EXPECT_EQ(t + seconds{1}, cron.task(0).next_time);
}

// The last instant of the 64-bit range is on 294247-01-10 at 04:00:54.775807;
// a task that runs there has no next run.
constexpr std::int64_t kLastYear = 294247;

TEST_F(CronTick, SameNamedTasksLoseTheFirstInQueueOrder) {
  add("x", "* * * * * ?", at(kLastYear, 1, 10, 3, 59, 59));  // planned 03:59:59, runs again every second
  add("x", "0 0 4 * * ?", at(kLastYear, 1, 10, 3, 59, 59));  // planned 04:00:00, then nothing
  ASSERT_EQ(2u, cron.count());
  EXPECT_EQ(2u, tick_at(at(kLastYear, 1, 10, 4)));
  // The second one found no next run; the first "x" in the queue was erased.
  ASSERT_EQ(1u, cron.count());
  EXPECT_FALSE(cron.task(0).valid);
  EXPECT_EQ(at(kLastYear, 1, 10, 4), cron.task(0).next_time);
}

TEST_F(CronTick, EntryAfterARemovedOneStillRunsInTheSameTick) {
  add("ends", "59 59 3 * * ?", at(kLastYear, 1, 10, 3, 59, 59));  // no 03:59:59 the day after
  add("goes on", "* * * * * ?", at(kLastYear, 1, 10, 4));
  EXPECT_EQ(2u, tick_at(at(kLastYear, 1, 10, 4)));
  EXPECT_EQ(1, log.count("ends"));
  EXPECT_EQ(1, log.count("goes on"));
  ASSERT_EQ(1u, cron.count());
  EXPECT_EQ("goes on", cron.task(0).name);
}

TEST(CronSchedule, ValidExpressionWithoutARunIsAcceptedButNotQueued) {
  TestCron cron;
  cron.clock().set(at(kLastYear, 1, 10, 4));
  int runs = 0;
  EXPECT_TRUE(cron.add_schedule("new year", "0 0 0 1 1 ?", [&runs](const TaskInformation&) { ++runs; }));
  EXPECT_EQ(0u, cron.count());
  EXPECT_EQ(0, runs);
}

TEST(CronSchedule, InvalidExpressionIsRefusedAndQueuesNothing) {
  TestCron cron;
  cron.clock().set(at(2024, 3, 4, 10));
  ASSERT_TRUE(cron.add_schedule("ok", "0 0 12 * * ?", [](const TaskInformation&) {}));
  for (const char* text : {"* * * * * *", "0 0 0 30 2 ?", "0 0 12 * *", ""}) {
    EXPECT_FALSE(cron.add_schedule("bad", text, [](const TaskInformation&) {})) << text;
  }
  EXPECT_EQ(1u, cron.count());
  EXPECT_EQ("ok", cron.task(0).name);
}

TEST(CronSchedule, AddScheduleKeepsQueueSortedAndIncludesThePresentSecond) {
  TestCron cron;
  const LocalTime t = at(2024, 3, 4, 10, 0, 0) + milliseconds{250};
  cron.clock().set(t);
  const auto job = [](const TaskInformation&) {};
  ASSERT_TRUE(cron.add_schedule("late", "0 0 22 * * ?", job));
  ASSERT_TRUE(cron.add_schedule("now", "0 0 10 * * ?", job));
  ASSERT_TRUE(cron.add_schedule("soon", "0 30 10 * * ?", job));
  ASSERT_EQ(3u, cron.count());
  EXPECT_EQ("now", cron.task(0).name);
  EXPECT_EQ(t - milliseconds{250}, cron.task(0).next_time);  // this very second, from its start
  EXPECT_EQ("soon", cron.task(1).name);
  EXPECT_EQ("late", cron.task(2).name);
}

TEST(CronSchedule, TimeToNextRun) {
  TestCron cron;
  EXPECT_EQ(Duration::zero(), cron.time_to_next_run());
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  ASSERT_TRUE(cron.add_schedule("soon", "30 1 10 * * ?", [](const TaskInformation&) {}));
  EXPECT_EQ(Duration{seconds{90}}, cron.time_to_next_run());
  cron.clock().set(t + minutes{5});
  EXPECT_EQ(Duration::zero(), cron.time_to_next_run());  // overdue: never negative
}

TEST(CronSchedule, RecalculateAllSearchesFromNowPlusOneSecondWithoutSorting) {
  TestCron cron;
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  const auto job = [](const TaskInformation&) {};
  ASSERT_TRUE(cron.add_schedule("eleven", "0 0 11 * * ?", job));
  ASSERT_TRUE(cron.add_schedule("noon", "0 0 12 * * ?", job));
  cron.clock().set(at(2024, 3, 4, 11, 30));
  cron.recalculate_all();
  EXPECT_EQ("eleven", cron.task(0).name);
  EXPECT_EQ(at(2024, 3, 5, 11), cron.task(0).next_time);
  EXPECT_EQ(at(2024, 3, 4, 12), cron.task(1).next_time);
}

TEST(CronTask, FreshTaskState) {
  cronkit::Task task("name", CronSchedule(CronData::create("0 0 12 * * ?")), [](const TaskInformation&) {});
  EXPECT_EQ(Duration{seconds{-1}}, task.get_delay());
  EXPECT_EQ("name", task.get_name());
  EXPECT_FALSE(task.valid);
  EXPECT_EQ(LocalTime{}, task.next_time);
  EXPECT_EQ(LocalTime{}, task.previous_run);
  EXPECT_FALSE(task.is_expired(at(2024, 3, 4, 13)));  // nothing found yet
}

TEST(CronTask, CalculateNextAndExpiry) {
  cronkit::Task task("name", CronSchedule(CronData::create("0 0 12 * * ?")), [](const TaskInformation&) {});
  ASSERT_TRUE(task.calculate_next(at(2024, 3, 4, 10)));
  EXPECT_TRUE(task.valid);
  EXPECT_EQ(at(2024, 3, 4, 12), task.next_time);
  EXPECT_EQ(at(2024, 3, 4, 11, 59, 59), task.previous_run);
  struct Case {
    LocalTime now;
    bool expired;
    Duration until;
  };
  for (const Case c : {Case{at(2024, 3, 4, 11), false, Duration{hours{1}}},
                       Case{at(2024, 3, 4, 12), true, Duration::zero()},
                       Case{at(2024, 3, 4, 13), true, Duration::zero()}}) {
    EXPECT_EQ(c.expired, task.is_expired(c.now));
    EXPECT_EQ(c.until, task.time_until_expiry(c.now));
  }
  // A failed search keeps the times but marks the task as having none.
  cronkit::Task never("never", CronSchedule(CronData{}), [](const TaskInformation&) {});
  never.next_time = at(2024, 3, 4, 12);
  EXPECT_FALSE(never.calculate_next(at(2024, 3, 4, 10)));
  EXPECT_FALSE(never.valid);
  EXPECT_EQ(at(2024, 3, 4, 12), never.next_time);
  EXPECT_FALSE(never.is_expired(at(2024, 3, 4, 13)));
}

TEST(CronTaskQueue, PushRemoveAndSort) {
  cronkit::TaskQueue<cronkit::NullLock> queue;
  const CronSchedule schedule(CronData::create("0 0 12 * * ?"));
  auto make = [&schedule](const std::string& name, LocalTime next) {
    cronkit::Task t(name, schedule, [](const TaskInformation&) {});
    t.next_time = next;
    return t;
  };
  cronkit::Task a = make("a", at(2024, 3, 3));
  cronkit::Task b1 = make("b", at(2024, 3, 1));
  cronkit::Task b2 = make("b", at(2024, 3, 2));
  queue.push(a);
  queue.push(b1);
  queue.push(b2);
  EXPECT_EQ("a", queue[0].name);  // push does not sort
  queue.sort();
  EXPECT_EQ(at(2024, 3, 1), queue[0].next_time);
  EXPECT_EQ(at(2024, 3, 2), queue[1].next_time);
  EXPECT_EQ(at(2024, 3, 3), queue[2].next_time);
  queue.remove(b2);  // by name: the first "b" in queue order goes
  ASSERT_EQ(2u, queue.size());
  EXPECT_EQ(at(2024, 3, 2), queue[0].next_time);
  cronkit::Task c = make("c", at(2024, 3, 9));
  queue.remove(c);
  EXPECT_EQ(2u, queue.size());
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

TEST(CronLocking, WorksOverARealMutex) {
  cronkit::Cron<ManualClock, std::mutex> cron;
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  int runs = 0;
  ASSERT_TRUE(cron.add_schedule("m", "* * * * * ?", [&runs](const TaskInformation&) { ++runs; }));
  EXPECT_EQ(1u, cron.tick(t));
  EXPECT_EQ(1, runs);
}

// The local clock under time-zone rules set in the environment (POSIX rule
// strings need no zone database).
class LocalClockZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_tz_ = old != nullptr;
    if (had_tz_) old_tz_ = old;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // The real instant whose UTC fields these are.
  static cronkit::SysTime utc(std::int64_t y, unsigned mo, unsigned d, int h) {
    return cronkit::to_sys(at(y, mo, d, h), seconds{0});
  }

  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(LocalClockZone, OffsetIncludesDaylightSaving) {
  const cronkit::LocalClock clock;
  use("UTC0");
  EXPECT_EQ(seconds{0}, clock.utc_offset(utc(2024, 1, 15, 12)));
  use("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(seconds{-5 * 3600}, clock.utc_offset(utc(2024, 1, 15, 12)));
  EXPECT_EQ(seconds{-4 * 3600}, clock.utc_offset(utc(2024, 7, 15, 12)));
  // The switch on 2024-03-10 at 07:00 UTC; the offset changes on that second.
  EXPECT_EQ(seconds{-5 * 3600}, clock.utc_offset(utc(2024, 3, 10, 7) - milliseconds{1}));
  EXPECT_EQ(seconds{-4 * 3600}, clock.utc_offset(utc(2024, 3, 10, 7)));
  use("<+0530>-5:30");
  EXPECT_EQ(seconds{5 * 3600 + 1800}, clock.utc_offset(utc(2024, 7, 15, 12)));
}

TEST_F(LocalClockZone, NowIsSystemTimePlusOffset) {
  use("<+0530>-5:30");
  const cronkit::LocalClock clock;
  const auto before = std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  const LocalTime local = clock.now();
  const auto after = std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  const seconds offset{5 * 3600 + 1800};
  EXPECT_LE(cronkit::to_local(before, offset), local);
  EXPECT_GE(cronkit::to_local(after, offset), local);
}

}  // namespace
