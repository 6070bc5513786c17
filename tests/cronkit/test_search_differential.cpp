// The engine's search against the literal loop on random expressions and
// random instants from 1600 to 2400: same flag always, same time (sub-second
// part included) whenever a time is found. Expressions are built from random
// field pieces, so many are invalid and hold partly filled sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "reference/literal_search.h"

namespace {

using cronkit::CronData;
using cronkit::CronSchedule;
using cronkit::Duration;
using cronkit::LocalTime;

// Both are counts of microseconds, the unit in which Duration is built below, so a whole second is
// a multiple of kSecond and a day holds 86,400,000,000.
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kDay = 86'400 * kSecond;

// Every draw comes from the one engine rng_, so the seed and the order of calls fix the whole run:
// one added or moved draw changes the expressions and instants after it. The standard leaves the
// distribution's algorithm to the library, so a seed is sure to repeat a run only with the same
// library.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return uniform(1, 100) <= percent; }

  // One item of a field whose values run from `first` to `last`; `names`
  // (may be null) are usable spellings of the values from `first` on.
  std::string item(int first, int last, const char* const* names) {
    auto value = [&] {
      const int v = uniform(first, last);
      // The table begins at the field's first value, hence the shift: month 1 and weekday 0 both
      // read entry 0, JAN and SUN.
      if (names != nullptr && chance(30)) return std::string(names[v - first]);
      return std::to_string(v);
    };
    // Ten equally likely draws weigh the shapes: three give a single value, one gives a piece from
    // broken(), and the other six have one shape each.
    switch (uniform(0, 9)) {
      case 0:
      case 1:
      case 2:
        return value();
      case 3:
        return value() + "-" + value();  // either order: wrap-around ranges too
      case 4:
        return "*/" + std::to_string(uniform(1, last));
      case 5:
        // The bound goes past the width of the field: for days of the month, 31 - 1 + 3 allows
        // steps up to 33, and from 31 on no second value is in reach.
        return value() + "/" + std::to_string(uniform(1, last - first + 3));
      case 6:
        return value() + "-" + value() + "/" + std::to_string(uniform(1, 12));
      case 7:
        return chance(50) ? "*" : "?";
      case 8:
        return std::to_string(uniform(first, last));
      default:
        return broken(first, last);
    }
  }

  std::string field(int first, int last, int star_percent, const char* const* names = nullptr) {
    if (chance(star_percent)) return chance(50) ? "*" : "?";
    std::string text = item(first, last, names);
    // The draw less one gives -1, 0, 1 or 2, so half of the lists have one item, a quarter have
    // two and a quarter three.
    for (int extra = uniform(0, 3) - 1; extra > 0; --extra) {
      text.push_back(',');
      text.append(item(first, last, names));
    }
    return text;
  }

  std::string expression() {
    // Upper, lower and mixed case are drawn alike. The order counts, as item() finds a name by its
    // value.
    static const char* const kMonths[] = {"JAN", "feb", "Mar", "APR", "may", "JUN",
                                          "jul", "AUG", "sep", "OCT", "nov", "DEC"};
    static const char* const kDays[] = {"SUN", "mon", "Tue", "WED", "thu", "FRI", "sat"};
    std::string text = field(0, 59, 20);
    // A braced list is evaluated from left to right, so the fields are drawn in the order in which
    // they are appended.
    for (const std::string& f : {field(0, 59, 30), field(0, 23, 35), field(1, 31, 55), field(1, 12, 65, kMonths),
                                 field(0, 6, 55, kDays)}) {
      text.push_back(' ');
      text.append(f);
    }
    return text;
  }

  // Instants from 1600-01-01 to 2400-12-31, some on or just before the
  // boundaries where the search changes field.
  LocalTime instant() {
    const std::int64_t first_day = cronkit::reference::literal_day_number(1600, 1, 1);
    const std::int64_t last_day = cronkit::reference::literal_day_number(2400, 12, 31);
    std::int64_t day = std::uniform_int_distribution<std::int64_t>(first_day, last_day)(rng_);
    if (chance(15)) {  // the last days of a month, February and December often
      const auto date = cronkit::reference::literal_date(day);
      const int month = chance(40) ? 2 : (chance(30) ? 12 : date.month);
      // Counting on from the 1st gives the 26th to the 31st, and in a shorter month the excess
      // runs into the next one: 30 days after 1 February 2023 is 3 March.
      day = cronkit::reference::literal_day_number(date.year, month, 1) + uniform(25, 30);
    }
    std::int64_t time_of_day = std::uniform_int_distribution<std::int64_t>(0, kDay - 1)(rng_);
    // Draws 4 and 5 fall to the default, so a third of the instants keep their random time and
    // fraction.
    switch (uniform(0, 5)) {
      case 0:
        time_of_day -= time_of_day % kSecond;  // whole second
        break;
      case 1:
        time_of_day -= time_of_day % (3600 * kSecond);  // whole hour
        break;
      case 2:
        time_of_day = kDay - uniform(1, 3) * kSecond + time_of_day % kSecond;  // 23:59:57 to 23:59:59
        break;
      case 3:
        time_of_day = 0;
        break;
      default:
        break;
    }
    // The time of day is added forward from midnight before 1970 too, where the day number is
    // negative: day -1 at 23:59:59 gives -1,000,000.
    return LocalTime{Duration{day * kDay + time_of_day}};
  }

  std::mt19937_64& engine() { return rng_; }

