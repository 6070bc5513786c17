// Whole expressions through CronData::create: the six-field split, the rules
// between fields, the shorthand words, and texts of unusual size.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "cron_data_internal.h"
#include "cronkit/cron_data.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;
using Sets = std::array<std::set<int>, 6>;

// Both ends are included, and a first value above the last gives an empty set. It does not wrap as
// a cron range does.
std::set<int> span(int first, int last) {
  std::set<int> s;
  for (int v = first; v <= last; ++v) s.insert(v);
  return s;
}

// Turns the typed values into plain integers, so month and weekday enumerators can be compared
// with the numbers in the tables. A std::set is ordered and holds no duplicates, so the order in
// which the field set yields its values does not matter.
template <typename T>
std::set<int> to_set(const cronkit::FieldSet<T>& s) {
  std::set<int> out;
  for (T v : s) out.insert(static_cast<int>(v));
  return out;
}

// The order is that of the fields in the text: second, minute, hour, day of month, month, day of
// week. All six elements have the same type, so the compiler would not notice two of them swapped.
Sets sets_of(const CronData& d) {
  return {to_set(d.get_seconds()),      to_set(d.get_minutes()), to_set(d.get_hours()),
          to_set(d.get_day_of_month()), to_set(d.get_months()),  to_set(d.get_day_of_week())};
}

// Minutes share this set, as both run from 0 to 59. These constants must stay above
// kNoonOnWeekdays and kNoonDaily, which copy some of them: namespace-scope objects in one source
// file that are initialized at run time are set up in the order they are written.
const std::set<int> kAllSeconds = span(0, 59);
const std::set<int> kAllHours = span(0, 23);
const std::set<int> kAllDays = span(1, 31);
const std::set<int> kAllMonths = span(1, 12);
const std::set<int> kAllWeekdays = span(0, 6);

struct ExpressionCase {
  std::string text;
  bool valid;
  std::optional<Sets> sets;  // checked when given
};

// The quotes make leading and trailing blanks visible when a case is named in a failure.
std::ostream& operator<<(std::ostream& os, const ExpressionCase& c) { return os << "'" << c.text << "'"; }

class Expressions : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(Expressions, ParseToTheExpectedRecord) {
  const ExpressionCase& c = GetParam();
  const CronData d = CronData::create(c.text);
  EXPECT_EQ(c.valid, d.is_valid());
  // Without expected sets the case decides validity alone. For a valid text with sets, a field
  // that was read wrongly but still accepted is caught here.
  if (c.sets) {
    EXPECT_EQ(*c.sets, sets_of(d));
  }
}

const Sets kNoonOnWeekdays{std::set<int>{0}, {0}, {12}, kAllDays, kAllMonths, span(1, 5)};
const Sets kNoonDaily{std::set<int>{0}, {0}, {12}, kAllDays, kAllMonths, kAllWeekdays};

