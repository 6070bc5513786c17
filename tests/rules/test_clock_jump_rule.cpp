// The clock-jump rule over pairs of clock readings: a pass that came late is
// no jump, a system clock that moved on at least two seconds further than the
// steady one is, and readings at the ends of the range neither overflow nor
// flip the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>

#include "ClockJumpRule.h"
#include "cronkit/time.h"

namespace {

using cronkit::Duration;
using cronkit::SteadyTime;
using cronkit::SysTime;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::seconds;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// 2026-05-10 10:00:00 UTC, and a steady reading of some days' uptime.
constexpr SysTime kSystem{Duration{1'778'407'200'000'000}};
constexpr SteadyTime kSteady{Duration{345'600'000'000}};

struct JumpCase {
  const char* name;
  ClockReading before;
  ClockReading after;
  bool jumped;
};

std::ostream& operator<<(std::ostream& out, const JumpCase& c) { return out << c.name; }

// Both clocks moved on from kSystem / kSteady.
JumpCase Moved(const char* name, Duration system, Duration steady, bool jumped) {
  return {name, {kSystem, kSteady}, {kSystem + system, kSteady + steady}, jumped};
}

ClockReading Raw(std::int64_t system, std::int64_t steady) {
  return {SysTime{Duration{system}}, SteadyTime{Duration{steady}}};
}

class ClockJumpRuleTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(ClockJumpRuleTest, Jumped) {
  const JumpCase& c = GetParam();
  EXPECT_EQ(ClockJumpRule::Jumped(c.before, c.after), c.jumped);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ClockJumpRuleTest,
    ::testing::Values(
        Moved("same_instant", Duration{0}, Duration{0}, false),
        Moved("next_pass_on_both_clocks", seconds{1}, seconds{1}, false),
        Moved("pass_late_by_a_second", seconds{2}, seconds{2}, false),
        Moved("system_two_seconds_ahead", seconds{3}, seconds{1}, true),
        Moved("system_a_microsecond_short_of_two_seconds_ahead", microseconds{2'999'999}, seconds{1}, false),
        Moved("system_exactly_two_seconds_ahead_with_steady_still", seconds{2}, Duration{0}, true),
        Moved("sleep_of_an_hour", hours{1}, Duration{0}, true),
        Moved("clock_set_forward_a_day", hours{24} + seconds{1}, seconds{1}, true),
        Moved("clock_set_back_an_hour", -hours{1}, seconds{1}, false),
        Moved("steady_ahead_of_system", seconds{1}, seconds{5}, false),
        // The system difference saturates at the top, the steady one at the
        // bottom: the system clock moved on by far more.
        JumpCase{"system_min_to_max_steady_max_to_min", Raw(kMin, kMax), Raw(kMax, kMin), true},
        JumpCase{"system_max_to_min_steady_min_to_max", Raw(kMax, kMin), Raw(kMin, kMax), false},
        JumpCase{"both_min_to_max", Raw(kMin, kMin), Raw(kMax, kMax), false},
        JumpCase{"system_min_to_max_steady_still", Raw(kMin, 0), Raw(kMax, 0), true},
        JumpCase{"system_still_steady_min_to_max", Raw(0, kMin), Raw(0, kMax), false},
        // Steady moved back by the most it can, system by a little: the
        // difference of the two moves overflows.
        JumpCase{"steady_max_to_min_system_still", Raw(0, kMax), Raw(0, kMin), true},
        JumpCase{"system_max_to_min_steady_still", Raw(kMax, 0), Raw(kMin, 0), false}),
    [](const ::testing::TestParamInfo<JumpCase>& param) { return std::string(param.param.name); });

// The rule is constexpr; one answer at compile time shows it stays so.
static_assert(ClockJumpRule::Jumped({kSystem, kSteady}, {kSystem + hours{1}, kSteady}));

}  // namespace
