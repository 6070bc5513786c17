// The hash table behind the parse cache, on its own: byte-exact keys of any
// content and length, growth that keeps every entry, and entries that are
// never replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cronkit/cron_data.h"
#include "cron_data_internal.h"
#include "expression_cache.h"

namespace {

using cronkit::ExpressionCache;

using namespace std::string_literals;

// Distinct keys with embedded NULs and every byte value somewhere.
std::string binary_key(std::uint32_t n) {
  std::string key;
  key.push_back('\0');
  // Writes n from its low byte up between two NULs, so n = 0x0102 gives the six bytes 00 02 01 00
  // 00 00. The length is fixed and n can be read back, so different numbers cannot share a key.
  for (int shift = 0; shift < 32; shift += 8) key.push_back(static_cast<char>((n >> shift) & 0xFF));
  key.push_back('\0');
  return key;
}

TEST(ExpressionCacheTable, EmptyTableFindsNothing) {
  ExpressionCache<int> table;
  EXPECT_EQ(0u, table.size());
  // The lookup must cope with a table that may have no slots yet: the growth test below allows for
  // a starting capacity of 0.
  EXPECT_EQ(nullptr, table.find(""));
  EXPECT_EQ(nullptr, table.find("0 0 12 * * ?"));
  EXPECT_FALSE(table.contains("x"));
}

TEST(ExpressionCacheTable, EmptyKeyIsAKeyLikeAnyOther) {
  ExpressionCache<int> table;
  const auto [value, added] = table.insert("", 7);
  EXPECT_TRUE(added);
  EXPECT_EQ(7, *value);
  EXPECT_EQ(1u, table.size());
  ASSERT_NE(nullptr, table.find(""));
  EXPECT_EQ(7, *table.find(""));
  // The s suffix matters. It keeps the NUL as a key of length one, while a plain literal would be
  // measured up to its first NUL, become the empty key and be found.
  EXPECT_EQ(nullptr, table.find("\0"s));
  EXPECT_EQ(nullptr, table.find(" "));
}

TEST(ExpressionCacheTable, EntriesAreNeverReplaced) {
  ExpressionCache<int> table;
  EXPECT_TRUE(table.insert("0 0 12 * * ?", 1).second);
  // A refused insert still hands back a usable pointer, and it leads to the stored entry: 1 from
  // the first call, not the 2 offered here.
  const auto [value, added] = table.insert("0 0 12 * * ?", 2);
  EXPECT_FALSE(added);
  EXPECT_EQ(1, *value);
  EXPECT_EQ(1, *table.find("0 0 12 * * ?"));
  EXPECT_EQ(1u, table.size());
}

TEST(ExpressionCacheTable, EmbeddedNulBytesAreCompared) {
  ExpressionCache<int> table;
  // A comparison that stopped at the first NUL would take "a", "a\0", "a\0\0", "a\0b" and "a\0c"
  // for one key. Each value is the key's index, so a mix-up shows as a wrong number as well as a
  // missing entry.
  const std::vector<std::string> keys = {"a"s, "a\0"s, "a\0\0"s, "\0a"s, "\0"s, "\0\0"s, "a\0b"s, "a\0c"s};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(table.insert(keys[i], static_cast<int>(i)).second) << i;
  }
  EXPECT_EQ(keys.size(), table.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_NE(nullptr, table.find(keys[i])) << i;
    EXPECT_EQ(static_cast<int>(i), *table.find(keys[i])) << i;
  }
  EXPECT_EQ(nullptr, table.find("a\0d"s));
  EXPECT_EQ(nullptr, table.find("\0\0\0"s));
}

TEST(ExpressionCacheTable, KeysThatArePrefixesOfEachOtherStayApart) {
  ExpressionCache<std::size_t> table;
  const std::string whole = "0 15,45 9-17 * * MON-FRI and then some more text to pass sixteen bytes";
  // The loop includes n = 0, the empty key, and n = whole.size(), the full text, hence size() + 1
  // entries.
  for (std::size_t n = 0; n <= whole.size(); ++n) EXPECT_TRUE(table.insert(whole.substr(0, n), n).second) << n;
  EXPECT_EQ(whole.size() + 1, table.size());
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    // The view is cut out of the longer text with no terminator behind it, so the lookup must go
    // by the length it is given and not read on into the next character.
    const std::size_t* value = table.find(std::string_view(whole).substr(0, n));
    ASSERT_NE(nullptr, value) << n;
    EXPECT_EQ(n, *value);
  }
  EXPECT_EQ(nullptr, table.find(whole + " "));
}

