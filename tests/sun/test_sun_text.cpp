// A sun event as a task's text: what TriggerText makes of it, the sentence
// it gives, and the diagnosis with the text to type instead. Texts that are
// the engine's stay the engine's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "SunText.h"
#include "SunTrigger.h"
#include "Trigger.h"
#include "TriggerText.h"

namespace {

// A text that must be taken, with the spec and the sentence expected of it. The offset is signed
// minutes, negative before the event: "@dawn+1h15m" gives 75, "@sunset-30m" gives -30.
struct ValidCase {
  const char* text;
  sun::Event event;
  int offset_minutes;
  unsigned days;  // bit d for weekday d, Sunday = 0
  const char* meaning;
};

// GoogleTest finds this by the argument's type, so it must stay in the type's namespace; without
// it a failing case would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const ValidCase& c) { return out << '"' << c.text << '"'; }

class SunTextValidTest : public ::testing::TestWithParam<ValidCase> {};

// Takes each text through the same entry point as any task's text, then looks behind the Trigger
// interface at the spec that was read. Both diagnosis calls must stay silent for a text that
// parses.
TEST_P(SunTextValidTest, GivesASunTrigger) {
  const ValidCase& c = GetParam();
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(c.text);
  ASSERT_NE(trigger, nullptr);
  // The cast tells a sun trigger from one of the engine's, which Parse returns through the same
  // base type. The pointer is borrowed from `trigger` and ends with it.
  const auto* sun_trigger = dynamic_cast<const triggers::SunTrigger*>(trigger.get());
  ASSERT_NE(sun_trigger, nullptr);
  EXPECT_EQ(sun_trigger->Spec().event, c.event);
  EXPECT_EQ(sun_trigger->Spec().offset_minutes, c.offset_minutes);
  EXPECT_EQ(sun_trigger->Spec().days.bits(), c.days);
  EXPECT_EQ(trigger->Describe(cronkit::ClockStyle::twenty_four_hour), c.meaning);
  EXPECT_FALSE(triggers::Diagnose(c.text).has_value());
  EXPECT_FALSE(triggers::Diagnosis(c.text).has_value());
}

// Masks in the bit order of ValidCase::days: 0x3E is bits 1 to 5, Monday to Friday; 0x41 is bits 0
// and 6, Sunday and Saturday.
constexpr unsigned kEveryDay = 0x7F;
constexpr unsigned kWeekdays = 0x3E;
constexpr unsigned kWeekend = 0x41;

// The rows cover letter case, outer and doubled spaces, numeric days, and the limit of 6 hours
// from both sides: +6h is 360 and -360m is -360, both still taken. FRI-MON runs over the end of
// the week: Friday, Saturday, Sunday and Monday are bits 5, 6, 0 and 1, so 0x20 + 0x40 + 0x01 +
// 0x02 = 0x63.
INSTANTIATE_TEST_SUITE_P(
    Texts, SunTextValidTest,
    ::testing::Values(
        ValidCase{"@sunset", sun::Event::kSunset, 0, kEveryDay, "At sunset every day"},
        ValidCase{"@SunRise", sun::Event::kSunrise, 0, kEveryDay, "At sunrise every day"},
        ValidCase{"@sunset-30m", sun::Event::kSunset, -30, kEveryDay, "30 minutes before sunset every day"},
        ValidCase{"@sunset-30m MON-FRI", sun::Event::kSunset, -30, kWeekdays,
                  "30 minutes before sunset, Monday to Friday"},
        ValidCase{"@dusk+10m MON-FRI", sun::Event::kDusk, 10, kWeekdays, "10 minutes after dusk, Monday to Friday"},
        ValidCase{"@sunrise SAT,SUN", sun::Event::kSunrise, 0, kWeekend, "At sunrise on Saturdays and Sundays"},
        ValidCase{"@dawn+1h15m 1-5", sun::Event::kDawn, 75, kWeekdays, "1 hour 15 minutes after dawn, Monday to Friday"},
        ValidCase{"@dawn-1h *", sun::Event::kDawn, -60, kEveryDay, "1 hour before dawn every day"},
        ValidCase{"@sunset+6h", sun::Event::kSunset, 360, kEveryDay, "6 hours after sunset every day"},
        ValidCase{"@sunset-360m", sun::Event::kSunset, -360, kEveryDay, "6 hours before sunset every day"},
        ValidCase{"@sunrise+1M", sun::Event::kSunrise, 1, kEveryDay, "1 minute after sunrise every day"},
        ValidCase{"  @dusk  FRI-MON ", sun::Event::kDusk, 0, 0x63, "At dusk, Friday to Monday"},
        ValidCase{"@sunset MON,WED,FRI", sun::Event::kSunset, 0, 0x2A,
                  "At sunset on Mondays, Wednesdays and Fridays"}));

// A text that must be refused. Only a part of the message is given, so the rest of its wording can
// change without touching the table.
struct RefusedCase {
  const char* text;
  const char* message_part;
  const char* suggestion;  // "" for none
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << '"' << c.text << '"'; }

class SunTextRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A refusal has to show in three places at once: no trigger from Parse, a Diagnosis, and the same
// message from Diagnose.
TEST_P(SunTextRefusedTest, IsDiagnosed) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(triggers::Parse(c.text), nullptr);
  const std::optional<cronkit::Diagnosis> d = triggers::Diagnosis(c.text);
  ASSERT_TRUE(d.has_value());
  EXPECT_NE(d->message.find(c.message_part), std::string::npos) << d->message;
  EXPECT_EQ(triggers::Diagnose(c.text), d->message);
  // With no suggestion expected, one that is offered all the same is a failure, not merely
  // ignored.
  if (*c.suggestion == '\0') {
    EXPECT_FALSE(d->suggestion.has_value()) << *d->suggestion;
  } else {
    // Fatal, because the lines below read the suggestion.
    ASSERT_TRUE(d->suggestion.has_value());
    EXPECT_EQ(*d->suggestion, c.suggestion);
    // A suggestion is always a text that is taken.
    EXPECT_NE(triggers::Parse(*d->suggestion), nullptr);
    EXPECT_NE(d->message.find("did you mean '" + *d->suggestion + "'"), std::string::npos);
  }
}

