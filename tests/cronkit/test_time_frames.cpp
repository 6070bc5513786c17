// The three frames of time kept apart by type, the conversions between the
// real and the wall-clock frame at the edges of the range, and the clocks a
// scheduler is handed: the local present, and the C library's zone read again
// once a minute of the set's own steady time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "ManualClock.h"
#include "ManualClocks.h"
#include "ScopedZone.h"
#include "cronkit/cronkit.h"

namespace {

using cronkit::Duration;
using cronkit::LocalTime;
using cronkit::SteadyTime;
using cronkit::SysTime;
using std::chrono::seconds;

// A reading of one frame is never taken for another, not even explicitly.
static_assert(!std::is_convertible_v<SysTime, LocalTime>);
static_assert(!std::is_convertible_v<LocalTime, SysTime>);
static_assert(!std::is_constructible_v<LocalTime, SysTime>);
static_assert(!std::is_constructible_v<SysTime, LocalTime>);
static_assert(!std::is_convertible_v<SteadyTime, SysTime>);
static_assert(!std::is_convertible_v<SysTime, SteadyTime>);

// Nor by the engine's functions: each takes the frame it means.
template <typename T>
constexpr bool plans_from = requires(const cronkit::CronSchedule& s, T t) { s.calculate_from(t); };
static_assert(plans_from<LocalTime>);
static_assert(!plans_from<SysTime>);

template <typename T>
constexpr bool ticks_at = requires(cronkit::Cron<cronkit_test::ManualClock, cronkit::NullLock> c, T t) { c.tick(t); };
static_assert(ticks_at<LocalTime>);
static_assert(!ticks_at<SysTime>);

template <typename Wall, typename Real>
constexpr bool finds_real_run = requires(const cronkit::CronSchedule& s, Wall planned, Real from,
                                         const cronkit::ICronClock& zone) {
  cronkit::next_real_run(s, planned, from, zone);
};
static_assert(finds_real_run<LocalTime, SysTime>);
static_assert(!finds_real_run<SysTime, SysTime>);
static_assert(!finds_real_run<LocalTime, LocalTime>);
static_assert(!finds_real_run<SysTime, LocalTime>);

template <typename T>
constexpr bool written_with_offset = requires(T t, const cronkit::ICronClock& zone) { cronkit::iso_8601(t, zone); };
static_assert(written_with_offset<SysTime>);
static_assert(!written_with_offset<LocalTime>);

template <typename T>
constexpr bool offset_asked_at = requires(const cronkit::Clocks& clocks, T t) { clocks.utc_offset(t); };
static_assert(offset_asked_at<SysTime>);
static_assert(!offset_asked_at<LocalTime>);

// A local clock keeps a pointer to its set: never to one about to go.
static_assert(std::is_constructible_v<cronkit::LocalClock, const cronkit_test::ManualClocks&>);
static_assert(!std::is_constructible_v<cronkit::LocalClock, cronkit_test::ManualClocks&&>);

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr seconds kTwoHours{2 * 3600};

TEST(FrameConversions, OffsetAddedToTheRealInstant) {
  const SysTime real{Duration{1'000'000'000'000'000}};
  EXPECT_EQ(LocalTime{Duration{1'000'007'200'000'000}}, cronkit::to_local(real, kTwoHours));
  EXPECT_EQ(real, cronkit::to_sys(cronkit::to_local(real, kTwoHours), kTwoHours));
  EXPECT_EQ(LocalTime{Duration{999'994'600'000'000}}, cronkit::to_local(real, seconds{-5400}));
  LocalTime local{};
  ASSERT_TRUE(cronkit::checked_to_local(real, kTwoHours, local));
  EXPECT_EQ(cronkit::to_local(real, kTwoHours), local);
  SysTime back{};
  ASSERT_TRUE(cronkit::checked_to_sys(local, kTwoHours, back));
  EXPECT_EQ(real, back);
}

TEST(FrameConversions, CheckedFormsStopAtTheEndsOfTheRange) {
  struct Case {
    std::int64_t count;
    std::int64_t offset_seconds;
    bool to_local_fits;  // count + offset
    bool to_sys_fits;    // count - offset
  };
  for (const Case c : {Case{kMax - 7'200'000'000, 7200, true, true}, Case{kMax - 7'199'999'999, 7200, false, true},
                       Case{kMin + 7'200'000'000, 7200, true, true}, Case{kMin + 7'199'999'999, 7200, true, false},
                       Case{kMin + 7'199'999'999, -7200, false, true}, Case{kMax, 0, true, true},
                       Case{0, kMax / 1'000'000 + 1, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.offset_seconds);
    const LocalTime untouched_local{Duration{42}};
    LocalTime local = untouched_local;
    EXPECT_EQ(c.to_local_fits, cronkit::checked_to_local(SysTime{Duration{c.count}}, seconds{c.offset_seconds}, local));
    if (!c.to_local_fits) {
      EXPECT_EQ(untouched_local, local);
    }
    const SysTime untouched_real{Duration{42}};
    SysTime real = untouched_real;
    EXPECT_EQ(c.to_sys_fits, cronkit::checked_to_sys(LocalTime{Duration{c.count}}, seconds{c.offset_seconds}, real));
    if (!c.to_sys_fits) {
      EXPECT_EQ(untouched_real, real);
    }
  }
}

TEST(FrameConversions, HelpersWorkInEveryFrame) {
  EXPECT_EQ(SteadyTime{Duration{-2'000'000}}, cronkit::start_of_second(SteadyTime{Duration{-1'000'001}}));
  EXPECT_EQ(SysTime{Duration{3'000'000}}, cronkit::start_of_second(SysTime{Duration{3'999'999}}));
  EXPECT_EQ(Duration{kMax}, cronkit::saturating_difference(SysTime{Duration{kMax}}, SysTime{Duration{-1}}));
  EXPECT_EQ(Duration{kMin}, cronkit::saturating_difference(SteadyTime{Duration{kMin}}, SteadyTime{Duration{1}}));
  LocalTime out{Duration{7}};
  EXPECT_FALSE(cronkit::checked_add(LocalTime{Duration{kMax}}, Duration{1}, out));
  EXPECT_EQ(LocalTime{Duration{7}}, out);
  SteadyTime steady{};
  EXPECT_TRUE(cronkit::checked_add(SteadyTime{Duration{5}}, Duration{-6}, steady));
  EXPECT_EQ(SteadyTime{Duration{-1}}, steady);
}

TEST(Clocks, LocalNowIsTheSystemTimeUnderItsOffset) {
  cronkit_test::ManualClocks clocks(seconds{-9 * 3600 - 1800});
  clocks.set_system(SysTime{Duration{1'700'000'000'250'000}});
  EXPECT_EQ(LocalTime{Duration{1'699'965'800'250'000}}, clocks.local_now());
  const cronkit::LocalClock clock(clocks);
  EXPECT_EQ(clocks.local_now(), clock.now());
  EXPECT_EQ(clocks.system_now(), clock.system_now());
  EXPECT_EQ(seconds{-9 * 3600 - 1800}, clock.utc_offset(SysTime{}));
}

TEST(Clocks, TheProcessClocksAreOneSet) {
  EXPECT_EQ(&cronkit::Clocks::system(), &cronkit::Clocks::system());
  const SteadyTime before = cronkit::Clocks::system().steady_now();
  EXPECT_LE(before, cronkit::Clocks::system().steady_now());
}

// tzset is what makes the C library see a new TZ; the zone calls it again only
// once a minute of the steady time it is read with.
TEST(CLibraryZone, ReadAgainOnceAMinuteOfTheSetsSteadyTime) {
  cronkit_test::ScopedZone zone("UTC0");
  cronkit_test::ManualClocks clocks(SysTime{Duration{1'700'000'000'000'000}}, SteadyTime{Duration{-30'000'000}});
  const SysTime at = clocks.system_now();
  EXPECT_EQ(seconds{0}, clocks.utc_offset(at));  // the first read reads the zone
  setenv("TZ", cronkit_test::kKolkata, 1);
  clocks.advance_steady(Duration{59'999'999});
  EXPECT_EQ(seconds{0}, clocks.utc_offset(at));
  clocks.advance_steady(Duration{1});
  EXPECT_EQ(seconds{5 * 3600 + 1800}, clocks.utc_offset(at));
  // Another set keeps its own minute: it has not read the zone yet.
  setenv("TZ", "UTC0", 1);
  cronkit_test::ManualClocks other(at, SteadyTime{});
  EXPECT_EQ(seconds{0}, other.utc_offset(at));
}

}  // namespace