// The split takes runs of space, tab, newline, carriage return, vertical tab and form feed as one
// gap, and ignores them at both ends. A no-break space or a NUL is not a gap and spoils the last
// field; the explicit length 13 keeps the NUL in the string, which would otherwise end at the 12
// visible characters. Five fields and seven are both refused. A step walks from its start to the
// end of the field: 1/2 in day of month gives 1, 3 and so on up to 31.
INSTANTIATE_TEST_SUITE_P(
    Table, Expressions,
    ::testing::Values(
        ExpressionCase{"0 0 12 * * MON-FRI", true, kNoonOnWeekdays},
        ExpressionCase{"* * * * * ?", true,
                       Sets{kAllSeconds, kAllSeconds, kAllHours, kAllDays, kAllMonths, kAllWeekdays}},
        ExpressionCase{"0 30 8 * * ?", true,
                       Sets{std::set<int>{0}, {30}, {8}, kAllDays, kAllMonths, kAllWeekdays}},
        ExpressionCase{"0 0 */12 ? * *", true,
                       Sets{std::set<int>{0}, {0}, {0, 12}, kAllDays, kAllMonths, kAllWeekdays}},
        ExpressionCase{"0 0 12 1/2 * ?", true,
                       Sets{std::set<int>{0}, {0}, {12},
                            {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31}, kAllMonths,
                            kAllWeekdays}},
        ExpressionCase{"0 0 12 ? * ?", true, kNoonDaily},
        ExpressionCase{"* * * * * *", false, std::nullopt},
        ExpressionCase{"0 0 12 15 * MON", false, std::nullopt},
        ExpressionCase{"0 0 0 30 2 ?", false, std::nullopt},
        ExpressionCase{"0 0 0 31 4,6 ?", false, std::nullopt},
        ExpressionCase{"0 0 0 29 2 ?", true,
                       Sets{std::set<int>{0}, {0}, {0}, {29}, {2}, kAllWeekdays}},
        ExpressionCase{"0 0 12 * *", false, std::nullopt},
        ExpressionCase{"0 0 12 * * ? 2030", false, std::nullopt},
        ExpressionCase{"  0 0 12 * * ?  ", true, kNoonDaily},
        ExpressionCase{"0\t0\t12\t*\t*\t?", true, kNoonDaily},
        ExpressionCase{"0   0  12 *    * ?", true, kNoonDaily},
        ExpressionCase{"\v0\f0\r\n12\t* * ?\n", true, kNoonDaily},
        ExpressionCase{"0 0 12 * jan mon-fri", true,
                       Sets{std::set<int>{0}, {0}, {12}, kAllDays, {1}, span(1, 5)}},
        ExpressionCase{"0 0 MON * * ?", false, std::nullopt},
        ExpressionCase{"", false, std::nullopt},
        ExpressionCase{" \t\n\v\f\r", false, std::nullopt},
        ExpressionCase{"0 0 12 * * ?\xc2\xa0", false, std::nullopt},
        ExpressionCase{std::string("0 0 12 * * ?\0", 13), false, std::nullopt},
        // The thirteen everyday expressions that the benchmarks time.
        ExpressionCase{"0 0 22 * * ?", true, std::nullopt},
        ExpressionCase{"0 * * * * ?", true, std::nullopt},
        ExpressionCase{"0 0 0 31 * ?", true, std::nullopt},
        ExpressionCase{"59 59 23 * * ?", true, std::nullopt},
        ExpressionCase{"0 15,45 9-17 * * MON-FRI", true,
                       Sets{std::set<int>{0}, {15, 45}, span(9, 17), kAllDays, kAllMonths, span(1, 5)}},
        ExpressionCase{"*/5 * * * * ?", true, std::nullopt},
        ExpressionCase{"0 0 0 1 1 ?", true, std::nullopt}));

struct CrossFieldCase {
  std::string day_of_month;
  std::string month;
  std::string day_of_week;
  bool valid;
};

std::ostream& operator<<(std::ostream& os, const CrossFieldCase& c) {
  return os << "'" << c.day_of_month << " " << c.month << " " << c.day_of_week << "'";
}

class CrossField : public ::testing::TestWithParam<CrossFieldCase> {};

TEST_P(CrossField, RelatesDayOfMonthToDayOfWeekAndMonth) {
  const CrossFieldCase& c = GetParam();
  // The time fields are constant and valid, so the outcome depends on the three fields of the
  // case.
  const std::string text = "0 0 0 " + c.day_of_month + " " + c.month + " " + c.day_of_week;
  EXPECT_EQ(c.valid, CronData::create(text).is_valid()) << text;
}

// Two bare stars in the day fields are refused, and so are two restrictions, such as 15 with MON;
// a question mark goes with either. A list like *,5 is not a bare star, so it may stand beside
// one. A date is refused when none of the chosen months has any of the chosen days: 31 with 2,4
// fails, while 31 with 4,5 passes through May and 30,31 with 4 through day 30. 30-2 wraps round to
// 30, 31, 1, 2, and February has the last two.
INSTANTIATE_TEST_SUITE_P(Table, CrossField,
                         ::testing::Values(CrossFieldCase{"*", "*", "*", false},
                                           CrossFieldCase{"?", "*", "?", true},
                                           CrossFieldCase{"*", "*", "MON", true},
                                           CrossFieldCase{"15", "*", "*", true},
                                           CrossFieldCase{"15", "*", "MON", false},
                                           CrossFieldCase{"*,5", "*", "*", true},
                                           CrossFieldCase{"*/2", "*", "*/2", false},
                                           CrossFieldCase{"?", "*", "*", true},
                                           CrossFieldCase{"*", "*", "?", true},
                                           CrossFieldCase{"30", "2", "?", false},
                                           CrossFieldCase{"30,31", "FEB", "?", false},
                                           CrossFieldCase{"29", "2", "?", true},
                                           CrossFieldCase{"30-2", "2", "?", true},
                                           CrossFieldCase{"31", "4,6,9,11", "?", false},
                                           CrossFieldCase{"31", "4,5", "?", true},
                                           CrossFieldCase{"30,31", "4", "?", true},
                                           CrossFieldCase{"31", "2,4", "?", false},
                                           CrossFieldCase{"31", "*", "?", true},
                                           CrossFieldCase{"?", "2", "MON", true}));

struct ShorthandCase {
  std::string text;
  std::optional<std::string> same_as;  // nullopt: invalid
};