// Hours and minutes have limits of their own: 6h1m and 361m are both one minute past the 6 hours,
// while 1h60m is only 120 minutes in all but is refused for its minutes part. Where a slip is
// mended, the days typed after it are kept in the suggestion.
INSTANTIATE_TEST_SUITE_P(
    Texts, SunTextRefusedTest,
    ::testing::Values(
        RefusedCase{"@sunsett", "no sun event", "@sunset"},
        RefusedCase{"@sunrse-30m MON-FRI", "no sun event", "@sunrise-30m MON-FRI"},
        RefusedCase{"@dsk", "no sun event", "@dusk"},
        RefusedCase{"@sunset -30m", "right after the event", "@sunset-30m"},
        RefusedCase{"@sunset -30m MON-FRI", "right after the event", "@sunset-30m MON-FRI"},
        RefusedCase{"@sunset-30", "needs a unit", "@sunset-30m"},
        RefusedCase{"@sunset+7h", "more than 6 hours", ""},
        RefusedCase{"@sunset+6h1m", "more than 6 hours", ""},
        RefusedCase{"@sunset+361m", "more than 6 hours", ""},
        RefusedCase{"@sunset+1h60m", "at most 59", ""},
        RefusedCase{"@sunset+", "no length", ""},
        RefusedCase{"@sunset+m", "not hours and minutes", ""},
        RefusedCase{"@sunset+30m1h", "not hours and minutes", ""},
        RefusedCase{"@sunset MON-FRI extra", "nothing may follow the days", "@sunset MON-FRI"},
        RefusedCase{"@sunset MON-FRU", "the days", ""},
        RefusedCase{"@sunset 8", "the days", ""}));

// Guards the border between the two readers: tolerance for misspelt events must not claim a text
// that the engine reads itself.
TEST(SunText, TheEnginesShorthandsStayItsOwn) {
  // "@daily" is close to no event; "@yearly" not at all: both the engine's.
  for (const char* text : {"@daily", "@hourly", "@yearly"}) {
    EXPECT_FALSE(sun::IsSunText(text)) << text;
    const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(text);
    ASSERT_NE(trigger, nullptr) << text;
    // A null cast is the pass here: the text did give a trigger, but not a sun trigger.
    EXPECT_EQ(dynamic_cast<const triggers::SunTrigger*>(trigger.get()), nullptr) << text;
  }
  // Far from every event and no shorthand: the engine's refusal.
  EXPECT_FALSE(sun::IsSunText("@tuesday"));
  // Not being a sun text does not make it valid: it must still be refused with a message.
  EXPECT_TRUE(triggers::Diagnose("@tuesday").has_value());
  EXPECT_FALSE(sun::IsSunText("0 0 12 * * ?"));
}

}  // namespace