 private:
  // A piece is not wrong in every field: MON is a usable value for the day of the week. The value
  // below the range is -1 in fields that start at 0, and 0 in those that start at 1.
  std::string broken(int first, int last) {
    switch (uniform(0, 6)) {
      case 0:
        return std::to_string(last + uniform(1, 40));
      case 1:
        return std::to_string(first - 1);
      case 2:
        return std::to_string(uniform(first, last)) + "-";
      case 3:
        return std::to_string(uniform(first, last)) + "/0";
      case 4:
        return "x";
      case 5:
        return std::to_string(uniform(first, last)) + "-" + std::to_string(last + uniform(1, 5));
      default:
        return "MON";
    }
  }

  std::mt19937_64 rng_;
};

// A record that can never match: the literal loop spends its whole 65,534
// iterations on it, so only a bounded number of them is checked.
bool never_matches(const CronData& d) {
  if (d.get_seconds().empty() || d.get_minutes().empty() || d.get_hours().empty() || d.get_months().empty()) {
    return true;
  }
  // A day-of-month set with all 31 values leaves the choice to the day of the week. A smaller set
  // decides alone, so an empty day-of-week set matters only here.
  if (d.get_day_of_month().size() == 31) return d.get_day_of_week().empty();
  for (int m = 1; m <= 12; ++m) {
    if (!d.get_months().contains(static_cast<cronkit::Months>(m))) continue;
    // February counts as 29 days because a leap year comes up sooner or later: day 29 in month 2
    // can match, day 30 cannot.
    const int longest = m == 2 ? 29 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
    for (int day = 1; day <= longest; ++day) {
      if (d.get_day_of_month().contains(static_cast<cronkit::DayOfMonth>(day))) return false;
    }
  }
  return true;
}

// The found count follows the literal loop. Invalid records are counted once per expression,
// skipped ones included, while the never-matching count covers only those checked and so stops at
// the budget.
struct Tally {
  int cases = 0;
  int found = 0;
  int invalid_records = 0;
  int never = 0;
  int mismatches = 0;
};

void compare(const std::string& text, const CronData& data, LocalTime from, Tally& tally) {
  ++tally.cases;
  const auto [found, time] = CronSchedule(data).calculate_from(from);
  const auto literal = cronkit::reference::literal_search(data, from);
  // When neither search finds a time only the flags are compared, so the time that comes with a
  // false flag plays no part here.
  const bool same = found == literal.found && (!found || time == literal.time);
  if (literal.found) ++tally.found;
  // The order of the && matters: only a mismatch raises the count, and only the first ten are
  // written out.
  if (!same && ++tally.mismatches <= 10) {
    ADD_FAILURE() << "expression '" << text << "' from " << from.time_since_epoch().count() << ": engine ("
                  << found << ", " << time.time_since_epoch().count() << "), literal loop (" << literal.found << ", "
                  << literal.time.time_since_epoch().count() << ") after " << literal.iterations << " iterations";
  }
}

TEST(SearchDifferential, RandomExpressionsAndInstantsAgreeWithLiteralLoop) {
  constexpr std::uint64_t kSeed = 0x5eed'2024'c0de;
  constexpr int kExpressions = 250'000;
  constexpr int kInstantsPerExpression = 2;
  constexpr int kNeverMatchingBudget = 150;  // each costs the loop's full 65,534 iterations

  Generator gen(kSeed);
  Tally tally;
  for (int e = 0; e < kExpressions && tally.mismatches <= 10; ++e) {
    const std::string text = gen.expression();
    // Invalid text still gives a record, and its sets are searched like those of a valid one.
    const CronData data = CronData::create(text);
    if (!data.is_valid()) ++tally.invalid_records;
    const bool never = never_matches(data);
    if (never) {
      // A skipped record draws no instant, so the budget also shapes the random sequence that
      // follows.
      if (tally.never >= kNeverMatchingBudget) continue;
      ++tally.never;
    }
    // One instant each keeps the never-matching records to 150 times 65,534, just under ten
    // million iterations of the loop.
    for (int i = 0; i < (never ? 1 : kInstantsPerExpression); ++i) compare(text, data, gen.instant(), tally);
  }
  // Default-made records: six empty sets.
  for (int i = 0; i < 5; ++i) compare("(default-made)", CronData{}, gen.instant(), tally);

  EXPECT_EQ(0, tally.mismatches) << "seed " << kSeed;
  RecordProperty("cases", tally.cases);
  RecordProperty("found", tally.found);
  RecordProperty("invalid_records", tally.invalid_records);
  RecordProperty("never_matching", tally.never);
  std::printf("%d cases, %d found, %d from invalid records, %d never matching\n", tally.cases, tally.found,
              tally.invalid_records, tally.never);
}

// Every expression from the scheduler's benchmark set, from many instants.
TEST(SearchDifferential, EverydayExpressionsAgreeWithLiteralLoop) {
  // Only instants are drawn here, so this seed fixes all 13 times 2,000 cases.
  Generator gen(7);
  Tally tally;
  for (const char* text : {"0 0 12 * * MON-FRI", "* * * * * ?", "0 30 8 * * ?", "0 0 */12 ? * *", "0 0 12 1/2 * ?",
                           "0 0 22 * * ?", "0 * * * * ?", "0 0 0 29 2 ?", "0 0 0 31 * ?", "59 59 23 * * ?",
                           "0 15,45 9-17 * * MON-FRI", "*/5 * * * * ?", "0 0 0 1 1 ?"}) {
    const CronData data = CronData::create(text);
    ASSERT_TRUE(data.is_valid()) << text;
    for (int i = 0; i < 2000; ++i) compare(text, data, gen.instant(), tally);
  }
  EXPECT_EQ(0, tally.mismatches);
}

}  // namespace