std::ostream& operator<<(std::ostream& os, const ShorthandCase& c) { return os << "'" << c.text << "'"; }

class Shorthand : public ::testing::TestWithParam<ShorthandCase> {};

TEST_P(Shorthand, WordStandsForItsSixFields) {
  const ShorthandCase& c = GetParam();
  const CronData d = CronData::create(c.text);
  // An invalid case has no six-field text to compare with, so the test ends here.
  if (!c.same_as) {
    EXPECT_FALSE(d.is_valid());
    return;
  }
  const CronData expected = CronData::create(*c.same_as);
  // Guards the comparison below: if the six-field text were itself refused, equality with it would
  // prove nothing about the word.
  ASSERT_TRUE(expected.is_valid());
  EXPECT_TRUE(d.is_valid());
  EXPECT_EQ(expected, d);
}

// Words are matched in lower case only, and blanks around them are allowed. A word brings all six
// fields, so anything beside it spoils the text: "0 @weekly" and "@daily ?" would each come to
// seven fields. Weekly names Sunday as 0 in the day of week and leaves the day of month open.
INSTANTIATE_TEST_SUITE_P(Words, Shorthand,
                         ::testing::Values(ShorthandCase{"@yearly", "0 0 0 1 1 ?"},
                                           ShorthandCase{"@annually", "0 0 0 1 1 ?"},
                                           ShorthandCase{"@monthly", "0 0 0 1 * ?"},
                                           ShorthandCase{"@weekly", "0 0 0 ? * 0"},
                                           ShorthandCase{"@daily", "0 0 0 * * ?"},
                                           ShorthandCase{"@hourly", "0 0 * * * ?"},
                                           ShorthandCase{" \t@daily\n", "0 0 0 * * ?"},
                                           ShorthandCase{"@Daily", std::nullopt},
                                           ShorthandCase{"@DAILY", std::nullopt},
                                           ShorthandCase{"@daily ?", std::nullopt},
                                           ShorthandCase{"0 @weekly", std::nullopt},
                                           ShorthandCase{"@daily@hourly", std::nullopt},
                                           ShorthandCase{"@hourlyx", std::nullopt},
                                           ShorthandCase{"@", std::nullopt},
                                           ShorthandCase{"0 0 12 * * ?@", std::nullopt}));

TEST(Shorthand, CacheKeyIsTheTextAsGiven) {
  // The cache outlives a single test, so this needs a text that nothing earlier in the process has
  // created. The form feeds make it differ from the plain word used in the table above, while the
  // parse skips them as blanks.
  const std::string word = "\f@monthly\f";
  const std::size_t before = CronDataInternals::cache_size();
  ASSERT_FALSE(CronDataInternals::cache_contains(word));
  EXPECT_TRUE(CronData::create(word).is_valid());
  EXPECT_TRUE(CronDataInternals::cache_contains(word));
  // The expanded form is only a step of the parse and gets no entry of its own, so the count below
  // grows by exactly one.
  EXPECT_FALSE(CronDataInternals::cache_contains("\f0 0 0 1 * ?\f"));
  EXPECT_EQ(before + 1, CronDataInternals::cache_size());
}

