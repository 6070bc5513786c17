// The process-wide parse cache behind CronData::create: one parse per distinct
// text, valid or not, keyed by the text exactly as given, handing out copies.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cron_data_internal.h"
#include "cronkit/cron_data.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;

using namespace std::string_literals;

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

// Cases that need texts no prefix can make unique (the empty text, texts that
// differ in a leading byte) start from an empty cache.
class EmptyParseCache : public ::testing::Test {
 protected:
  void SetUp() override { CronDataInternals::clear_cache(); }

  // Creates every text once, then again: each first create parses and adds
  // one entry, each second one parses nothing and returns the same record.
  static void ExpectOneEntryPerText(const std::vector<std::string>& texts) {
    const std::size_t parses = CronDataInternals::parse_count();
    std::vector<CronData> first;
    for (const std::string& t : texts) first.push_back(CronData::create(t));
    ASSERT_EQ(parses + texts.size(), CronDataInternals::parse_count());
    ASSERT_EQ(texts.size(), CronDataInternals::cache_size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(CronDataInternals::cache_contains(texts[i])) << i;
      EXPECT_EQ(first[i], CronData::create(texts[i])) << i;
    }
    EXPECT_EQ(parses + texts.size(), CronDataInternals::parse_count());
    EXPECT_EQ(texts.size(), CronDataInternals::cache_size());
    // And each entry is its own text's record, not another's.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(CronDataInternals::parse_uncached(texts[i]), first[i]) << i;
    }
  }
};

TEST_F(EmptyParseCache, EveryByteOfTheTextIsPartOfTheKey) {
  const std::string valid = "0 0 12 * * ?";
  std::vector<std::string> texts = {""s,
                                    "\0"s,
                                    "\0\0"s,
                                    " "s,
                                    valid,
                                    valid + "\0"s,
                                    valid + "\0\0"s,
                                    "\0"s + valid,
                                    "0 0 12 * * \0?"s,
                                    "0 0 12 * * \x80?"s,
                                    "0 0 12 * * \xff?"s};
  // Every prefix of a longer text, so texts that begin alike stay apart.
  const std::string whole = "0 15,45 9-17 * * MON-FRI   ";
  for (std::size_t n = 1; n < whole.size(); ++n) texts.push_back(whole.substr(0, n));
  // Long texts that differ only in their first or their last byte.
  const std::string wide(100'000, '*');
  texts.push_back(wide);
  texts.push_back("?" + wide.substr(1));
  texts.push_back(wide.substr(1) + "?");
  ExpectOneEntryPerText(texts);
  EXPECT_FALSE(CronDataInternals::cache_contains(valid + "\0\0\0"s));
  EXPECT_TRUE(CronData::create(valid).is_valid());
  EXPECT_FALSE(CronData::create(valid + "\0"s).is_valid());
}

// Entries are kept however many there are: nothing is dropped to make room.
TEST_F(EmptyParseCache, ThousandsOfTextsAllStayCached) {
  std::vector<std::string> texts;
  for (int n = 0; n < 20'000; ++n) {
    // Valid texts, and the same with a day of month no month has (invalid).
    const std::string day = n % 2 == 0 ? std::to_string(n / 2 % 28 + 1) : "32";
    texts.push_back(std::to_string(n % 60) + " " + std::to_string(n / 60 % 60) + " " +
                    std::to_string(n / 3600 % 24) + " " + day + " * ?");
  }
  ExpectOneEntryPerText(texts);
  EXPECT_TRUE(CronData::create(texts[0]).is_valid());
  EXPECT_FALSE(CronData::create(texts[1]).is_valid());
}

}  // namespace
