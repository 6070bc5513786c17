// lumora-cron with sun events: --place read strictly, the zone's place
// without it, parse, explain and next of a sun text, and no run without a
// place. Driven in-process through lumora_cron::run.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "CronTool.h"
#include "ScopedZone.h"

namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result Tool(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = lumora_cron::run(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CronToolSun, NextPrintsTheRunsAtThePlaceGiven) {
  cronkit_test::ScopedZone berlin("Europe/Berlin");
  // Friday 2 January 2026: Friday's sunset, then Monday's and Tuesday's,
  // each half an hour early; Berlin's sunset then is about 16:04.
  const Result r = Tool({"next", "@sunset-30m MON-FRI", "--place", "52.52,13.40", "--from", "2026-01-02T12:00:00",
                        "--count", "3"});
  ASSERT_EQ(r.code, lumora_cron::kExitOk) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> runs;
  for (std::string line; std::getline(lines, line);) runs.push_back(line);
  // Fatal, because the lines below index three runs.
  ASSERT_EQ(runs.size(), 3u);
  // Compared to the minute, 16:04 less 30 minutes, since the seconds depend on the exact sun
  // calculation. The next two runs skip the weekend of 3 and 4 January.
  EXPECT_EQ(runs[0].substr(0, 16), "2026-01-02T15:34");
  EXPECT_EQ(runs[1].substr(0, 11), "2026-01-05T");
  EXPECT_EQ(runs[2].substr(0, 11), "2026-01-06T");
  for (const std::string& run : runs) EXPECT_EQ(run.substr(19), "+01:00");
  // Without --place: the zone's own, Berlin as tzdata has it (+5230+01322).
  const Result zone = Tool({"next", "@sunset-30m MON-FRI", "--from=2026-01-02T12:00:00", "--count=3"});
  // The zone's +5230 means 52 degrees 30 minutes, or 52.5, and +01322 means 13 degrees 22 minutes,
  // or 13.3666666667. Equal output to the second shows that the zone's place was used; the space
  // after the comma is accepted. The check after this one shows that --place is not ignored, as
  // the first place gives other times.
  EXPECT_EQ(zone.out, Tool({"next", "@sunset-30m MON-FRI", "--place", "52.5, 13.3666666667", "--from",
                            "2026-01-02T12:00:00", "--count", "3"})
                          .out);
  EXPECT_NE(zone.out, r.out);
}

TEST(CronToolSun, ASouthernPlaceIsNotTheZones) {
  cronkit_test::ScopedZone berlin("Europe/Berlin");
  // Sydney's midsummer sunset is about 20:05 local, 10:05 in Berlin.
  const Result r = Tool({"next", "@sunset", "--place=-33.87,151.21", "--from", "2026-12-21T00:00:00", "--count", "1"});
  ASSERT_EQ(r.code, lumora_cron::kExitOk) << r.err;
  EXPECT_EQ(r.out.substr(0, 14), "2026-12-21T10:");
}

TEST(CronToolSun, NoPlaceMeansNoRun) {
  cronkit_test::ScopedZone utc("Etc/UTC");
  // The start defaults to now, which does not matter here: the search has no place to work with at
  // any time.
  const Result r = Tool({"next", "@sunset"});
  EXPECT_EQ(r.code, lumora_cron::kExitNoRun);
  EXPECT_NE(r.err.find("the time zone Etc/UTC has no coordinates"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

struct BadPlace {
  const char* place;
  const char* says;
};

// Lets a failing case be shown by its place text instead of the bytes of two pointers.
std::ostream& operator<<(std::ostream& out, const BadPlace& c) { return out << '"' << c.place << '"'; }

class CronToolBadPlace : public ::testing::TestWithParam<BadPlace> {};

TEST_P(CronToolBadPlace, IsAUsageError) {
  const Result r = Tool({"next", "@sunset", "--place", GetParam().place});
  EXPECT_EQ(r.code, lumora_cron::kExitUsage);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Two kinds of refusal: a text that is not two plain decimals, among them nan and 1e1, which a
// general number reader would take, and a number out of range, where the message names the value.
INSTANTIATE_TEST_SUITE_P(Places, CronToolBadPlace,
                         ::testing::Values(BadPlace{"52.5", "is not LAT,LON"}, BadPlace{"52.5;13.4", "is not LAT,LON"},
                                           BadPlace{"52.5,13.4,0", "is not LAT,LON"},
                                           BadPlace{"91,0", "latitude 91 is outside -90 to 90"},
                                           BadPlace{"0,-180.5", "longitude -180.5 is outside -180 to 180"},
                                           BadPlace{"52N,13E", "is not LAT,LON"}, BadPlace{"nan,1", "is not LAT,LON"},
                                           BadPlace{"1e1,2", "is not LAT,LON"}, BadPlace{",", "is not LAT,LON"}));

TEST(CronToolSun, ParseAndExplainASunText) {
  const Result parsed = Tool({"parse", "@dusk+10m MON-FRI"});
  EXPECT_EQ(parsed.code, lumora_cron::kExitOk);
  EXPECT_EQ(parsed.out, "{\"day_of_week\":[1,2,3,4,5],\"event\":\"dusk\",\"offset_minutes\":10,\"valid\":true}\n");
  const Result refused = Tool({"parse", "@sunsett"});
  EXPECT_EQ(refused.code, lumora_cron::kExitInvalidExpression);
  EXPECT_EQ(refused.out, "{\"valid\":false}\n");

  const Result typo = Tool({"explain", "@sunset -30m"});
  EXPECT_EQ(typo.code, lumora_cron::kExitInvalidExpression);
  EXPECT_NE(typo.out.find("did you mean '@sunset-30m'?"), std::string::npos) << typo.out;
  const Result meaning = Tool({"explain", "@sunset-30m MON-FRI", "--place", "52.52,13.40"});
  EXPECT_EQ(meaning.code, lumora_cron::kExitOk);
  // rfind from position 0 tests the beginning alone. What stands between the parenthesis and the
  // place is left open. The place is written with one decimal, so 52.52 becomes 52.5.
  EXPECT_EQ(meaning.out.rfind("30 minutes before sunset, Monday to Friday (", 0), 0u) << meaning.out;
  EXPECT_NE(meaning.out.find(" at 52.5\u00b0 N 13.4\u00b0 E)"), std::string::npos) << meaning.out;
  // The engine's own shorthands stay its own.
  EXPECT_EQ(Tool({"explain", "@daily"}).code, lumora_cron::kExitOk);
  // A sound place is still refused here, because duration does not take the option.
  EXPECT_EQ(Tool({"duration", "5", "--place", "1,2"}).code, lumora_cron::kExitUsage);
}

}  // namespace