// Nothing in the parse recurses or copies per character, so texts of any
// size are simply judged.
TEST(HugeTexts, AreJudgedLikeShortOnes) {
  const std::string digits(100'000, '9');
  const std::string zeros(100'000, '0');
  const std::string spaces(100'000, ' ');

  // A number far beyond any integer type must be refused as out of range, not wrap round to a
  // small valid second. Leading zeros add nothing to the value, so the next text reads as second
  // 7.
  EXPECT_FALSE(CronData::create(digits + " 0 12 * * ?").is_valid());
  EXPECT_TRUE(CronData::create(zeros + "7 0 12 * * ?").is_valid());
  EXPECT_EQ(std::set<int>{7}, to_set(CronData::create(zeros + "7 0 12 * * ?").get_seconds()));

  // A step may be larger than its field. Counting starts at 5 and the next value is far past 59,
  // so 5 is the only minute left, and the huge step must not overflow into another one.
  const CronData long_step = CronData::create("0 5/" + digits + " 12 * * ?");
  EXPECT_TRUE(long_step.is_valid());
  EXPECT_EQ(std::set<int>{5}, to_set(long_step.get_minutes()));

  EXPECT_TRUE(CronData::create(spaces + "0 0 12 * * ?" + spaces).is_valid());
  EXPECT_FALSE(CronData::create(spaces).is_valid());

  // Repeated values are allowed in a list: the 20,000 fives set the same second again and again.
  std::string many_items = "0";
  for (int i = 0; i < 20'000; ++i) many_items += ",5";
  EXPECT_TRUE(CronData::create(many_items + " 0 12 * * ?").is_valid());

  // A name followed by more letters is not a name, even when it begins with a valid one.
  std::string long_name = "MON";
  for (int i = 0; i < 20'000; ++i) long_name += "day";
  EXPECT_FALSE(CronData::create("0 0 12 ? * " + long_name).is_valid());

  // Replacing names or words one occurrence at a time would move the rest
  // of the text each time: quadratic, many seconds for these. Names end to
  // end touch each other; with a letter in front they are replaced first.
  std::string many_names;
  for (int i = 0; i < 300'000; ++i) many_names += "sun";
  EXPECT_FALSE(CronData::create("0 0 12 ? * " + many_names).is_valid());
  EXPECT_FALSE(CronData::create("0 0 12 ? * x" + many_names).is_valid());
  std::string many_items_with_names = "sun";
  for (int i = 0; i < 100'000; ++i) many_items_with_names += ",mon-sat";
  // This text has 11 + 3 + 100,000 * 8 = 800,014 characters and must be valid, so the longest
  // expression cannot be set below that without failing here. The 200,000 words that follow take
  // 1,200,000 characters and are past it.
  EXPECT_TRUE(CronData::create("0 0 12 ? * " + many_items_with_names).is_valid());

  std::string many_words;
  for (int i = 0; i < 200'000; ++i) many_words += "@daily";
  EXPECT_FALSE(CronData::create(many_words).is_valid());
  // That many words are past the longest expression; as many as it holds
  // are expanded.
  std::string words_within;
  while (words_within.size() + 6 <= cronkit::kLongestExpression) words_within += "@daily";
  // The loop above adds words of 6 characters while one more still fits, so this text is refused
  // for its content and not its length: words run together expand to far more than six fields. The
  // second check calls the parse directly, without the cache.
  EXPECT_FALSE(CronData::create(words_within).is_valid());
  EXPECT_FALSE(CronDataInternals::parse_uncached(words_within).is_valid());
}

// Past the longest expression a text is refused by its length, whatever it
// holds: neither parsed nor kept in the cache. Up to it, texts are judged as
// they always were.
TEST(HugeTexts, PastTheLongestExpressionAreRefusedUnread) {
  const std::string expression = "0 0 12 * * ?";
  // Trailing blanks fill the text up to the bound without changing its meaning, so length is the
  // only difference from a plain noon expression. The subtraction is unsigned and relies on the
  // bound being at least as long as the expression.
  const std::string at_bound = expression + std::string(cronkit::kLongestExpression - expression.size(), ' ');
  ASSERT_EQ(cronkit::kLongestExpression, at_bound.size());
  EXPECT_TRUE(CronData::create(at_bound).is_valid());
  EXPECT_TRUE(CronDataInternals::cache_contains(at_bound));

  // The first two texts would be valid expressions if length did not count, one a single character
  // over the bound and the other with its fields behind more blanks than a whole text may have.
  // The third is 50 million digits.
  for (const std::string& past : {at_bound + " ", std::string(cronkit::kLongestExpression, ' ') + expression,
                                  std::string(50'000'000, '1')}) {
    // Both counters are read anew for each text, before create. An unchanged parse count shows the
    // refusal came ahead of the parse, and an unchanged cache size that the refusal itself was not
    // stored.
    const std::size_t parses = CronDataInternals::parse_count();
    const std::size_t cached = CronDataInternals::cache_size();
    EXPECT_FALSE(CronData::create(past).is_valid());
    EXPECT_EQ(parses, CronDataInternals::parse_count());
    EXPECT_EQ(cached, CronDataInternals::cache_size());
    EXPECT_FALSE(CronDataInternals::cache_contains(past));
    EXPECT_FALSE(CronDataInternals::parse_uncached(past).is_valid());
  }
}

TEST(NameTables, HoldTheNamesAndMonthsInOrder) {
  // The extra parentheses keep the commas inside the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ((std::vector<std::string>{"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP",
                                      "OCT", "NOV", "DEC"}),
            CronData::month_names);
  // Sunday comes first, so a name's index is its weekday number, 0 to 6. Months start at 1, so
  // there the number is the index plus one.
  EXPECT_EQ((std::vector<std::string>{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}),
            CronData::day_names);
  std::vector<int> with_31;
  // The cast also pins the enumerators to calendar numbers: January must be 1 and December 12 for
  // the comparison to hold.
  for (cronkit::Months m : CronData::months_with_31) with_31.push_back(static_cast<int>(m));
  EXPECT_EQ((std::vector<int>{1, 3, 5, 7, 8, 10, 12}), with_31);
}

}  // namespace
