// The zone as a table of offsets: what the task threads read in place of the
// C library, on every pass. Checked against known changes of real zones, both
// hemispheres, against the C library itself over a year of instants, and for
// a change of zone picked up at the once-a-minute read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Instants.h"
#include "ManualClocks.h"
#include "ScopedZone.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/zone_table.h"

namespace {

using cronkit::Duration;
using cronkit::SteadyTime;
using cronkit::SysTime;
using cronkit::ZoneTable;
using cronkit_test::ManualClocks;
using cronkit_test::ScopedZone;
using cronkit_test::UtcAt;
using std::chrono::seconds;

constexpr std::int64_t kHour = 3600;

std::chrono::seconds LibraryOffset(SysTime at) {
  const auto whole = static_cast<std::time_t>(std::chrono::duration_cast<seconds>(at.time_since_epoch()).count());
  std::tm local{};
  if (localtime_r(&whole, &local) == nullptr) return seconds{0};
  return seconds{local.tm_gmtoff};
}

// The C library asked directly on every read, changes found by probing: what
// the zone was before it had a table.
class LibraryClocks final : public cronkit::Clocks {
 public:
  SysTime system_now() const override { return SysTime{}; }
  SteadyTime steady_now() const override { return SteadyTime{}; }
  std::chrono::seconds utc_offset(SysTime at) const override { return LibraryOffset(at); }
};

// A rule string (digits in it) needs no database; a name needs its file.
bool HaveZone(const std::string& tz) {
  return tz.find_first_of("0123456789") != std::string::npos || std::filesystem::exists("/usr/share/zoneinfo/" + tz);
}

// ---- A table made from a zone given as a function ------------------------

// Offsets that change at fixed seconds: +1 h until 1000, +2 h until 90000
// (more than a day later, so the daily probe has to step over days), then
// -3.5 h.
seconds Synthetic(std::int64_t second) {
  if (second < 1000) return seconds{kHour};
  if (second < 90000) return seconds{2 * kHour};
  return seconds{-3 * kHour - 1800};
}

TEST(ZoneTable, FindsEveryChangeToTheSecond) {
  const ZoneTable table({-200000, 400000}, Synthetic);
  EXPECT_EQ(seconds{kHour}, table.first_offset());
  const std::vector<ZoneTable::Change> expected{{1000, seconds{2 * kHour}}, {90000, seconds{-3 * kHour - 1800}}};
  EXPECT_EQ(expected, table.changes());

  struct Case {
    std::int64_t micros;
    seconds offset;
  };
  for (const Case& c : std::vector<Case>{{-200'000'000'000, seconds{kHour}},
                                         {999'999'999, seconds{kHour}},
                                         {1'000'000'000, seconds{2 * kHour}},
                                         {89'999'999'999, seconds{2 * kHour}},
                                         {90'000'000'000, seconds{-3 * kHour - 1800}},
                                         {399'999'999'999, seconds{-3 * kHour - 1800}}}) {
    const SysTime at{Duration{c.micros}};
    EXPECT_TRUE(table.covers(at)) << c.micros;
    EXPECT_EQ(c.offset, table.utc_offset(at)) << c.micros;
  }
  EXPECT_FALSE(table.covers(SysTime{seconds{400000}}));
  EXPECT_FALSE(table.covers(SysTime{seconds{-200001}}));
}

TEST(ZoneTable, NextChangeIsTheOneProbingFinds) {
  const ZoneTable table({-200000, 400000}, Synthetic);
  struct SyntheticZone {
    seconds utc_offset(SysTime at) const {
      return Synthetic(std::chrono::duration_cast<seconds>(at.time_since_epoch()).count());
    }
  };
  // Starts and ends on either side of each change, with and without a
  // fraction of a second, and a span with no change in it.
  const std::vector<std::int64_t> points_us{-150'000'000'000, 0,          998'500'000,    999'000'000,
                                            999'999'999,      1'000'000'000, 1'000'000'001, 50'000'000'000,
                                            89'999'000'000,   90'000'000'000, 90'000'500'000, 300'000'000'000};
  for (const std::int64_t a : points_us) {
    for (const std::int64_t b : points_us) {
      const SysTime after{Duration{a}};
      const SysTime until{Duration{b}};
      // The probing the clocks did before there were tables.
      struct Probing final : cronkit::ICronClock {
        cronkit::LocalTime now() const override { return {}; }
        seconds utc_offset(SysTime at) const override { return SyntheticZone{}.utc_offset(at); }
      };
      EXPECT_EQ(Probing{}.next_offset_change(after, until), table.next_offset_change(after, until))
          << a << " .. " << b;
    }
  }
  EXPECT_EQ(SysTime{seconds{1000}}, table.next_offset_change(SysTime{seconds{0}}, SysTime{seconds{1000}}));
  EXPECT_EQ(std::nullopt, table.next_offset_change(SysTime{seconds{0}}, SysTime{seconds{999}}));
  EXPECT_EQ(SysTime{seconds{90000}}, table.next_offset_change(SysTime{seconds{1000}}, SysTime{seconds{300000}}));
}

TEST(ZoneTable, WindowHoldsTheInstantAYearBackAndTwoOn) {
  for (const SysTime at : {UtcAt(2026, 1, 10, 12), UtcAt(1969, 12, 31, 23, 59, 59, 500000), UtcAt(2400, 2, 29)}) {
    const ZoneTable::Window window = ZoneTable::WindowAround(at);
    const std::int64_t second = std::chrono::duration_cast<seconds>(at.time_since_epoch()).count();
    EXPECT_LE(window.from, second - 365 * 24 * kHour);
    EXPECT_GE(window.until, second + 2 * 365 * 24 * kHour);
  }
  // Instants close together share a window, so a table lasts.
  EXPECT_EQ(ZoneTable::WindowAround(UtcAt(2026, 1, 10, 12)), ZoneTable::WindowAround(UtcAt(2026, 1, 11, 12)));
}

// ---- Real zones ----------------------------------------------------------

struct Change {
  const char* zone;
  SysTime at;  // the first second of the new offset
  std::int64_t before;
  std::int64_t after;
};

std::ostream& operator<<(std::ostream& out, const Change& c) {
  return out << c.zone << " at " << c.at.time_since_epoch().count() / 1'000'000;
}

class KnownChanges : public ::testing::TestWithParam<Change> {};

TEST_P(KnownChanges, OffsetsOnEitherSideAndTheChangeItself) {
  const Change& c = GetParam();
  if (!HaveZone(c.zone)) GTEST_SKIP() << c.zone << " is not in the zone database here";
  const ScopedZone zone(c.zone);
  // A present a few months off, so the change is read from the table.
  ManualClocks clocks(c.at - std::chrono::hours{24 * 90}, SteadyTime{});
  const cronkit::LocalClock clock(clocks);
  EXPECT_EQ(seconds{c.before}, clock.utc_offset(c.at - seconds{1}));
  EXPECT_EQ(seconds{c.before}, clock.utc_offset(c.at - Duration{1}));
  EXPECT_EQ(seconds{c.after}, clock.utc_offset(c.at));
  EXPECT_EQ(seconds{c.after}, clock.utc_offset(c.at + std::chrono::hours{1}));
  EXPECT_EQ(c.at, clock.next_offset_change(c.at - std::chrono::hours{24 * 40}, c.at + std::chrono::hours{2}));
  EXPECT_EQ(c.at, clock.next_offset_change(c.at - seconds{1}, c.at));
  EXPECT_EQ(std::nullopt, clock.next_offset_change(c.at - std::chrono::hours{2}, c.at - Duration{1}));
}

INSTANTIATE_TEST_SUITE_P(
    SpringAndAutumn, KnownChanges,
    ::testing::Values(
        // Central Europe, by rule and from the database: 02:00 -> 03:00 on
        // 29 March, 03:00 -> 02:00 on 25 October.
        Change{cronkit_test::kBerlin, UtcAt(2026, 3, 29, 1), kHour, 2 * kHour},
        Change{cronkit_test::kBerlin, UtcAt(2026, 10, 25, 1), 2 * kHour, kHour},
        Change{"Europe/Berlin", UtcAt(2026, 3, 29, 1), kHour, 2 * kHour},
        Change{"Europe/Berlin", UtcAt(2026, 10, 25, 1), 2 * kHour, kHour},
        // The southern hemisphere: summer time ends in April, starts in October.
        Change{cronkit_test::kSydney, UtcAt(2026, 4, 4, 16), 11 * kHour, 10 * kHour},
        Change{cronkit_test::kSydney, UtcAt(2026, 10, 3, 16), 10 * kHour, 11 * kHour},
        Change{"Australia/Sydney", UtcAt(2026, 4, 4, 16), 11 * kHour, 10 * kHour},
        Change{"Pacific/Auckland", UtcAt(2026, 4, 4, 14), 13 * kHour, 12 * kHour},
        Change{"Pacific/Auckland", UtcAt(2026, 9, 26, 14), 12 * kHour, 13 * kHour},
        // Half an hour of summer time.
        Change{"Australia/Lord_Howe", UtcAt(2026, 4, 4, 15), 11 * kHour, 10 * kHour + 1800},
        Change{"Australia/Lord_Howe", UtcAt(2026, 10, 3, 15, 30), 10 * kHour + 1800, 11 * kHour},
        // West of Greenwich.
        Change{"America/New_York", UtcAt(2026, 3, 8, 7), -5 * kHour, -4 * kHour},
        Change{"America/New_York", UtcAt(2026, 11, 1, 6), -4 * kHour, -5 * kHour}));

class AgreesWithTheCLibrary : public ::testing::TestWithParam<const char*> {};

// Every 17 minutes and 1 second of a year (so the instants fall on every
// second of the minute and all hours), and every second around each change:
// the table and the C library give the same offset, and the same changes.
TEST_P(AgreesWithTheCLibrary, AcrossAYear) {
  const char* tz = GetParam();
  if (!HaveZone(tz)) GTEST_SKIP() << tz << " is not in the zone database here";
  const ScopedZone zone(tz);
  const SysTime start = UtcAt(2026, 1, 1);
  const SysTime end = UtcAt(2027, 1, 1);
  ManualClocks clocks(UtcAt(2026, 6, 1), SteadyTime{});
  const LibraryClocks library;
  int differing = 0;
  for (SysTime t = start; t < end; t += seconds{17 * 60 + 1}) {
    if (clocks.utc_offset(t) != library.utc_offset(t) && ++differing < 5)
      ADD_FAILURE() << tz << ": offset at " << t.time_since_epoch().count();
  }
  std::vector<SysTime> changes;
  for (SysTime day = start; day < end; day += std::chrono::hours{24}) {
    const std::optional<SysTime> table = clocks.next_offset_change(day, day + std::chrono::hours{24});
    const std::optional<SysTime> probed = library.next_offset_change(day, day + std::chrono::hours{24});
    EXPECT_EQ(probed, table) << tz << ": change after " << day.time_since_epoch().count();
    if (table) changes.push_back(*table);
  }
  for (const SysTime change : changes) {
    for (SysTime t = change - seconds{3}; t <= change + seconds{3}; t += Duration{500'000})
      EXPECT_EQ(library.utc_offset(t), clocks.utc_offset(t)) << tz << " at " << t.time_since_epoch().count();
  }
  EXPECT_EQ(0, differing);
}

INSTANTIATE_TEST_SUITE_P(Zones, AgreesWithTheCLibrary,
                         ::testing::Values(cronkit_test::kBerlin, cronkit_test::kSydney, cronkit_test::kKolkata,
                                           "UTC0", "Europe/London", "America/Sao_Paulo", "Australia/Lord_Howe",
                                           "America/St_Johns", "Asia/Tehran", "Africa/Casablanca"));

// Far from the instants the table was made around, the C library answers.
TEST(CLibraryZoneTable, InstantsBeyondTheWindowAskTheCLibrary) {
  const ScopedZone zone(cronkit_test::kBerlin);
  ManualClocks clocks(UtcAt(2026, 1, 10), SteadyTime{});
  EXPECT_EQ(seconds{kHour}, clocks.utc_offset(UtcAt(2026, 1, 10)));  // makes the table
  const LibraryClocks library;
  for (const SysTime far : {UtcAt(2060, 7, 1), UtcAt(1990, 7, 1), UtcAt(2060, 3, 26, 0, 59, 59)}) {
    EXPECT_EQ(library.utc_offset(far), clocks.utc_offset(far));
  }
  EXPECT_EQ(seconds{2 * kHour}, clocks.utc_offset(UtcAt(2060, 7, 1)));
  // A span from inside the window to beyond it.
  EXPECT_EQ(library.next_offset_change(UtcAt(2027, 12, 1), UtcAt(2029, 4, 1)),
            clocks.next_offset_change(UtcAt(2027, 12, 1), UtcAt(2029, 4, 1)));
  EXPECT_EQ(UtcAt(2060, 3, 28, 1), clocks.next_offset_change(UtcAt(2060, 3, 20), UtcAt(2060, 4, 1)));
}

// A change of the system's zone that nobody has told the C library of
// (setenv alone, as a new zone file is to a running process) reaches the
// table at the next minute's read, not before; a tzset by anyone else is seen
// on the next read, as a read of the C library would see it.
TEST(CLibraryZoneTable, ZoneChangePickedUpAtTheMinuteOrAtATzset) {
  const ScopedZone zone(cronkit_test::kBerlin);
  const SysTime summer = UtcAt(2026, 7, 1, 12);
  const SysTime autumn = UtcAt(2026, 10, 25, 1);
  const SysTime sydney_spring = UtcAt(2026, 10, 3, 16);
  ManualClocks clocks(summer, SteadyTime{});
  EXPECT_EQ(seconds{2 * kHour}, clocks.utc_offset(summer));
  EXPECT_EQ(autumn, clocks.next_offset_change(summer, UtcAt(2026, 12, 1)));

  setenv("TZ", cronkit_test::kSydney, 1);
  clocks.advance_steady(seconds{59});
  EXPECT_EQ(seconds{2 * kHour}, clocks.utc_offset(summer));
  EXPECT_EQ(autumn, clocks.next_offset_change(summer, UtcAt(2026, 12, 1)));
  clocks.advance_steady(seconds{1});
  EXPECT_EQ(seconds{10 * kHour}, clocks.utc_offset(summer));
  EXPECT_EQ(sydney_spring, clocks.next_offset_change(summer, UtcAt(2026, 12, 1)));

  // Back to Berlin by someone else's tzset, well within the minute: the
  // table made before for Berlin serves again.
  clocks.advance_steady(seconds{1});
  ScopedZone::Use(cronkit_test::kBerlin);
  EXPECT_EQ(autumn, clocks.next_offset_change(summer, UtcAt(2026, 12, 1)));
  EXPECT_EQ(seconds{2 * kHour}, clocks.utc_offset(summer));
  ScopedZone::Use(cronkit_test::kKolkata);
  EXPECT_EQ(seconds{5 * kHour + 1800}, clocks.utc_offset(summer));
  EXPECT_EQ(std::nullopt, clocks.next_offset_change(summer, UtcAt(2026, 12, 1)));
}

// Many task threads read the zone while one of them reads it again each
// minute; every read gives the zone's offset (ThreadSanitizer checks the
// publication).
TEST(CLibraryZoneTable, ReadFromManyThreadsAcrossRefreshes) {
  const ScopedZone zone(cronkit_test::kSydney);
  ManualClocks clocks(UtcAt(2026, 4, 4, 12), SteadyTime{});
  const SysTime before = UtcAt(2026, 4, 4, 15, 59, 59);
  const SysTime after = UtcAt(2026, 4, 4, 16);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (clocks.utc_offset(before) != seconds{11 * kHour} || clocks.utc_offset(after) != seconds{10 * kHour} ||
            clocks.next_offset_change(before, after) != after)
          wrong.fetch_add(1);
      }
    });
  }
  for (int minute = 0; minute < 200; ++minute) {
    clocks.advance_steady(seconds{61});
    // Each minute also moves the instants asked about by a window, now and
    // then, so new tables are made and published while others are read.
    (void)clocks.utc_offset(minute % 2 == 0 ? UtcAt(2040, 1, 1) : before);
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
