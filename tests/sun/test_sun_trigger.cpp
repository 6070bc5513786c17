// The sun trigger's runs and plan as the runner meets them: the plan ticked
// once a second over hand-set clocks runs at the instants its preview
// (Upcoming) lists; offsets and days; a place set while it runs, a zone
// changed, no place at all; the sentence's today and its polar note.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Instants.h"
#include "ManualClocks.h"
#include "ScopedZone.h"
#include "Places.h"
#include "SunEvents.h"
#include "SunTrigger.h"
#include "TriggerText.h"
#include "cronkit/civil.h"
#include "cronkit/clock.h"
#include "cronkit/real_time.h"

namespace {

using cronkit::SysTime;
using cronkit_test::ManualClocks;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

const sun::NamedPlace kBerlin{{52.52, 13.40}, "Berlin"};
const sun::NamedPlace kTromso{{69.65, 18.96}, "Tromsø"};

SysTime Utc(int y, unsigned m, unsigned d, unsigned h = 0, unsigned min = 0) { return cronkit_test::UtcAt(y, m, d, h, min); }

// The user's place for one test, and none after it.
class UserPlace {
 public:
  explicit UserPlace(std::optional<sun::NamedPlace> place) { sun::PlaceBook::Shared().SetUserPlace(std::move(place)); }
  ~UserPlace() { sun::PlaceBook::Shared().SetUserPlace(std::nullopt); }
};

std::unique_ptr<triggers::Trigger> Sun(const char* text) {
  std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(text);
  EXPECT_NE(trigger, nullptr) << text;
  return trigger;
}

// The runs a plan makes, ticked once a second from `from` until `until`.
std::vector<SysTime> Ticked(const triggers::Trigger& trigger, ManualClocks& clocks, SysTime from, SysTime until) {
  clocks.set_system(from);
  const std::unique_ptr<triggers::RunPlan> plan = trigger.Plan(clocks, "lamps");
  std::vector<SysTime> runs;
  for (SysTime t = from; t < until; t += seconds{1}) {
    clocks.set_system(t);
    clocks.advance_steady(seconds{1});
    if (plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t)))) runs.push_back(t);
    // Between runs, a jump to a second before the next: the plan needs no
    // tick of the seconds between.
    if (const std::optional<SysTime> next = plan->NextRun(t); next && *next > t + seconds{2})
      t = *next - seconds{2};
  }
  return runs;
}

TEST(SunTrigger, ThePlanRunsWhatThePreviewLists) {
  const UserPlace place(kBerlin);
  ManualClocks clocks(seconds{3600});  // Berlin in winter
  const SysTime from = Utc(2026, 1, 2, 12);  // a Friday
  for (const char* text : {"@sunset", "@sunset-30m MON-FRI", "@sunrise SAT,SUN", "@dusk+10m", "@dawn-1h15m"}) {
    SCOPED_TRACE(text);
    const std::unique_ptr<triggers::Trigger> trigger = Sun(text);
    const std::vector<SysTime> preview = trigger->Upcoming(from, clocks, 5);
    ASSERT_EQ(preview.size(), 5u);
    EXPECT_EQ(Ticked(*trigger, clocks, from, preview.back() + seconds{1}), preview);
  }
}

TEST(SunTrigger, OffsetsAndDaysFollowTheEventsDay) {
  const UserPlace place(kBerlin);
  ManualClocks clocks(seconds{7200});  // Berlin in summer
  const cronkit::LocalClock zone(clocks);
  const SysTime from = Utc(2026, 6, 5, 10);  // Friday
  const sun::Place berlin = kBerlin.place;
  const std::vector<SysTime> sets = sun::Events(sun::Event::kSunset, berlin, from, from + hours{24 * 8});
  ASSERT_GE(sets.size(), 7u);
  // Friday's, then Monday's (8 June) and on: 30 minutes earlier each.
  const std::vector<SysTime> weekdays = Sun("@sunset-30m MON-FRI")->Upcoming(from, clocks, 3);
  ASSERT_EQ(weekdays.size(), 3u);
  EXPECT_EQ(weekdays[0], sets[0] - minutes{30});
  EXPECT_EQ(weekdays[1], sets[3] - minutes{30});
  EXPECT_EQ(weekdays[2], sets[4] - minutes{30});
  // Six hours after Friday's sunset (21:3x) is past midnight, on Saturday: it still
  // is Friday's run, and Monday's sunset gives the next.
  const std::vector<SysTime> late = Sun("@sunset+6h FRI,MON")->Upcoming(from, clocks, 2);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0], sets[0] + hours{6});
  EXPECT_EQ(cronkit::civil::weekday_from_days(sun::LocalDay(late[0], zone)), 6u);  // a Saturday on the clock
  EXPECT_EQ(late[1], sets[3] + hours{6});
  // A run whose sunset has passed, but the run not yet, is still to come.
  const std::vector<SysTime> after = Sun("@sunset+1h")->Upcoming(sets[0] + minutes{5}, clocks, 1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], sets[0] + hours{1});
}

