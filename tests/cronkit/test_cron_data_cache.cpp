// The process-wide parse cache behind CronData::create: one parse per distinct
// text, valid or not, keyed by the text exactly as given, handing out copies.
#include <gtest/gtest.h>

#include <string>

#include "cron_data_internal.h"
#include "cronkit/cron_data.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;

// The cache lives for the whole process, so each case works on texts no
// other case uses: a unique run of leading tabs leaves the meaning alone.
class ParseCache : public ::testing::TestWithParam<std::string> {
 protected:
  static std::string fresh(const std::string& text) {
    static int counter = 0;
    ++counter;
    return std::string(static_cast<std::size_t>(counter), '\t') + "\f" + text;
  }
};

TEST_P(ParseCache, SecondCreateServesTheCachedRecord) {
  const std::string text = fresh(GetParam());
  const std::size_t parses = CronDataInternals::parse_count();
  const std::size_t entries = CronDataInternals::cache_size();

  const CronData first = CronData::create(text);
  EXPECT_EQ(parses + 1, CronDataInternals::parse_count());
  EXPECT_EQ(entries + 1, CronDataInternals::cache_size());

  const CronData second = CronData::create(text);
  EXPECT_EQ(parses + 1, CronDataInternals::parse_count());
  EXPECT_EQ(entries + 1, CronDataInternals::cache_size());
  EXPECT_EQ(first, second);
  EXPECT_EQ(CronDataInternals::parse_uncached(text), first);
}

TEST_P(ParseCache, CopyIsIndependentOfTheCache) {
  const std::string text = fresh(GetParam());
  const CronData original = CronData::create(text);
  {
    CronData copy = CronData::create(text);
    copy = CronData{};
    EXPECT_FALSE(copy.is_valid());
  }
  const std::size_t parses = CronDataInternals::parse_count();
  EXPECT_EQ(original, CronData::create(text));
  EXPECT_EQ(parses, CronDataInternals::parse_count());
}

INSTANTIATE_TEST_SUITE_P(ValidAndInvalid, ParseCache,
                         ::testing::Values("0 0 12 * * ?", "0 15,45 9-17 * * MON-FRI", "@daily",
                                           "* * * * * *", "0 0 12 * *", "", "0 0 0 30 2 ?",
                                           "0 0 MON * * ?"));

TEST(ParseCacheKeys, TextsThatDifferOnlyInWhitespaceAreParsedApart) {
  const std::string a = "0 0 12 * * ?     \t\t\t\t";
  const std::string b = "    \t\t\t\t0 0 12 * * ?";
  const std::size_t parses = CronDataInternals::parse_count();
  const CronData da = CronData::create(a);
  const CronData db = CronData::create(b);
  EXPECT_EQ(parses + 2, CronDataInternals::parse_count());
  EXPECT_TRUE(CronDataInternals::cache_contains(a));
  EXPECT_TRUE(CronDataInternals::cache_contains(b));
  EXPECT_EQ(da, db);
}

TEST(ParseCacheKeys, CaseIsNotFolded) {
  const std::string upper = "0 0 12 ? * \v\vMON";
  const std::string lower = "0 0 12 ? * \v\vmon";
  const std::size_t parses = CronDataInternals::parse_count();
  EXPECT_EQ(CronData::create(upper), CronData::create(lower));
  EXPECT_EQ(parses + 2, CronDataInternals::parse_count());
}

TEST(ParseCacheKeys, EmbeddedNulIsPartOfTheKey) {
  const std::string with_nul("0 0 12 * * ?\f\f\f\0", 16);
  const std::string without_nul = "0 0 12 * * ?\f\f\f";
  const std::size_t parses = CronDataInternals::parse_count();
  EXPECT_FALSE(CronData::create(with_nul).is_valid());
  EXPECT_TRUE(CronData::create(without_nul).is_valid());
  EXPECT_EQ(parses + 2, CronDataInternals::parse_count());
}

}  // namespace
