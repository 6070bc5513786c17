// Runs the built lumora-cron as a child process and checks its exit code,
// standard output and standard error over tables of invocations.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Result {
  // Stays at -1 when the tool could not be run, a value that none of the expected exit codes has.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// In UTC unless a zone is given (a TZ value), so that the output is the same
// on every machine.
Result run_tool(const std::vector<std::string>& args, const char* zone = "UTC0") {
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  QProcess process;
  // Starts from the inherited environment and replaces TZ alone, so that whatever else the child
  // needs in order to start is still there.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
  process.setProcessEnvironment(environment);
  // No shell stands in between: each argument arrives as it is, so the spaces and asterisks of an
  // expression need no quoting.
  process.start(QStringLiteral(LUMORA_CRON_EXECUTABLE), arguments);
  Result result;
  // Both waits are bounded, so a tool that hangs fails its test instead of blocking the whole run.
  // After the kill a further wait collects the child before the QProcess object is destroyed, and
  // the caller gets the default result.
  if (!process.waitForStarted(30'000) || !process.waitForFinished(60'000)) {
    ADD_FAILURE() << "lumora-cron did not run: " << process.errorString().toStdString();
    process.kill();
    process.waitForFinished(10'000);
    return result;
  }
  // A crash is told apart first, because the exit code below has a meaning only after a normal
  // exit.
  EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
  result.exit_code = process.exitCode();
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

// stderr: "" must be empty; otherwise it must contain that text.
struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;
};

// GoogleTest finds this function by the argument's type and uses it to show a failing case as the
// command line that was run.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "lumora-cron";
  for (const auto& a : c.args) *os << " '" << a << "'";
}

class LumoraCron : public testing::TestWithParam<Case> {};

TEST_P(LumoraCron, Invocation) {
  const Case& c = GetParam();
  const Result r = run_tool(c.args);
  EXPECT_EQ(c.exit_code, r.exit_code);
  EXPECT_EQ(c.out, r.out);
  // An empty text has to be compared in full: searching for "" succeeds in any string and would
  // let stray messages pass.
  if (c.err.empty()) {
    EXPECT_EQ("", r.err);
  } else {
    EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
  }
}

// What an unrestricted day field turns into: both * and ? in that field are written out as this
// full list.
const std::string kAllDays =
    "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31]";
const std::string kAllMonths = "[1,2,3,4,5,6,7,8,9,10,11,12]";
const std::string kInvalidJson = "{\"valid\":false}\n";

// Ranges may run past the end of their field: 50-10 gives the seconds 50 to 59 and 0 to 10, 22-2
// the hours 22, 23, 0, 1 and 2, and NOV-FEB the months 11, 12, 1 and 2. The lists are sorted, so
// the order of the range is lost. Sunday is 0, hence SAT-SUN is [0,6]. 1/10 starts at 1 and steps
// by 10 up to 31. Exit code 1 goes with a refused expression, 2 with wrong arguments.
INSTANTIATE_TEST_SUITE_P(
    Parse, LumoraCron,
    testing::Values(
        Case{{"parse", "0 0 12 * * MON-FRI"},
             0,
             "{\"day_of_month\":" + kAllDays +
                 ",\"day_of_week\":[1,2,3,4,5],\"hours\":[12],\"minutes\":[0],\"months\":" +
                 kAllMonths + ",\"seconds\":[0],\"valid\":true}\n",
             ""},
        Case{{"parse", "50-10 */20 22-2 ? NOV-FEB SAT-SUN"},
             0,
             "{\"day_of_month\":" + kAllDays +
                 ",\"day_of_week\":[0,6],\"hours\":[0,1,2,22,23],\"minutes\":[0,20,40],"
                 "\"months\":[1,2,11,12],\"seconds\":[0,1,2,3,4,5,6,7,8,9,10,50,51,52,53,54,"
                 "55,56,57,58,59],\"valid\":true}\n",
             ""},
        Case{{"parse", "007 0 0 1/10 * ?"},
             0,
             "{\"day_of_month\":[1,11,21,31],\"day_of_week\":[0,1,2,3,4,5,6],\"hours\":[0],"
             "\"minutes\":[0],\"months\":" +
                 kAllMonths + ",\"seconds\":[7],\"valid\":true}\n",
             ""},
        Case{{"parse", "* * * * * *"}, 1, kInvalidJson, ""},
        Case{{"parse", "0 0 0 30 2 ?"}, 1, kInvalidJson, ""},
        Case{{"parse", "0 0 12 * *"}, 1, kInvalidJson, ""},
        Case{{"parse", ""}, 1, kInvalidJson, ""},
        // Beginning with "-" it is still the expression, not an option.
        Case{{"parse", "-1 * * * * ?"}, 1, kInvalidJson, ""},
        // Options are options wherever they stand; after -- they are not.
        Case{{"parse", "--from"}, 2, "", "--from needs a value"},
        Case{{"parse", "0 0 12 * * ?", "--from", "2024-01-01T00:00:00"}, 2, "", "--from is an option of next"},
        Case{{"parse", "--", "--from"}, 1, kInvalidJson, ""},
        Case{{"parse"}, 2, "", "usage"},
        Case{{"parse", "0 0 12 * * ?", "extra"}, 2, "", "usage"}));

