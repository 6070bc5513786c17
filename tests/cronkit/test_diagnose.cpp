// diagnose() over a table of rejected texts, and beside create() on the texts
// the parse differential test uses: a diagnosis exactly for the texts create
// rejects, naming the first step that fails.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CronTextGenerator.h"
#include "cron_data_internal.h"
#include "cronkit/cron_data.h"
#include "cronkit/diagnose.h"
#include "explain_cases.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;
using explain_cases::Case;

class Diagnose : public testing::TestWithParam<Case> {};

TEST_P(Diagnose, NamesTheFirstBrokenRule) {
  const std::string text(GetParam().expression);
  ASSERT_FALSE(CronData::create(text).is_valid());
  EXPECT_EQ(std::optional<std::string>(GetParam().text), cronkit::diagnose(text));
}

INSTANTIATE_TEST_SUITE_P(Table, Diagnose, testing::ValuesIn(explain_cases::kDiagnosed));

TEST(Diagnose, NulBytesAreShownAndDoNotEndTheText) {
  using namespace std::string_literals;
  EXPECT_EQ("field 6 (day of week): '\\x00' is not allowed in '?\\x00'", cronkit::diagnose("0 0 12 * * ?\0"s));
  EXPECT_EQ("field 3 (hours): '\\x00' is not allowed in '1\\x002'", cronkit::diagnose("0 0 1\0002 * * ?"s));
}

std::vector<std::string_view> fields_of(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\n\v\f\r";
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (true) {
    i = text.find_first_not_of(kSpaces, i);
    if (i == std::string_view::npos) return out;
    const std::size_t end = std::min(text.find_first_of(kSpaces, i), text.size());
    out.push_back(text.substr(i, end - i));
    i = end;
  }
}

// How the diagnosis of a rejected text without shorthand words must begin,
// worked out step by step: the field count, the first field that fails on
// its own, the day rule as the format page states it, else the date rule.
std::string expected_opening(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kNames{"seconds", "minutes", "hours",
                                                          "day of month", "month", "day of week"};
  const std::vector<std::string_view> fields = fields_of(text);
  if (fields.empty()) return "the expression is empty";
  if (fields.size() != 6) return "expected 6 fields (seconds first), found " + std::to_string(fields.size());
  for (int i = 0; i < 6; ++i) {
    std::uint64_t bits = 0;
    if (!CronDataInternals::parse_field(i + 1, fields[static_cast<std::size_t>(i)], bits))
      return "field " + std::to_string(i + 1) + " (" + std::string(kNames[static_cast<std::size_t>(i)]) + "): ";
  }
  const std::string_view dom = fields[3];
  const std::string_view dow = fields[5];
  const bool day_free = dom == "?" || dow == "?" || ((dom == "*") != (dow == "*"));
  return day_free ? "no such date: " : "field 4 (day of month) ";
}

// Empty when diagnose agrees with create on `text`, else what is wrong.
std::string check(const std::string& text, int& rejected) {
  const bool valid = CronData::create(text).is_valid();
  const std::optional<std::string> why = cronkit::diagnose(text);
  if (why.has_value() == valid) return valid ? "valid, yet diagnosed: " + *why : "rejected, yet no diagnosis";
  if (valid) return {};
  ++rejected;
  if (why->empty() || why->find('\n') != std::string::npos) return "not one line: '" + *why + "'";
  if (text.find('@') == std::string::npos) {
    const std::string opening = expected_opening(text);
    if (why->rfind(opening, 0) != 0) return "'" + *why + "' does not begin with '" + opening + "'";
  }
  return {};
}

class DiagnoseDifferential : public testing::TestWithParam<std::uint64_t> {};

TEST_P(DiagnoseDifferential, AgreesWithCreateOnRandomTexts) {
  constexpr int kTexts = 40'000;
  cronkit_test::TextGenerator gen(GetParam());
  int rejected = 0;
  int failures = 0;
  for (int i = 0; i < kTexts && failures < 10; ++i) {
    const std::string text = gen.next();
    const std::string problem = check(text, rejected);
    if (!problem.empty()) {
      ADD_FAILURE() << cronkit_test::printable(text) << ": " << problem;
      ++failures;
    }
  }
  // Both verdicts must be common, or one side of the agreement goes unchecked.
  EXPECT_GT(rejected, kTexts / 20);
  EXPECT_LT(rejected, kTexts - kTexts / 20);
}

// The same eight seeds as the parse differential test.
INSTANTIATE_TEST_SUITE_P(Seeds, DiagnoseDifferential, testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(DiagnoseDifferential, AgreesWithCreateOnHostileTexts) {
  int rejected = 0;
  for (const std::string& text : cronkit_test::hostile_texts()) EXPECT_EQ("", check(text, rejected)) << cronkit_test::printable(text);
}

}  // namespace
