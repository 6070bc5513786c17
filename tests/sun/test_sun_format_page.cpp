// The help page's sun events against the sun-event reader: every sun text the
// page shows is read as one, each meaning beside an example is the one the
// panel gives, and the slips it names get the advice it quotes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "SunText.h"
#include "cronkit/diagnose.h"

namespace {

// Reads the page byte for byte. A file that cannot be opened gives an empty string rather than an
// error, which the fixture's search for the closing tag then catches.
std::string Page() {
  std::ifstream in(LUMORA_CRON_FORMAT_PAGE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each match holds iterators into `text`, not copies, so `text` must outlive the result; the
// fixture's `html` member does. The pattern may be a temporary, since the vector is filled before
// the return.
std::vector<std::smatch> Matches(const std::string& text, const std::regex& pattern) {
  return {std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()};
}

// Shown as slips, with the text meant.
const char* const kSlips[][2] = {{"@sunsett", "@sunset"}, {"@sunset -30m", "@sunset-30m"}};

bool IsSlip(const std::string& text) {
  for (const auto& slip : kSlips)
    if (text == slip[0]) return true;
  return false;
}

class SunFormatPage : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test searches an empty or cut-off
  // page.
  void SetUp() override { ASSERT_NE(std::string::npos, html.find("</html>")) << LUMORA_CRON_FORMAT_PAGE; }
  const std::string html = Page();
};

TEST_F(SunFormatPage, EverySunTextShownIsRead) {
  std::vector<std::string> shown;
  // Whatever follows the event's name is taken too, so "@sunsett" is collected here and left out
  // by IsSlip below.
  for (const std::smatch& m : Matches(html, std::regex("<code>(@(?:sunrise|sunset|dawn|dusk)[^<\n]*)</code>")))
    shown.push_back(m[1]);
  for (const std::smatch& m : Matches(html, std::regex(R"(\$ [^\n]*lumora-cron \w+ '(@[^']*)')"))) shown.push_back(m[1]);
  // Without a least count, a change of the page's markup would leave the loop empty and the test
  // passing.
  ASSERT_GE(shown.size(), 5u);
  for (const std::string& text : shown) {
    if (IsSlip(text)) continue;
    const sun::SunRead read = sun::ReadSunText(text);
    EXPECT_TRUE(read.spec.has_value()) << "'" << text << "': " << (read.diagnosis ? read.diagnosis->message : "");
  }
}

TEST_F(SunFormatPage, MeaningBesideEachExampleIsThePanels) {
  // The cells are compared as they stand in the HTML: entities are not decoded, and a cell with a
  // nested tag does not match.
  const std::regex row(R"(<tr><td><code>([^<]*)</code></td><td class="sun-description">([^<]*)</td></tr>)");
  const auto rows = Matches(html, row);
  ASSERT_GE(rows.size(), 3u);
  for (const std::smatch& m : rows) {
    const sun::SunRead read = sun::ReadSunText(m[1].str());
    ASSERT_TRUE(read.spec.has_value()) << m[1];
    EXPECT_EQ(sun::DescribeSun(*read.spec), m[2].str()) << m[1];
  }
}

TEST_F(SunFormatPage, SlipsShownGetTheTextThePageQuotes) {
  for (const auto& slip : kSlips) {
    ASSERT_NE(std::string::npos, html.find(std::string("<code>") + slip[0] + "</code>")) << slip[0];
    ASSERT_NE(std::string::npos, html.find(std::string("'") + slip[1] + "'")) << slip[1];
    const std::optional<cronkit::Diagnosis> why = sun::DiagnoseSunText(slip[0]);
    ASSERT_TRUE(why.has_value()) << slip[0];
    // Comparing optionals makes a missing suggestion a plain failure instead of a read of an empty
    // optional.
    EXPECT_EQ(why->suggestion, std::optional<std::string>(slip[1])) << slip[0];
  }
}

}  // namespace