TEST(SunTrigger, ClockStepsNeitherRepeatNorLoseTheirPlan) {
  const UserPlace place(kBerlin);
  ManualClocks clocks(seconds{3600});
  const SysTime from = Utc(2026, 1, 2, 12);
  clocks.set_system(from);
  const std::unique_ptr<triggers::Trigger> trigger = Sun("@sunset");
  const std::vector<SysTime> sets = sun::Events(sun::Event::kSunset, kBerlin.place, from, from + hours{24 * 3});
  ASSERT_EQ(sets.size(), 3u);
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "lamps");
  auto tick = [&](SysTime t) {
    clocks.set_system(t);
    return plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t)));
  };
  EXPECT_FALSE(tick(sets[0] - seconds{1}));
  EXPECT_TRUE(tick(sets[0]));
  EXPECT_EQ(plan->NextRun(sets[0]), sets[1]);
  // Set back onto the second that ran: it does not run again.
  EXPECT_FALSE(tick(sets[0] - seconds{5}));
  EXPECT_FALSE(tick(sets[0]));
  // Set forward past tomorrow's sunset: the plan the clock passed is due at
  // once, as the runner sees it before it re-plans after the jump...
  const SysTime later = sets[1] + hours{1};
  EXPECT_EQ(plan->NextRun(later), later);
  // ...and after the re-plan, the sunset after the new present.
  clocks.set_system(later);
  plan->Replan();
  EXPECT_EQ(plan->NextRun(later), sets[2]);
}

TEST(SunTrigger, WithoutAPlaceNothingRunsUntilOneIsSet) {
  const UserPlace none(std::nullopt);
  cronkit_test::ScopedZone utc("UTC");
  sun::PlaceBook::Shared().ForgetZone();
  ManualClocks clocks(seconds{0});
  clocks.set_system(Utc(2026, 3, 1, 12));
  const std::unique_ptr<triggers::Trigger> trigger = Sun("@sunset");
  EXPECT_TRUE(trigger->Upcoming(clocks.system_now(), clocks, 5).empty());
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "lamps");
  EXPECT_EQ(plan->Queued(), 0u);
  EXPECT_FALSE(plan->NextRun(clocks.system_now()).has_value());
  EXPECT_NE(trigger->PlaceLine(clocks).find("the time zone UTC has no coordinates"), std::string::npos)
      << trigger->PlaceLine(clocks);
  EXPECT_NE(trigger->Situation(clocks.system_now(), clocks, cronkit::ClockStyle::twenty_four_hour).find("no place"),
            std::string::npos);
  // The place set while it runs: the next tick plans today's sunset.
  sun::PlaceBook::Shared().SetUserPlace(kBerlin);
  const SysTime t = clocks.system_now();
  EXPECT_FALSE(plan->Tick(t, cronkit::to_local(t, seconds{0})));
  ASSERT_EQ(plan->Queued(), 1u);
  const std::vector<SysTime> sets = sun::Events(sun::Event::kSunset, kBerlin.place, t, t + hours{24});
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(plan->NextRun(t), sets[0]);
  sun::PlaceBook::Shared().ForgetZone();
}