// The verdict goes to standard output, as parse's does; exit 1 when rejected.
INSTANTIATE_TEST_SUITE_P(
    Explain, LumoraCron,
    testing::Values(
        Case{{"explain", "0 30 8 * * MON-FRI"}, 0, "At 08:30, Monday to Friday\n", ""},
        Case{{"explain", "0 23 * * * ?"}, 0, "At minute 23 of every hour\n", ""},
        Case{{"explain", "  @daily\t"}, 0, "At 00:00 every day\n", ""},
        Case{{"explain", "0 0 24 * * ?"}, 1, "field 3 (hours): 24 is outside 0-23\n", ""},
        Case{{"explain", "0 0 12 * *"},
             1,
             "expected 6 fields (seconds first), found 5: the seconds field comes first, so a five-field line needs "
             "'0 ' in front; did you mean '0 0 0 12 * *'?\n",
             ""},
        Case{{"explain", "* * * * * *"},
             1,
             "field 4 (day of month) and field 6 (day of week) are both '*': make one of them '?'; did you mean '* * "
             "* * * ?'?\n",
             ""},
        Case{{"explain", "0 0 0 31 4,6 ?"},
             1,
             "no such date: April and June have no 31st: use a day up to the 30th, or a month with a 31st\n",
             ""},
        Case{{"explain", ""}, 1, "the expression is empty\n", ""},
        // Beginning with "-" it is still the expression, not an option.
        Case{{"explain", "-1 * * * * ?"}, 1, "field 1 (seconds): '-1': numbers have no sign\n", ""},
        Case{{"explain", "--count"}, 2, "", "--count needs a value"},
        Case{{"explain", "--count", "3", "0 0 12 * * ?"}, 2, "", "--count is an option of next, not of explain"},
        Case{{"explain", "--", "--count"}, 1, "expected 6 fields (seconds first), found 1\n", ""},
        Case{{"explain"}, 2, "", "usage"},
        Case{{"explain", "0 0 12 * * ?", "extra"}, 2, "", "usage"}));