TEST(ExpressionCacheTable, VeryLongKeys) {
  ExpressionCache<int> table;
  // Longer than an arena chunk, and two that differ only in the last byte or
  // only in the first.
  const std::string base(200'000, '*');
  // All three long keys have the same 200,000 bytes in length, so only their content can tell them
  // apart.
  std::string last = base;
  last.back() = '?';
  std::string first = base;
  first.front() = '?';
  EXPECT_TRUE(table.insert(base, 1).second);
  EXPECT_TRUE(table.insert(last, 2).second);
  EXPECT_TRUE(table.insert(first, 3).second);
  EXPECT_TRUE(table.insert("short", 4).second);
  EXPECT_EQ(1, *table.find(base));
  EXPECT_EQ(2, *table.find(last));
  EXPECT_EQ(3, *table.find(first));
  EXPECT_EQ(4, *table.find("short"));
  // Here the bytes agree and only the length differs: 199,999 and 200,001 stars against the stored
  // 200,000.
  EXPECT_EQ(nullptr, table.find(base.substr(1)));
  EXPECT_EQ(nullptr, table.find(base + "*"));
}

TEST(ExpressionCacheTable, GrowthKeepsEveryEntryWithItsValue) {
  ExpressionCache<std::uint32_t> table;
  constexpr std::uint32_t kCount = 200'000;
  std::size_t doublings = 0;
  std::size_t capacity = table.capacity();
  for (std::uint32_t n = 0; n < kCount; ++n) {
    // Values run from 1 to 599,998 and are never 0, so the attempt to insert 0 at the end would be
    // visible if it overwrote anything.
    ASSERT_TRUE(table.insert(binary_key(n), n * 3 + 1).second) << n;
    // Growth is noticed from outside, by a changed capacity. The full recheck is quadratic in form
    // but runs only at a growth, and since capacity doubles the rechecks together stay within a
    // small multiple of kCount lookups.
    if (table.capacity() != capacity) {
      // The step from no slots to the first allocation is not a doubling, so it is neither checked
      // nor counted as one.
      if (capacity != 0) {
        EXPECT_EQ(capacity * 2, table.capacity());
        ++doublings;
      }
      capacity = table.capacity();
      // Right after a growth every earlier entry is still found.
      for (std::uint32_t m = 0; m <= n; ++m) {
        const std::uint32_t* value = table.find(binary_key(m));
        ASSERT_NE(nullptr, value) << m;
        ASSERT_EQ(m * 3 + 1, *value) << m;
      }
    }
  }
  EXPECT_GE(doublings, 5u);
  EXPECT_EQ(kCount, table.size());
  // Not more than the maximum load, and not needlessly large.
  EXPECT_LE(table.size() * 8, table.capacity() * 5);
  // With 200,000 entries the two limits ask for a capacity of at least 320,000 and below 640,000,
  // a load above 5/16 and up to 5/8. A table that doubles only when it reaches its maximum load
  // ends in that range.
  EXPECT_GT(table.size() * 16, table.capacity() * 5);
  for (std::uint32_t n = 0; n < kCount; ++n) {
    const std::uint32_t* value = table.find(binary_key(n));
    ASSERT_NE(nullptr, value) << n;
    ASSERT_EQ(n * 3 + 1, *value) << n;
  }
  for (std::uint32_t n = kCount; n < kCount + 1000; ++n) EXPECT_EQ(nullptr, table.find(binary_key(n))) << n;
  // Nothing was replaced on the way.
  for (std::uint32_t n = 0; n < kCount; n += 997) {
    // Every 997th key is offered again with the value 0; both the flag and the old value must show
    // that the entry stayed.
    const auto [value, added] = table.insert(binary_key(n), 0);
    EXPECT_FALSE(added);
    EXPECT_EQ(n * 3 + 1, *value);
  }
  EXPECT_EQ(kCount, table.size());
}

TEST(ExpressionCacheTable, LookupThenInsertUsesTheFreeSlotFound) {
  ExpressionCache<int> table;
  for (int i = 0; i < 1000; ++i) {
    const std::string key = std::to_string(i) + " 0 12 * * ?";
    // A miss still yields something to keep: the hash and the place for the key, which the next
    // insert takes over. The result is used before anything else is inserted.
    const auto where = table.lookup(key);
    ASSERT_EQ(nullptr, where.value);
    EXPECT_EQ(i, table.insert(where, key, i));
    const auto again = table.lookup(key);
    ASSERT_NE(nullptr, again.value);
    EXPECT_EQ(i, *again.value);
    // The hash must depend on the key alone, not on whether the key is already stored.
    EXPECT_EQ(where.hash, again.hash);
  }
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(i, *table.find(std::to_string(i) + " 0 12 * * ?"));
}

TEST(ExpressionCacheTable, ClearEmptiesAndTheTableWorksAfterwards) {
  ExpressionCache<std::string> table;  // a value with a destructor of its own
  // Forty characters do not fit the inline buffer of the common standard libraries, so these
  // values own heap memory that clear() has to release through their destructors.
  for (int i = 0; i < 5000; ++i) table.insert(std::to_string(i), std::string(40, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(5000u, table.size());
  table.clear();
  EXPECT_EQ(0u, table.size());
  EXPECT_EQ(nullptr, table.find("0"));
  // "0" was among the cleared keys; being added as new shows that no trace of it is left.
  EXPECT_TRUE(table.insert("0", "again").second);
  EXPECT_EQ("again", *table.find("0"));
}

TEST(ExpressionCacheTable, HoldsParsedRecords) {
  ExpressionCache<cronkit::CronData> table;
  // Rejected texts are stored like accepted ones, so the table must return an invalid record as a
  // hit and not as a miss.
  const std::vector<std::string> texts = {"0 0 12 * * MON-FRI", "* * * * * *", "", "0 0 0 29 2 ?", "0 0 12 * *"};
  for (const std::string& t : texts) table.insert(t, cronkit::CronDataInternals::parse_uncached(t));
  for (const std::string& t : texts) {
    ASSERT_NE(nullptr, table.find(t));
    EXPECT_EQ(cronkit::CronDataInternals::parse_uncached(t), *table.find(t)) << t;
  }
  EXPECT_TRUE(table.find("0 0 12 * * MON-FRI")->is_valid());
  EXPECT_FALSE(table.find("* * * * * *")->is_valid());
}

TEST(ExpressionCacheHash, SimilarKeysGetDistinctHashes) {
  // Texts that differ in one byte, in length only, or in trailing NULs.
  std::unordered_set<std::string> keys;
  // The set removes repeats before the count is compared: a replaced byte may equal the one
  // already there, and six NULs are both binary_key(0) and one of the NUL runs. That leaves
  // 103,124 different keys.
  for (std::uint32_t n = 0; n < 100'000; ++n) keys.insert(binary_key(n));
  const std::string base = "0 0 12 * * ?";
  for (std::size_t pos = 0; pos < base.size(); ++pos) {
    for (int c = 0; c < 256; ++c) {
      std::string t = base;
      t[pos] = static_cast<char>(c);
      keys.insert(t);
    }
  }
  for (std::size_t n = 0; n < 64; ++n) keys.insert(std::string(n, '\0'));
  std::unordered_set<std::uint64_t> hashes;
  for (const std::string& k : keys) hashes.insert(cronkit::hash_bytes(k));
  EXPECT_EQ(keys.size(), hashes.size());
}

TEST(ExpressionCacheHash, LowBitsSpreadOverBuckets) {
  // The table indexes with the low bits: keys of one shape must not crowd.
  constexpr std::size_t kBuckets = 1024;
  // The bucket count must be a power of two for the mask below to act as a remainder: a hash of
  // 5000 & 1023 lands in bucket 904.
  std::vector<int> hits(kBuckets, 0);
  constexpr int kKeys = 64 * 1024;
  for (int n = 0; n < kKeys; ++n) {
    hits[cronkit::hash_bytes(std::to_string(n) + " * * * * ?") & (kBuckets - 1)]++;
  }
  // A random spread with a mean of 64 has a standard deviation of about 8, so the limit of 110
  // lies nearly six deviations above the mean.
  int fullest = 0;
  for (int h : hits) fullest = std::max(fullest, h);
  // 64 expected per bucket; a fair spread stays well under twice that.
  EXPECT_LT(fullest, 110);
}

}  // namespace
