// The readers, the time format, the run loop and explain of lumora-cron,
// in-process: paths a real expression cannot reach (a failing search, the
// end of the time range) are driven through a scripted search, and explain
// gets texts no command line can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "CronTool.h"
#include "cronkit/real_time.h"

namespace {

using cronkit::Duration;
using cronkit::kMicrosPerSecond;
using cronkit::LocalTime;
using cronkit::SysTime;
using cronkit::iso_8601;
using lumora_cron::parse_count;
using lumora_cron::parse_seconds;
using lumora_cron::parse_time_point;

// The two ends of the signed 64-bit range; the seconds table below expects both to be read exactly
// and the next number beyond either to be refused.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

LocalTime at(std::int64_t micros) { return LocalTime{Duration{micros}}; }
// A run's type is real time, not wall-clock time. FormatRun writes it with an offset of zero, so
// real(10'000'000) appears as 1970-01-01T00:00:10.
SysTime real(std::int64_t micros) { return SysTime{Duration{micros}}; }

// A run written by its UTC fields.
std::string FormatRun(SysTime run) { return iso_8601(cronkit::to_local(run, std::chrono::seconds{0})); }

struct TimeCase {
  const char* text;
  std::int64_t micros;
};

// Fixture of the table test. The plain TESTs further down with the same first name do not derive
// from it: the table is registered as Valid/TimePointText, so the two groups are separate suites.
class TimePointText : public testing::TestWithParam<TimeCase> {};

TEST_P(TimePointText, ReadsWallClockTime) {
  const auto parsed = parse_time_point(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << GetParam().text;
  EXPECT_EQ(GetParam().micros, parsed->time_since_epoch().count());
}

INSTANTIATE_TEST_SUITE_P(
    Valid, TimePointText,
    testing::Values(TimeCase{"1970-01-01T00:00:00", 0},
                    TimeCase{"1969-12-31T23:59:59.999999", -1},
                    TimeCase{"2024-03-02T10:00:00.4", 1'709'373'600'400'000},
                    TimeCase{"2024-03-02T10:00:00.40", 1'709'373'600'400'000},
                    TimeCase{"2024-03-02T10:00:00.000004", 1'709'373'600'000'004},
                    TimeCase{"2024-03-02T10:00:00.05", 1'709'373'600'050'000},
                    TimeCase{"0001-01-01T00:00:00", -62'135'596'800'000'000},
                    TimeCase{"0000-01-01T00:00:00", -62'167'219'200'000'000},
                    TimeCase{"9999-12-31T23:59:59.123456", 253'402'300'799'123'456},
                    TimeCase{"2000-02-29T12:00:00", 951'825'600'000'000},
                    TimeCase{"2024-02-29T23:59:59", 1'709'251'199'000'000}));

class MalformedTimePoint : public testing::TestWithParam<const char*> {};

TEST_P(MalformedTimePoint, IsRejected) {
  EXPECT_FALSE(parse_time_point(GetParam()).has_value()) << GetParam();
}

// A fraction needs one to six digits, so a bare point and seven digits are both refused. A sign, a
// space or a zone suffix is not skipped but makes the whole text invalid. Later entries have the
// right shape and fail on the calendar or the clock: 2023 and 2100 have no 29 February, and hour
// 24 or second 60 is not rolled over into the next day or minute.
INSTANTIATE_TEST_SUITE_P(
    Rejected, MalformedTimePoint,
    testing::Values("", "2024-03-02", "2024-03-02T10:00", "2024-03-02 10:00:00",
                    "2024-03-02t10:00:00", "2024-3-02T10:00:00", "2024-03-2T10:00:00",
                    "24-03-02T10:00:00", "20240-03-02T10:00:00", "+2024-03-02T10:00:00",
                    "-2024-03-02T10:00:00", " 2024-03-02T10:00:00", "2024-03-02T10:00:00 ",
                    "2024-03-02T10:00:00Z", "2024-03-02T10:00:00+01:00",
                    "2024-03-02T10:00:00.", "2024-03-02T10:00:00.1234567",
                    "2024-03-02T10:00:00.12a", "2024-03-02T10:00:00,5",
                    "2024/03/02T10:00:00", "2024-13-01T00:00:00", "2024-00-10T00:00:00",
                    "2024-01-00T00:00:00", "2024-01-32T00:00:00", "2024-02-30T00:00:00",
                    "2023-02-29T00:00:00", "2100-02-29T00:00:00", "2024-04-31T00:00:00",
                    "2024-01-01T24:00:00", "2024-01-01T23:60:00", "2024-01-01T23:59:60",
                    "2024-01-01T-1:00:00", "2024-01-01T1a:00:00"));

// Reading back what the engine writes (cronkit::iso_8601) gives the same
// time, across leap days, century years and times before 1970.
TEST(TimePointText, RoundTripsOverTheFourDigitYears) {
  const std::int64_t first = parse_time_point("0000-01-01T00:00:00")->time_since_epoch().count();
  const std::int64_t last = parse_time_point("9999-12-31T23:59:59")->time_since_epoch().count();
  // A stride just over three days moves through every time of day and every date form.
  const std::int64_t stride = 3 * 86'400 * kMicrosPerSecond + 3'599 * kMicrosPerSecond + 123'457;
  // Each step moves the time of day on by 59 minutes, 59 seconds and 123,457 microseconds, so the
  // clock fields and the fraction change along with the date. The walk takes about 1.2 million
  // steps. The sum cannot overflow: the last time is near 2.5e17, and 64 bits reach 9.2e18.
  for (std::int64_t t = first; t <= last; t += stride) {
    const std::string text = iso_8601(at(t));
    const auto back = parse_time_point(text);
    // Fatal, so that the walk ends at the first bad text instead of reporting later ones too, and
    // so that the next line does not read an empty optional.
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(t, back->time_since_epoch().count()) << text;
  }
}

// 2100 is divisible by 100 but not by 400, so 1 March follows 28 February; 2000 does have a 29th.
// The last line carries half a second over midnight into a new year, and the sum, a whole second
// again, is written without a fraction.
TEST(TimePointText, ConsecutiveDaysFollowTheCalendar) {
  EXPECT_EQ("2100-03-01T00:00:00", iso_8601(*parse_time_point("2100-02-28T00:00:00") + std::chrono::hours{24}));
  EXPECT_EQ("2000-02-29T00:00:00", iso_8601(*parse_time_point("2000-02-28T00:00:00") + std::chrono::hours{24}));
  EXPECT_EQ("2025-01-01T00:00:00", iso_8601(*parse_time_point("2024-12-31T23:59:59.5") + Duration{500'000}));
}

struct CountCase {
  const char* text;
  std::optional<std::uint64_t> value;
};

class CountText : public testing::TestWithParam<CountCase> {};

TEST_P(CountText, AcceptsOnlyNonNegativeDecimals) {
  EXPECT_EQ(GetParam().value, parse_count(GetParam().text)) << GetParam().text;
}

// Leading zeros do not mean octal: 007 is 7. The number after the largest 64-bit one is refused
// instead of wrapping round to 0. All of the text must be digits; a reader that stopped at the
// first other character would take 0x10 as 0 and 1e3 as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CountText,
    testing::Values(CountCase{"0", 0}, CountCase{"5", 5}, CountCase{"007", 7},
                    CountCase{"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
                    CountCase{"18446744073709551616", std::nullopt}, CountCase{"", std::nullopt},
                    CountCase{"-1", std::nullopt}, CountCase{"+3", std::nullopt},
                    CountCase{"1.5", std::nullopt}, CountCase{" 3", std::nullopt},
                    CountCase{"3 ", std::nullopt}, CountCase{"0x10", std::nullopt},
                    CountCase{"1e3", std::nullopt}, CountCase{"three", std::nullopt}));

struct SecondsCase {
  const char* text;
  std::optional<std::int64_t> value;
};

class SecondsText : public testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsText, AcceptsSigned64BitDecimals) {
  EXPECT_EQ(GetParam().value, parse_seconds(GetParam().text)) << GetParam().text;
}

// The lowest value is the delicate one: its magnitude, 9223372036854775808, is one more than the
// largest positive value, so reading the digits first and negating them afterwards would overflow.
// A minus is the one sign taken, and -0 is plain 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondsText,
    testing::Values(SecondsCase{"0", 0}, SecondsCase{"-0", 0}, SecondsCase{"90061", 90061},
                    SecondsCase{"-61", -61}, SecondsCase{"0061", 61},
                    SecondsCase{"9223372036854775807", kMax},
                    SecondsCase{"-9223372036854775808", kMin},
                    SecondsCase{"9223372036854775808", std::nullopt},
                    SecondsCase{"-9223372036854775809", std::nullopt},
                    SecondsCase{"99999999999999999999999", std::nullopt},
                    SecondsCase{"", std::nullopt}, SecondsCase{"-", std::nullopt},
                    SecondsCase{"--5", std::nullopt}, SecondsCase{"+5", std::nullopt},
                    SecondsCase{"5s", std::nullopt}, SecondsCase{" 5", std::nullopt},
                    SecondsCase{"1.0", std::nullopt}, SecondsCase{"1e3", std::nullopt}));

struct ExplainCase {
  // A std::string and not a char pointer, because one of the texts holds a zero byte, at which a C
  // string would end.
  std::string expression;
  int exit_code;
  std::string out;
};

class Explain : public testing::TestWithParam<ExplainCase> {};

// In-process, so the arguments may hold any bytes; explain's verdict is
// always parse's.
TEST_P(Explain, PrintsTheDescriptionOrTheDiagnosis) {
  const ExplainCase& c = GetParam();
  std::ostringstream out, err;
  EXPECT_EQ(c.exit_code, lumora_cron::run({"explain", c.expression}, out, err));
  EXPECT_EQ(c.out, out.str());
  EXPECT_EQ("", err.str());
  // The same text goes through parse with streams of its own. The exit code alone is compared,
  // which catches the two commands accepting different expressions.
  std::ostringstream parse_out, parse_err;
  EXPECT_EQ(c.exit_code, lumora_cron::run({"parse", c.expression}, parse_out, parse_err));
}

// The length 13 covers twelve visible characters and the zero byte after them; without it the
// string would end at the ?, and that expression is valid. Bytes that cannot be printed come back
// escaped, as \xff and \x00, so the answer stays readable.
INSTANTIATE_TEST_SUITE_P(
    Table, Explain,
    testing::Values(
        ExplainCase{"0 0 12 * * MON-FRI", lumora_cron::kExitOk, "At 12:00, Monday to Friday\n"},
        ExplainCase{"0 0 */12 ? * *", lumora_cron::kExitOk, "Every 12 hours\n"},
        ExplainCase{"0 0 12 15 * MON", lumora_cron::kExitInvalidExpression,
                    "field 4 (day of month) '15' and field 6 (day of week) 'MON' both restrict the day: "
                    "make one of them '?'\n"},
        ExplainCase{"0 0 12 * * \xff", lumora_cron::kExitInvalidExpression,
                    "field 6 (day of week): '\\xff' is not allowed: use digits, names and * ? , - /\n"},
        // A glued month and day offered as the date; a long suggestion whole.
        ExplainCase{"0 0 12 * JAN1 ?", lumora_cron::kExitInvalidExpression,
                    "field 5 (month): in 'JAN1' the name 'JAN' touches '1': for the 1st of January the day goes in "
                    "field 4 (day of month); did you mean '0 0 12 1 JAN ?'?\n"},
        ExplainCase{"0 0 0-20/2 * * ?", lumora_cron::kExitInvalidExpression,
                    "field 3 (hours): a range cannot take a step: '0-20/2', list the values instead; did you mean "
                    "'0 0 0,2,4,6,8,10,12,14,16,18,20 * * ?'?\n"},
        ExplainCase{std::string("0 0 12 * * ?\0", 13), lumora_cron::kExitInvalidExpression,
                    "field 6 (day of week): '\\x00' is not allowed in '?\\x00': use digits, names and * ? , - /\n"}));

// "explain -": the lines of standard input, one answer each, in order; exit 0
// only when every one was accepted.
TEST(Explain, ReadsOneExpressionPerLineFromStandardInput) {
  const struct {
    std::string in;
    int exit_code;
    std::string out;
  } cases[] = {
      {"0 0 12 * * ?\n0 0 22 * * ?\n", lumora_cron::kExitOk, "At 12:00 every day\nAt 22:00 every day\n"},
      // The last line needs no line feed; an empty line is an empty expression.
      {"0 0 12 * * ?\n\n0 0 24 * * ?", lumora_cron::kExitInvalidExpression,
       "At 12:00 every day\nthe expression is empty\nfield 3 (hours): 24 is outside 0-23\n"},
      {"", lumora_cron::kExitOk, ""},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.in);
    std::ostringstream out, err;
    EXPECT_EQ(c.exit_code, lumora_cron::run({"explain", "-"}, in, out, err)) << c.in;
    EXPECT_EQ(c.out, out.str()) << c.in;
    EXPECT_EQ("", err.str());
  }
}

// Zeros without end, as a device gives them; counts what was read.
class EndlessZeros : public std::streambuf {
 public:
  std::size_t served = 0;

 protected:
  // Called when the block is used up. It offers the same block again and returns its first byte
  // without consuming it. It never reports the end of the input, so a reader of this stream has to
  // stop by itself.
  int_type underflow() override {
    setg(block_, block_, block_ + sizeof block_);
    served += sizeof block_;
    return traits_type::to_int_type(block_[0]);
  }

 private:
  char block_[4096] = {};
};

// A line past the longest expression ends the reading with exit code 5 and
// a message, after the answers before it; a line at the bound is read.
TEST(Explain, LineLongerThanTheLongestExpressionEndsTheReading) {
  constexpr std::size_t kLongest = lumora_cron::kLongestLine;
  // A line of spaces is read to its end and then found to be empty; that answer, in place of the
  // message about length, shows that the bound itself is still allowed.
  const std::string at_bound(kLongest, ' ');
  const std::string past(kLongest + 1, 'x');
  const struct {
    std::string in;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {"0 0 12 * * ?\n" + at_bound + "\n", lumora_cron::kExitInvalidExpression,
       "At 12:00 every day\nthe expression is empty\n", ""},
      {at_bound, lumora_cron::kExitInvalidExpression, "the expression is empty\n", ""},
      {"0 0 12 * * ?\n" + past + "\n0 0 22 * * ?\n", lumora_cron::kExitLineTooLong, "At 12:00 every day\n",
       "lumora-cron: line 2 of standard input is longer than 1048576 bytes, the longest expression read; stopped "
       "there\n"},
      {past, lumora_cron::kExitLineTooLong, "",
       "lumora-cron: line 1 of standard input is longer than 1048576 bytes, the longest expression read; stopped "
       "there\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.in);
    std::ostringstream out, err;
    EXPECT_EQ(c.exit_code, lumora_cron::run({"explain", "-"}, in, out, err)) << c.in.size();
    EXPECT_EQ(c.out, out.str()) << c.in.size();
    EXPECT_EQ(c.err, err.str()) << c.in.size();
  }

  EndlessZeros zeros;
  std::istream in(&zeros);
  std::ostringstream out, err;
  EXPECT_EQ(lumora_cron::kExitLineTooLong, lumora_cron::run({"explain", "-"}, in, out, err));
  EXPECT_EQ("", out.str());
  EXPECT_NE(std::string::npos, err.str().find("line 1 of standard input is longer")) << err.str();
  // The limit is 256 blocks of 4096 bytes, and the byte that proves the line too long is the first
  // of block 257, so at most 1,052,672 bytes may have been served.
  EXPECT_LE(zeros.served, kLongest + 4096);

  std::ostringstream help, help_err;
  ASSERT_EQ(lumora_cron::kExitOk, lumora_cron::run({"--help"}, help, help_err));
  EXPECT_NE(std::string::npos, help.str().find("longer than " + std::to_string(kLongest) + " bytes")) << help.str();
}

TEST(Next, CountIsBoundedAndTheHelpSaysSo) {
  const std::string bound = std::to_string(lumora_cron::kMostRuns);
  std::ostringstream help, help_err;
  ASSERT_EQ(lumora_cron::kExitOk, lumora_cron::run({"--help"}, help, help_err));
  EXPECT_NE(std::string::npos, help.str().find("from 0 to " + bound)) << help.str();

  // The bound itself is taken: these runs end with the time range, before it.
  std::ostringstream out, err;
  // 29 February comes about once in four years, so the 64-bit time range ends long before the
  // bound is reached and the search fails with kExitNoRun. That proves the count was accepted,
  // since a refused one gives kExitUsage.
  EXPECT_EQ(lumora_cron::kExitNoRun,
            lumora_cron::run({"next", "0 0 0 29 2 ?", "--from", "9999-01-01T00:00:00", "--count", bound}, out, err));
  EXPECT_NE(std::string::npos, err.str().find("no run")) << err.str();
  std::ostringstream over, over_err;
  EXPECT_EQ(
      lumora_cron::kExitUsage,
      lumora_cron::run({"next", "* * * * * ?", "--count", std::to_string(lumora_cron::kMostRuns + 1)}, over, over_err));
  EXPECT_EQ("", over.str());
}

TEST(Explain, TakesExactlyOneExpression) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"explain"}, std::vector<std::string>{"explain", "0 0 12 * * ?", "x"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(lumora_cron::kExitUsage, lumora_cron::run(args, out, err));
    EXPECT_EQ("", out.str());
    EXPECT_NE(std::string::npos, err.str().find("explain takes exactly one EXPRESSION")) << err.str();
  }
}

// Runs from a script; then none.
struct ScriptedRuns {
  explicit ScriptedRuns(std::vector<SysTime> scripted = {}) : runs(std::move(scripted)) {}

  std::vector<SysTime> runs;
  std::size_t asked = 0;

  // The function returned keeps a pointer to this object, so the object must stay in place and
  // outlive it.
  lumora_cron::NextRun next() {
    return [this]() -> std::optional<SysTime> {
      // The count goes up first, so the run to return is at asked - 1. With two runs scripted,
      // calls 1 and 2 return them, and call 3 finds 3 > 2 and returns nothing.
      ++asked;
      if (asked > runs.size()) return std::nullopt;
      return runs[asked - 1];
    };
  }
};

TEST(PrintRuns, OneLinePerRunInTheGivenFormat) {
  ScriptedRuns script{{real(10'000'000), real(70'000'000), real(86'400'000'000)}};
  std::ostringstream out, err;
  EXPECT_EQ(lumora_cron::kExitOk, lumora_cron::print_runs(script.next(), 3, FormatRun, out, err));
  EXPECT_EQ("1970-01-01T00:00:10\n1970-01-01T00:01:10\n1970-01-02T00:00:00\n", out.str());
  EXPECT_EQ(3u, script.asked);
  EXPECT_EQ("", err.str());
}

// The third call fails, and asked stays at 3 although five runs were wanted: print_runs does not
// try again. The message names the last run printed.
TEST(PrintRuns, NoFurtherRunKeepsTheRunsFoundAndExitsWithThree) {
  ScriptedRuns script{{real(0), real(5'000'000)}};
  std::ostringstream out, err;
  EXPECT_EQ(lumora_cron::kExitNoRun, lumora_cron::print_runs(script.next(), 5, FormatRun, out, err));
  EXPECT_EQ("1970-01-01T00:00:00\n1970-01-01T00:00:05\n", out.str());
  EXPECT_EQ(3u, script.asked);
  EXPECT_EQ("lumora-cron: no run found after 1970-01-01T00:00:05\n", err.str());
}

TEST(PrintRuns, NoRunAtAll) {
  ScriptedRuns script;
  std::ostringstream out, err;
  EXPECT_EQ(lumora_cron::kExitNoRun, lumora_cron::print_runs(script.next(), 1, FormatRun, out, err));
  EXPECT_EQ("", out.str());
  EXPECT_EQ("lumora-cron: no run found\n", err.str());
}

// The script is empty, so a single trial call would find nothing and turn this success into
// kExitNoRun.
TEST(PrintRuns, ZeroCountAsksForNothing) {
  ScriptedRuns script;
  std::ostringstream out, err;
  EXPECT_EQ(lumora_cron::kExitOk, lumora_cron::print_runs(script.next(), 0, FormatRun, out, err));
  EXPECT_EQ(0u, script.asked);
  EXPECT_EQ("", out.str());
}

}  // namespace