// 2 March 2024 is a Saturday, so the weekday expression first runs on Monday the 4th. The search
// from March 2097 passes over 2100, which is no leap year, and lands on 2104. The case from 9998
// gives no --count and gets five runs, the default; its later years have five digits, though
// --from reads four. --fromage is not an option and is therefore taken as the expression, which
// gives exit code 1. A second --count is refused instead of replacing the first.
INSTANTIATE_TEST_SUITE_P(
    Next, LumoraCron,
    testing::Values(
        // Runs are planned on whole seconds, as the plugin plans them: the
        // search starts at the start of the second TIME is in.
        Case{{"next", "0 30 8 * * MON-FRI", "--from", "2024-03-02T10:00:00.4", "--count", "2"},
             0,
             "2024-03-04T08:30:00+00:00\n2024-03-05T08:30:00+00:00\n",
             ""},
        Case{{"next", "0 * * * * ?", "--from=2024-06-12T09:41:15.25", "--count=3"},
             0,
             "2024-06-12T09:42:00+00:00\n2024-06-12T09:43:00+00:00\n"
             "2024-06-12T09:44:00+00:00\n",
             ""},
        // Inclusive: the second TIME is in is the first run.
        Case{{"next", "* * * * * ?", "--count", "3", "--from", "2024-12-31T23:59:59.000001"},
             0,
             "2024-12-31T23:59:59+00:00\n2025-01-01T00:00:00+00:00\n"
             "2025-01-01T00:00:01+00:00\n",
             ""},
        Case{{"next", "0 0 0 29 2 ?", "--from", "2097-03-01T00:00:00", "--count", "1"},
             0,
             "2104-02-29T00:00:00+00:00\n",
             ""},
        Case{{"next", "0 0 0 ? * 0", "--from", "2024-03-02T00:00:00", "--count", "0"}, 0, "", ""},
        Case{{"next", "0 0 0 1 1 ?", "--from", "9998-06-01T00:00:00"},
             0,
             "9999-01-01T00:00:00+00:00\n10000-01-01T00:00:00+00:00\n"
             "10001-01-01T00:00:00+00:00\n10002-01-01T00:00:00+00:00\n"
             "10003-01-01T00:00:00+00:00\n",
             ""},
        Case{{"next", "0 0 12 * * ?", "--from", "2024-03-02T12:00:00", "--count", "007"},
             0,
             "2024-03-02T12:00:00+00:00\n2024-03-03T12:00:00+00:00\n"
             "2024-03-04T12:00:00+00:00\n2024-03-05T12:00:00+00:00\n"
             "2024-03-06T12:00:00+00:00\n2024-03-07T12:00:00+00:00\n"
             "2024-03-08T12:00:00+00:00\n",
             ""},
        Case{{"next", "* * * * * *", "--from", "2024-03-02T12:00:00"}, 1, "", "invalid"},
        Case{{"next", "-5 * * * * ?", "--from", "2024-03-02T12:00:00"}, 1, "", "invalid"},
        Case{{"next", "--fromage", "--from", "2024-03-02T12:00:00"}, 1, "", "invalid"},
        Case{{"next", "0 0 12 * * ?", "--from", "2024-13-01T00:00:00"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from", "2024-02-30T00:00:00"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from", "2024-01-01T24:00:00"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from", "2024-01-01 00:00:00"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from=2024-01-01T00:00:00.1234567"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from="}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--from"}, 2, "", "--from"},
        Case{{"next", "0 0 12 * * ?", "--count", "-1"}, 2, "", "--count"},
        Case{{"next", "0 0 12 * * ?", "--count", "+3"}, 2, "", "--count"},
        Case{{"next", "0 0 12 * * ?", "--count", "1.5"}, 2, "", "--count"},
        Case{{"next", "0 0 12 * * ?", "--count=abc"}, 2, "", "--count"},
        Case{{"next", "0 0 12 * * ?", "--count", "99999999999999999999999"}, 2, "", "--count"},
        Case{{"next", "0 0 12 * * ?", "--count", "1", "--count", "2"}, 2, "", "--count"},
        // Bounded, so that a mistyped count cannot print until killed.
        Case{{"next", "* * * * * ?", "--count", "2147483648"}, 2, "", "from 0 to 1000000"},
        Case{{"next", "* * * * * ?", "--count=1000001"}, 2, "", "from 0 to 1000000"},
        // Options stand anywhere, before the command too.
        Case{{"--count", "2", "next", "0 0 12 * * ?", "--from", "2024-03-02T12:00:00"},
             0,
             "2024-03-02T12:00:00+00:00\n2024-03-03T12:00:00+00:00\n",
             ""},
        Case{{"next", "--from=2024-03-02T12:00:00", "--count=1", "--", "0 0 12 * * ?"},
             0,
             "2024-03-02T12:00:00+00:00\n",
             ""},
        // Argument errors come before the expression is read.
        Case{{"next", "* * * * * *", "--count", "x"}, 2, "", "--count"},
        Case{{"next"}, 2, "", "usage"},
        Case{{"next", "0 0 12 * * ?", "0 0 13 * * ?"}, 2, "", "usage"}));

