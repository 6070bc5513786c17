// diagnose() over a table of rejected texts, and beside create() on the texts
// the parse differential test uses: a diagnosis exactly for the texts create
// rejects, naming the first step that fails.
#include <gtest/gtest.h>

#include <algorithm>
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
  const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(GetParam().suggestion, d->suggestion.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(Table, Diagnose, testing::ValuesIn(explain_cases::kDiagnosed));

// Names stuck to a digit or to another name. Before, the names were replaced
// and the digits left read as another value: `was` is that reading, which the
// field accepted on its own (`was_accepted`), so each typo silently became
// another schedule, or was blamed for a value never typed ('MON0', "10 is
// outside 0-6"). Only a month and a day that can be a date are offered as
// one (`suggestion`).
struct Glued {
  std::string_view expression;
  int position;
  std::string_view item;
  std::string_view was;
  bool was_accepted = true;
  std::string_view suggestion = {};
};

void PrintTo(const Glued& g, std::ostream* os) { *os << "'" << g.expression << "'"; }

class GluedName : public testing::TestWithParam<Glued> {};

TEST_P(GluedName, IsRejectedWithTheTypedTextQuoted) {
  const std::string text(GetParam().expression);
  std::uint64_t bits = 0;
  ASSERT_EQ(GetParam().was_accepted, CronDataInternals::parse_field(GetParam().position, GetParam().was, bits))
      << GetParam().was;
  EXPECT_FALSE(CronData::create(text).is_valid());
  const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text);
  ASSERT_TRUE(d.has_value());
  const std::string field = "field " + std::to_string(GetParam().position);
  EXPECT_EQ(0u, d->message.find(field)) << d->message;
  EXPECT_NE(std::string::npos, d->message.find("in '" + std::string(GetParam().item) + "' the name")) << d->message;
  EXPECT_EQ(GetParam().suggestion, d->suggestion.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GluedName,
    testing::Values(Glued{"0 0 12 * JAN1 ?", 5, "JAN1", "11", true, "0 0 12 1 JAN ?"},
                    Glued{"0 0 12 * 1FEB ?", 5, "1FEB", "12", true, "0 0 12 1 FEB ?"},
                    Glued{"0 0 12 * JAN0 ?", 5, "JAN0", "10"}, Glued{"0 0 12 * jAnfeb ?", 5, "jAnfeb", "12"},
                    Glued{"0 0 12 * 3,JAN1-MAR ?", 5, "JAN1-MAR", "11-3"}, Glued{"0 0 12 ? * SUN1", 6, "SUN1", "01"},
                    Glued{"0 0 12 ? * SUN5", 6, "SUN5", "05"}, Glued{"0 0 12 ? * MON0", 6, "MON0", "10", false},
                    Glued{"0 0 12 ? * SUNMON", 6, "SUNMON", "01"}, Glued{"0 0 12 ? * SUN3-5", 6, "SUN3-5", "03-5"}));

// A text past the longest expression is diagnosed by its length, with no
// suggestion; at the bound it is read, its whole suggestion offered.
TEST(Diagnose, TextPastTheLongestExpressionIsRefusedByItsLength) {
  constexpr std::size_t kLongest = cronkit::kLongestExpression;
  const std::string padding(kLongest - 12, ' ');
  const std::string at_bound = "0 0 12 * * *" + padding;
  ASSERT_EQ(kLongest, at_bound.size());
  const std::optional<cronkit::Diagnosis> read = cronkit::diagnosis(at_bound);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ("0 0 12 * * ?" + padding, read->suggestion.value_or(""));
  EXPECT_EQ(0u, read->message.find("field 4 (day of month) and field 6 (day of week) are both '*'")) << read->message;

  for (const std::string& past : {at_bound + "\t", std::string(50'000'000, '\0')}) {
    const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(past);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ("the expression is " + std::to_string(past.size()) + " bytes long: at most " +
                  std::to_string(kLongest) + " are read, far more than six fields need",
              d->message);
    EXPECT_EQ(std::nullopt, d->suggestion);
  }
}

TEST(Diagnose, NulBytesAreShownAndDoNotEndTheText) {
  using namespace std::string_literals;
  EXPECT_EQ("field 6 (day of week): '\\x00' is not allowed in '?\\x00': use digits, names and * ? , - /",
            cronkit::diagnose("0 0 12 * * ?\0"s));
  EXPECT_EQ("field 3 (hours): '\\x00' is not allowed in '1\\x002': use digits and * ? , - /",
            cronkit::diagnose("0 0 1\0002 * * ?"s));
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

// Empty when diagnose agrees with create on `text`, else what is wrong. A
// suggestion must be a text create accepts, and the message must offer it.
std::string check(const std::string& text, int& rejected, int* suggested = nullptr) {
  const bool valid = CronData::create(text).is_valid();
  const std::optional<std::string> why = cronkit::diagnose(text);
  if (why.has_value() == valid) return valid ? "valid, yet diagnosed: " + *why : "rejected, yet no diagnosis";
  if (valid) return {};
  ++rejected;
  if (why->empty() || why->find('\n') != std::string::npos) return "not one line: '" + *why + "'";
  const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text);
  if (!d || d->message != *why) return "diagnosis and diagnose differ";
  const bool offered = why->find("; did you mean '") != std::string::npos;
  if (offered != d->suggestion.has_value()) return "message and suggestion disagree: '" + *why + "'";
  if (d->suggestion) {
    if (suggested != nullptr) ++*suggested;
    // Offered whole, never cut: where it shows as typed, the message ends
    // with it.
    const bool plain = std::all_of(d->suggestion->begin(), d->suggestion->end(),
                                   [](char c) { return c >= 0x20 && c < 0x7f; });
    const std::string tail = "; did you mean '" + *d->suggestion + "'?";
    const bool ends_with_it =
        why->size() >= tail.size() && why->compare(why->size() - tail.size(), tail.size(), tail) == 0;
    if (plain && !ends_with_it)
      return "does not end with its suggestion whole: '" + *why + "'";
    if (!CronData::create(*d->suggestion).is_valid())
      return "suggests " + cronkit_test::printable(*d->suggestion) + ", which is rejected";
    if (*d->suggestion == text) return "suggests the text itself";
  }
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
  int suggested = 0;
  int failures = 0;
  for (int i = 0; i < kTexts && failures < 10; ++i) {
    const std::string text = gen.next();
    const std::string problem = check(text, rejected, &suggested);
    if (!problem.empty()) {
      ADD_FAILURE() << cronkit_test::printable(text) << ": " << problem;
      ++failures;
    }
  }
  // Both verdicts must be common, or one side of the agreement goes unchecked.
  EXPECT_GT(rejected, kTexts / 20);
  EXPECT_LT(rejected, kTexts - kTexts / 20);
  // And suggestions must be offered often enough for their check to count.
  EXPECT_GT(suggested, kTexts / 400);
}

TEST(DiagnoseDifferential, SuggestionsOnTheTablesAreAccepted) {
  int rejected = 0;
  for (const explain_cases::Case& c : explain_cases::kDiagnosed)
    EXPECT_EQ("", check(std::string(c.expression), rejected)) << c.expression;
}

// The same eight seeds as the parse differential test.
INSTANTIATE_TEST_SUITE_P(Seeds, DiagnoseDifferential, testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(DiagnoseDifferential, AgreesWithCreateOnHostileTexts) {
  int rejected = 0;
  for (const std::string& text : cronkit_test::hostile_texts()) EXPECT_EQ("", check(text, rejected)) << cronkit_test::printable(text);
}

}  // namespace
