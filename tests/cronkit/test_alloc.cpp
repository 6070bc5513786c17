// The hot paths allocate nothing: a next-run search, a tick that runs one
// due job and re-sorts, and the parse and the diagnosis of a valid text
// without shorthand words. And when memory runs out, a parse reports an
// invalid record and caches nothing. This executable replaces the global
// operator new to count every allocation the program makes and to fail one
// on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cron_data_internal.h"
#include "cronkit/civil.h"
#include "cron_data_internal.h"
#include "cronkit/cronkit.h"
#include "cronkit/diagnose.h"
#include "ManualClock.h"

namespace {
std::atomic<long> g_allocations{0};
// While >= 0: how many allocations still succeed before one fails; it then
// goes back to -1, and g_failures counts the failure.
std::atomic<long> g_allocations_before_failure{-1};
std::atomic<long> g_failures{0};

bool fail_this_one() {
  const long left = g_allocations_before_failure.load(std::memory_order_relaxed);
  if (left < 0) return false;
  g_allocations_before_failure.store(left - 1, std::memory_order_relaxed);
  if (left != 0) return false;
  g_failures.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void* counted(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (fail_this_one()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* counted_aligned(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (fail_this_one()) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* counted_nothrow(std::size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (fail_this_one()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_nothrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_nothrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return counted_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_aligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using cronkit::Duration;
using cronkit::LocalTime;
using cronkit_test::ManualClock;

LocalTime at(std::int64_t y, unsigned mo, unsigned d, int h = 0) {
  LocalTime t{};
  cronkit::civil::join(cronkit::civil::days_from_date(y, mo, d), h * cronkit::kMicrosPerHour, t);
  return t;
}

TEST(NoAllocation, CounterSeesAllocations) {
  const long before = g_allocations.load();
  auto* p = new int(7);
  const long after = g_allocations.load();
  delete p;
  EXPECT_EQ(before + 1, after);
}

TEST(NoAllocation, CalculateFrom) {
  const char* const texts[] = {"0 0 12 * * MON-FRI", "* * * * * ?",  "0 30 8 * * ?",  "0 0 */12 ? * *",
                               "0 0 12 1/2 * ?",     "0 0 22 * * ?", "0 * * * * ?",   "0 0 0 29 2 ?",
                               "0 0 0 31 * ?",       "59 59 23 * * ?", "0 15,45 9-17 * * MON-FRI",
                               "*/5 * * * * ?",      "0 0 0 1 1 ?",  "0 0 0 30 2 ?"};
  for (const char* text : texts) {
    const cronkit::CronSchedule schedule(cronkit::CronData::create(text));
    int found = 0;
    const long before = g_allocations.load();
    for (int i = 0; i < 48; ++i) {
      found += schedule.calculate_from(at(2024, 1, 1) + std::chrono::hours{i * 397}).first ? 1 : 0;
    }
    const long after = g_allocations.load();
    EXPECT_EQ(before, after) << text;
    EXPECT_EQ(text == std::string("0 0 0 30 2 ?") ? 0 : 48, found) << text;
  }
}

// The cache insert of create allocates; the parse itself must not, and the
// diagnosis of a valid text must cost no more than that parse.
TEST(NoAllocation, ParseAndDiagnoseOfValidTexts) {
  const std::vector<std::string> texts{"0 0 12 * * MON-FRI", "0 15,45 9-17 * * MON-FRI", "0 0 18 1 NOV-FEB ?",
                                       "*/5 * * * * ?",      "50-10 */20 22-2 ? NOV-FEB SAT-SUN", "0 0 0 29 2 ?",
                                       "0 0 12 1/2 * ?",     "  0\t0  12 * jan mon-fri  "};
  for (const std::string& text : texts) {
    const long before = g_allocations.load();
    const bool parsed = cronkit::CronDataInternals::parse_uncached(text).is_valid();
    const bool diagnosed = cronkit::diagnose(text).has_value();
    const long after = g_allocations.load();
    EXPECT_EQ(before, after) << text;
    EXPECT_TRUE(parsed) << text;
    EXPECT_FALSE(diagnosed) << text;
  }
}

TEST(NoAllocation, TickWithOneDueJob) {
  cronkit::Cron<ManualClock, cronkit::NullLock> cron;
  const LocalTime t = at(2024, 3, 4, 10);
  cron.clock().set(t);
  int runs = 0;
  ASSERT_TRUE(cron.add_schedule("job", "* * * * * ?", [&runs](const cronkit::TaskInformation& info) {
    runs += info.get_delay() >= Duration::zero() ? 1 : 0;
  }));
  std::size_t ran = 0;
  const long before = g_allocations.load();
  for (int i = 0; i < 10; ++i) ran += cron.tick(t + std::chrono::seconds{i});
  const long after = g_allocations.load();
  EXPECT_EQ(before, after);
  EXPECT_EQ(10u, ran);
  EXPECT_EQ(10, runs);
}

// Fails each allocation of a first create in turn, the cache's own and the
// parse's alike. Every failure must give an invalid record with nothing
// cached, so the text is parsed again, and valid, once memory is back.
TEST(OutOfMemory, FirstCreateGivesAnInvalidRecordAndCachesNothing) {
  using cronkit::CronData;
  using cronkit::CronDataInternals;
  // Long enough to live on the heap as a key, with a shorthand word that the
  // parse expands into copies of the text.
  const std::string text = std::string(40, '\t') + "@monthly";
  for (long succeeding = 0;; ++succeeding) {
    ASSERT_LT(succeeding, 1000) << "a create that never stops allocating";
    const std::size_t entries = CronDataInternals::cache_size();
    const long failures = g_failures.load();
    CronData d;
    bool threw = false;
    g_allocations_before_failure.store(succeeding);
    try {
      d = CronData::create(text);
    } catch (...) {
      threw = true;
    }
    g_allocations_before_failure.store(-1);
    EXPECT_FALSE(threw) << succeeding;
    if (g_failures.load() == failures) {
      // No allocation failed: the text was parsed and cached as usual, after
      // failures at every one of its allocations, the entry's and the parse's.
      EXPECT_TRUE(d.is_valid());
      EXPECT_TRUE(CronDataInternals::cache_contains(text));
      EXPECT_EQ(entries + 1, CronDataInternals::cache_size());
      EXPECT_GE(succeeding, 3);
      break;
    }
    EXPECT_FALSE(d.is_valid()) << succeeding;
    EXPECT_FALSE(CronDataInternals::cache_contains(text)) << succeeding;
    EXPECT_EQ(entries, CronDataInternals::cache_size()) << succeeding;
  }
  const std::size_t parses = CronDataInternals::parse_count();
  EXPECT_TRUE(CronData::create(text).is_valid());
  EXPECT_EQ(parses, CronDataInternals::parse_count());
}

}  // namespace