// 90061 is 86,400 + 3,600 + 60 + 1, one of each unit. The largest unit present is not padded;
// positive units after it have two digits. In a negative duration each part that is not zero
// carries its own minus and no padding, as in -1m-1s, while zero parts stay 00, as in -1h00m00s.
// The two ends of the 64-bit range differ in the last part, 7 against 8 seconds, because the
// lowest value lies one further from zero.
INSTANTIATE_TEST_SUITE_P(
    Duration, LumoraCron,
    testing::Values(Case{{"duration", "0"}, 0, "0s\n", ""},
                    Case{{"duration", "90061"}, 0, "1d01h01m01s\n", ""},
                    Case{{"duration", "-61"}, 0, "-1m-1s\n", ""},
                    Case{{"duration", "-3600"}, 0, "-1h00m00s\n", ""},
                    Case{{"duration", "9223372036854775807"}, 0, "106751991167300d15h30m07s\n", ""},
                    Case{{"duration", "-9223372036854775808"},
                         0,
                         "-106751991167300d-15h-30m-8s\n",
                         ""},
                    Case{{"duration", "9223372036854775808"}, 2, "", "SECONDS"},
                    Case{{"duration", "1.5"}, 2, "", "SECONDS"},
                    Case{{"duration", "abc"}, 2, "", "SECONDS"},
                    Case{{"duration", ""}, 2, "", "SECONDS"},
                    Case{{"duration"}, 2, "", "usage"},
                    Case{{"duration", "1", "2"}, 2, "", "usage"}));

// Where the command is expected, -x is reported as an unknown command and not as an unknown
// option. help takes no argument, so naming a command after it is an error.
INSTANTIATE_TEST_SUITE_P(
    Usage, LumoraCron,
    testing::Values(Case{{}, 2, "", "usage"}, Case{{"frobnicate"}, 2, "", "unknown command"},
                    Case{{"-x"}, 2, "", "unknown command"},
                    Case{{"help", "parse"}, 2, "", "usage"}));

class HelpText : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpText, ExplainsEveryCommand) {
  const Result r = run_tool(GetParam());
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.err);
  // Looks for key words and not for the full text, so the wording of the help can change as long
  // as each command and these two options are mentioned.
  for (const char* word : {"lumora-cron parse", "lumora-cron explain", "lumora-cron next", "lumora-cron duration",
                           "--from", "--count", "Examples"}) {
    EXPECT_NE(std::string::npos, r.out.find(word)) << word;
  }
}

// A help option after a command asks for the same general help, even when that command's own
// arguments are absent.
INSTANTIATE_TEST_SUITE_P(Forms, HelpText,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"help"},
                                         std::vector<std::string>{"next", "--help"},
                                         std::vector<std::string>{"explain", "-h"},
                                         std::vector<std::string>{"duration", "-h"}));