TEST(SunTrigger, TheZonesPlaceIsTheDefaultAndFollowsAChange) {
  const UserPlace none(std::nullopt);
  cronkit_test::ScopedZone berlin("Europe/Berlin");
  sun::PlaceBook::Shared().ForgetZone();
  ManualClocks clocks(seconds{3600});
  clocks.set_system(Utc(2026, 3, 1, 10));
  const std::unique_ptr<triggers::Trigger> trigger = Sun("@sunset");
  EXPECT_EQ(trigger->PlaceLine(clocks), "At Berlin, 52.5\u00b0 N 13.4\u00b0 E, the place of the time zone Europe/Berlin");
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "lamps");
  const std::optional<SysTime> in_berlin = plan->NextRun(clocks.system_now());
  ASSERT_TRUE(in_berlin.has_value());
  // The system's zone changes; within the minute the plan follows it to
  // Tokyo's sunset, which has passed today there: tomorrow's.
  cronkit_test::ScopedZone::Use("Asia/Tokyo");
  clocks.advance(seconds{61});
  const SysTime t = clocks.system_now();
  plan->Tick(t, cronkit::to_local(t, clocks.utc_offset(t)));
  const std::optional<SysTime> in_tokyo = plan->NextRun(t);
  ASSERT_TRUE(in_tokyo.has_value());
  const std::vector<SysTime> tokyo =
      sun::Events(sun::Event::kSunset, sun::PlaceOfZone("Asia/Tokyo")->place, t, t + hours{24});
  ASSERT_EQ(tokyo.size(), 1u);
  EXPECT_EQ(*in_tokyo, tokyo[0]);
  EXPECT_NE(*in_tokyo, *in_berlin);
  sun::PlaceBook::Shared().ForgetZone();
}

TEST(SunTrigger, AChangeOfTheOffsetMovesTheDays) {
  // The same instant is Monday in one zone and still Sunday in another: the
  // days follow the offset the plan sees.
  const UserPlace place(sun::NamedPlace{{0.0, 179.0}, ""});
  ManualClocks clocks(seconds{12 * 3600});
  const SysTime from = Utc(2026, 1, 4, 0);  // Sunday 00:00 UTC: Sunday 12:00 at +12
  clocks.set_system(from);
  const std::unique_ptr<triggers::Trigger> trigger = Sun("@sunset SUN");
  const std::unique_ptr<triggers::RunPlan> plan = trigger->Plan(clocks, "lamps");
  const std::optional<SysTime> first = plan->NextRun(from);
  ASSERT_TRUE(first.has_value());
  // About 06:00 UTC: 18:00 on Sunday at +12.
  EXPECT_LT(*first - from, hours{8});
  // At -12 that sunset is Saturday evening: Sunday's is the one a day later.
  ManualClocks west(seconds{-12 * 3600});
  west.set_system(from);
  const std::optional<SysTime> west_first = trigger->Plan(west, "lamps")->NextRun(from);
  ASSERT_TRUE(west_first.has_value());
  EXPECT_GT(*west_first - *first, hours{24} - minutes{2});
  EXPECT_LT(*west_first - *first, hours{24} + minutes{2});
}

TEST(SunTrigger, TheSentenceSaysTodaysTimeAndThePolarDays) {
  ManualClocks clocks(seconds{3600});
  clocks.set_system(Utc(2026, 1, 2, 9));  // Friday morning
  {
    const UserPlace place(kBerlin);
    const cronkit::LocalClock zone(clocks);
    const std::unique_ptr<triggers::Trigger> trigger = Sun("@sunset-30m MON-FRI");
    const std::optional<SysTime> run = sun::RunOfDay(sun::ReadSunText("@sunset-30m").spec.value(), kBerlin.place, zone,
                                                     sun::LocalDay(clocks.system_now(), zone));
    ASSERT_TRUE(run.has_value());
    const std::string clock = cronkit::iso_8601(*run, zone).substr(11, 5);
    EXPECT_EQ(trigger->Situation(clocks.system_now(), clocks, cronkit::ClockStyle::twenty_four_hour),
              "today " + clock + " at Berlin");
    // On a day that is not one of its days: the next run's day.
    EXPECT_EQ(Sun("@sunset MON")->Situation(clocks.system_now(), clocks, cronkit::ClockStyle::twenty_four_hour)
                  .rfind("Monday ", 0),
              0u);
  }
  {
    const UserPlace place(kTromso);
    ManualClocks summer(seconds{7200});
    summer.set_system(Utc(2026, 5, 10, 9));
    const std::string text = Sun("@sunset")->Situation(summer.system_now(), summer, cronkit::ClockStyle::twenty_four_hour);
    EXPECT_EQ(text.rfind("no sunset from ", 0), 0u) << text;
    EXPECT_NE(text.find(" May to "), std::string::npos) << text;
    EXPECT_NE(text.find(" July at Tromsø"), std::string::npos) << text;
  }
}

}  // namespace
