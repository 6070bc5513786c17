// Holds the hand-written parser to the literal std::regex rendition of the
// rules: the same verdict for every text, and the same six sets when valid.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "CronTextGenerator.h"
#include "cron_data_internal.h"
#include "cronkit/cron_data.h"
#include "reference/regex_parser.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;

template <typename T>
std::set<int> to_set(const cronkit::FieldSet<T>& s) {
  std::set<int> out;
  for (T v : s) out.insert(static_cast<int>(v));
  return out;
}

// Empty when the two parsers agree, else what differs.
std::string compare(const std::string& text) {
  const CronData mine = CronDataInternals::parse_uncached(text);
  const cronkit::reference::RegexCron ref = cronkit::reference::parse(text);
  if (mine.is_valid() != ref.valid)
    return cronkit_test::printable(text) + ": valid " + std::to_string(mine.is_valid()) + ", reference " +
           std::to_string(ref.valid);
  if (!ref.valid) return {};
  const std::array<std::set<int>, 6> sets{
      to_set(mine.get_seconds()), to_set(mine.get_minutes()), to_set(mine.get_hours()),
      to_set(mine.get_day_of_month()), to_set(mine.get_months()), to_set(mine.get_day_of_week())};
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (sets[i] != ref.fields[i]) return cronkit_test::printable(text) + ": field " + std::to_string(i + 1) + " differs";
  return {};
}

class ParseDifferential : public ::testing::TestWithParam<std::uint64_t> {};

// std::regex is slow without optimisation and slower under the address
// sanitizer; such builds check fewer texts to stay within tens of seconds.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kTextsPerShard = 12'000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kTextsPerShard = 12'000;
#else
constexpr int kTextsPerShard = 40'000;
#endif
#else
constexpr int kTextsPerShard = 40'000;
#endif

TEST_P(ParseDifferential, AgreesWithRegexReferenceOnRandomTexts) {
  constexpr int kTexts = kTextsPerShard;
  cronkit_test::TextGenerator gen(GetParam());
  int valid = 0;
  int failures = 0;
  for (int i = 0; i < kTexts && failures < 10; ++i) {
    const std::string text = gen.next();
    const std::string diff = compare(text);
    if (!diff.empty()) {
      ADD_FAILURE() << diff;
      ++failures;
    }
    valid += CronDataInternals::parse_uncached(text).is_valid() ? 1 : 0;
  }
  RecordProperty("valid_texts", valid);
  // A generator that stopped producing valid texts would leave the sets
  // themselves unchecked.
  EXPECT_GT(valid, kTexts / 20);
}

// Eight shards (320,000 texts in an optimised build) that run side by side
// under ctest -j.
INSTANTIATE_TEST_SUITE_P(Seeds, ParseDifferential,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(ParseDifferential, AgreesWithRegexReferenceOnHostileTexts) {
  for (const std::string& text : cronkit_test::hostile_texts()) EXPECT_EQ("", compare(text));
}

}  // namespace