// Runs go on past year 9999 until the next one would leave the 64-bit time
// range; the search then fails, the runs found stay printed and the exit is 3.
TEST(LumoraCronNoRun, SearchPastTheTimeRangeExitsWithThree) {
  const Result r =
      run_tool({"next", "0 0 0 29 2 ?", "--from", "9999-01-01T00:00:00", "--count", "100000"});
  EXPECT_EQ(3, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("no run")) << r.err;
  // trimmed takes off the final line feed, which would otherwise leave an empty last element after
  // the split.
  const QList<QByteArray> lines = QByteArray::fromStdString(r.out).trimmed().split('\n');
  // Fatal, because front and back below need a list that is not empty. About 69,000 leap days fit,
  // so the upper check shows that the time range ended the search and not the count.
  ASSERT_GT(lines.size(), 1000);
  EXPECT_LT(lines.size(), 100000);
  EXPECT_EQ("10000-02-29T00:00:00+00:00", lines.front().toStdString());
  // The 64-bit count of microseconds ends in January 294247, so the leap day of 294244 is the last
  // one that fits; the next would be in 294248.
  EXPECT_EQ("294244-02-29T00:00:00+00:00", lines.back().toStdString());
}

// Without --from the search starts now: the runs are in the future or this
// second, one second apart, and in ascending order.
TEST(LumoraCronNow, DefaultStartIsTheLocalClock) {
  // The clock is not under the test's control, so the lines are checked for their form and order
  // and not against fixed times.
  const Result r = run_tool({"next", "* * * * * ?", "--count", "3"});
  ASSERT_EQ(0, r.exit_code) << r.err;
  const QList<QByteArray> lines = QByteArray::fromStdString(r.out).trimmed().split('\n');
  ASSERT_EQ(3, lines.size());
  for (const QByteArray& line : lines) {
    // Nineteen characters of date and time and six of offset; the positions checked next rely on
    // this.
    EXPECT_EQ(25, line.size()) << line.toStdString();
    EXPECT_EQ('T', line.at(10));
    EXPECT_EQ("+00:00", line.mid(19).toStdString());
  }
  // Comparing bytes gives the order in time here, because the lines have the same width and the
  // same offset.
  EXPECT_LT(lines[0], lines[1]);
  EXPECT_LT(lines[1], lines[2]);
}

