// docs/cron-format.html against the engine: each description shown beside an
// example is what describe() says, each lumora-cron explain sample prints
// what the engine gives, and every expression the page shows is one of the
// explain tables' cases, so none goes unchecked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cronkit/cron_data.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "explain_cases.h"

namespace {

using cronkit::CronData;

std::string page() {
  std::ifstream in(LUMORA_CRON_FORMAT_PAGE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page writes only these entities inside code and table cells.
std::string unescaped(std::string text) {
  static const std::pair<std::string, std::string> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size()))
      text.replace(at, entity.size(), plain);
  }
  return text;
}

std::vector<std::smatch> matches(const std::string& text, const std::regex& pattern) {
  return {std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()};
}

// What lumora-cron explain prints for the text.
std::string explained(const std::string& expression) {
  const std::optional<std::string> why = cronkit::diagnose(expression);
  return why ? *why : cronkit::describe(CronData::create(expression));
}

// Sun events ("@sunset-30m") and their template are the panel's, not the
// engine's: the sun tests check them against the page.
bool is_sun_text(const std::string& text) {
  static const std::regex sun(R"(^@(EVENT|sunrise|sunset|dawn|dusk))", std::regex::icase);
  return std::regex_search(text, sun);
}

bool in_tables(const std::string& expression) {
  for (const explain_cases::Case& c : explain_cases::kDescribed)
    if (c.expression == expression) return true;
  for (const explain_cases::Case& c : explain_cases::kDiagnosed)
    if (c.expression == expression) return true;
  return false;
}

class CronFormatPage : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::string::npos, html.find("</html>")) << LUMORA_CRON_FORMAT_PAGE; }
  const std::string html = page();
};

TEST_F(CronFormatPage, DescriptionBesideEachExampleIsTheEngines) {
  // A row of an examples table: the expression is its code cell, the
  // description its cell marked "description".
  const std::regex row(R"(<tr>.*?<td><code>([^<]*)</code></td>\s*<td class="description">([^<]*)</td></tr>)");
  const auto rows = matches(html, row);
  ASSERT_FALSE(rows.empty());
  for (const std::smatch& m : rows) {
    const std::string expression = unescaped(m[1]);
    const CronData data = CronData::create(expression);
    EXPECT_TRUE(data.is_valid()) << expression;
    EXPECT_EQ(unescaped(m[2]), cronkit::describe(data)) << expression;
  }
}

TEST_F(CronFormatPage, ExplainSamplesPrintWhatTheEngineGives) {
  const std::regex sample(R"(\$ lumora-cron explain '([^']*)'\n([^\n<]*))");
  const auto samples = matches(html, sample);
  ASSERT_FALSE(samples.empty());
  bool rejected_shown = false;
  for (const std::smatch& m : samples) {
    const std::string expression = unescaped(m[1]);
    EXPECT_EQ(unescaped(m[2]), explained(expression)) << expression;
    rejected_shown |= cronkit::diagnose(expression).has_value();
  }
  EXPECT_TRUE(rejected_shown) << "the samples show no diagnosis";
}

TEST_F(CronFormatPage, EveryExpressionShownIsInTheExplainTables) {
  std::vector<std::string> shown;
  // Code spans of six whitespace-separated fields or a shorthand word.
  for (const std::smatch& m : matches(html, std::regex("<code>([^<\n]*)</code>"))) {
    const std::string text = unescaped(m[1]);
    const auto words = matches(text, std::regex(R"(\S+)"));
    if (text.find("lumora-cron") == std::string::npos && !is_sun_text(text) &&
        (words.size() == 6 || text.rfind('@', 0) == 0))
      shown.push_back(text);
  }
  // Expressions given to the tool in the samples.
  for (const std::smatch& m : matches(html, std::regex(R"(\$ lumora-cron \w+ (?:'([^']*)'|(@\w+)))"))) {
    const std::string expression = unescaped(m[1].matched ? m[1] : m[2]);
    if (!is_sun_text(expression)) shown.push_back(expression);
  }
  ASSERT_FALSE(shown.empty());
  for (const std::string& expression : shown) {
    EXPECT_TRUE(in_tables(expression)) << "'" << expression << "' is on the page but in no explain table";
  }
}

}  // namespace