// "explain -" on a stream without a line feed ends at the longest line, with
// the answers before it printed, not when memory runs out.
TEST(LumoraCronExplain, EndlessLineEndsTheReading) {
  QProcess process;
  // Has to be set before start. The test handles the process itself because run_tool offers no way
  // to give the child an input; the zone is left alone, as no time is printed.
  process.setStandardInputFile(QStringLiteral("/dev/zero"));
  process.start(QStringLiteral(LUMORA_CRON_EXECUTABLE), {QStringLiteral("explain"), QStringLiteral("-")});
  ASSERT_TRUE(process.waitForStarted(30'000));
  // The device never ends, so a tool without a limit on its lines would still be reading when this
  // wait runs out.
  ASSERT_TRUE(process.waitForFinished(60'000)) << "still reading";
  EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
  EXPECT_EQ(5, process.exitCode());
  EXPECT_EQ("", process.readAllStandardOutput().toStdString());
  EXPECT_EQ("lumora-cron: line 1 of standard input is longer than 1048576 bytes, the longest expression read; "
            "stopped there\n",
            process.readAllStandardError().toStdString());
}

// The moments the plugin really runs a task, in the zone TZ names: daylight
// saving in both hemispheres, and a zone without it.
struct ZoneCase {
  // Handed to run_tool as TZ, so it also decides how --from is read, not just how the runs are
  // written.
  const char* zone;
  std::vector<std::string> args;
  std::string out;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << "TZ=" << c.zone << " lumora-cron";
  for (const auto& a : c.args) *os << " '" << a << "'";
}

class LumoraCronZones : public testing::TestWithParam<ZoneCase> {};

TEST_P(LumoraCronZones, RealMomentsWithTheirOffsets) {
  const ZoneCase& c = GetParam();
  const Result r = run_tool(c.args, c.zone);
  // Each case in this table expects success, so ZoneCase has no field for an exit code or for
  // standard error.
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ(c.out, r.out);
  EXPECT_EQ("", r.err);
}

// In a TZ rule the sign counts hours west, so CET-1 is one hour ahead of UTC. Summer time runs
// from the last Sunday in March, at 02:00 by default, to the last Sunday in October at 03:00; in
// 2026 these are 29 March and 25 October. Writing the rule out makes the cases independent of the
// installed time zone data.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Ten hours ahead of UTC, with summer time from the first Sunday in October to the first Sunday in
// April, so it spans the new year. In 2026 the changes fall on 5 April and 4 October.
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, LumoraCronZones,
    testing::Values(
        // A time in the spring gap runs right after the jump.
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-03-28T12:00:00", "--count", "3"},
                 "2026-03-29T03:00:00+02:00\n2026-03-30T02:30:00+02:00\n2026-03-31T02:30:00+02:00\n"},
        // The repeated autumn hour: a fixed time once, a repeating task in both.
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-10-24T12:00:00", "--count", "2"},
                 "2026-10-25T02:30:00+02:00\n2026-10-26T02:30:00+01:00\n"},
        ZoneCase{kBerlin,
                 {"next", "0 */30 2 * * ?", "--from", "2026-10-24T12:00:00", "--count", "5"},
                 "2026-10-25T02:00:00+02:00\n2026-10-25T02:30:00+02:00\n2026-10-25T02:00:00+01:00\n"
                 "2026-10-25T02:30:00+01:00\n2026-10-26T02:00:00+01:00\n"},
        // A yearly run that lands in the gap, far ahead.
        ZoneCase{kBerlin,
                 {"next", "0 30 2 29 3 ?", "--from", "2026-01-01T00:00:00", "--count", "2"},
                 "2026-03-29T03:00:00+02:00\n2027-03-29T02:30:00+02:00\n"},
        // --from in the gap is the moment after the jump.
        ZoneCase{kBerlin,
                 {"next", "* * * * * ?", "--from", "2026-03-29T02:10:00", "--count", "2"},
                 "2026-03-29T03:00:00+02:00\n2026-03-29T03:00:01+02:00\n"},
        // The run the jump skipped is due at that moment: from the second
        // before it, from within the gap and from the moment itself alike,
        // but no longer a second later.
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-03-29T01:59:59", "--count", "2"},
                 "2026-03-29T03:00:00+02:00\n2026-03-30T02:30:00+02:00\n"},
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-03-29T02:45:00", "--count", "2"},
                 "2026-03-29T03:00:00+02:00\n2026-03-30T02:30:00+02:00\n"},
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-03-29T03:00:00", "--count", "2"},
                 "2026-03-29T03:00:00+02:00\n2026-03-30T02:30:00+02:00\n"},
        ZoneCase{kBerlin,
                 {"next", "0 30 2 * * ?", "--from", "2026-03-29T03:00:01", "--count", "1"},
                 "2026-03-30T02:30:00+02:00\n"},
        ZoneCase{kSydney,
                 {"next", "0 30 2 * * ?", "--from", "2026-10-03T12:00:00", "--count", "2"},
                 "2026-10-04T03:00:00+11:00\n2026-10-05T02:30:00+11:00\n"},
        ZoneCase{kSydney,
                 {"next", "0 30 2 * * ?", "--from", "2026-04-04T12:00:00", "--count", "2"},
                 "2026-04-05T02:30:00+11:00\n2026-04-06T02:30:00+10:00\n"},
        ZoneCase{kSydney,
                 {"next", "0 0 * * * ?", "--from", "2026-04-05T01:30:00", "--count", "4"},
                 "2026-04-05T02:00:00+11:00\n2026-04-05T02:00:00+10:00\n2026-04-05T03:00:00+10:00\n"
                 "2026-04-05T04:00:00+10:00\n"},
        ZoneCase{"<+0530>-5:30",
                 {"next", "0 30 2 * * ?", "--from", "2026-03-28T12:00:00", "--count", "2"},
                 "2026-03-29T02:30:00+05:30\n2026-03-30T02:30:00+05:30\n"}));

}  // namespace
