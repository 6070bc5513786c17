// The grammar of one field: items, lists, ranges, steps, names, and numbers of
// any length, each field parsed on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

#include "cron_data_internal.h"

namespace {

using cronkit::CronDataInternals;

// Feeds the text of a single field to CronDataInternals::parse_field, which answers whether it is
// accepted and fills a 64-bit mask of the chosen values. The enumerators number the fields from 1
// in expression order and tell the parser which limits and names apply. One test body serves five
// tables: numbers and lists, ranges, steps, names, and foreign characters. It turns the mask back
// into a set with members() and compares that with the row, but only where the row expects
// acceptance.
enum Field { kSeconds = 1, kMinutes, kHours, kDayOfMonth, kMonth, kDayOfWeek };

// Both ends are included, and first above last gives an empty set. A range that wraps must
// therefore be put together with join: '50-10' in seconds is span(50, 59) and span(0, 10).
std::set<int> span(int first, int last) {
  std::set<int> s;
  for (int v = first; v <= last; ++v) s.insert(v);
  return s;
}
std::set<int> join(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}
// Bit v stands for the value v, so a mask with bits 1 and 5 set gives {1, 5}.
std::set<int> members(std::uint64_t bits) {
  std::set<int> s;
  // Scans the whole mask and not just the field's own range, so a stray bit, say 60 in a seconds
  // field, turns up as an unexpected value.
  for (int v = 0; v < 64; ++v)
    if ((bits >> v) & 1u) s.insert(v);
  return s;
}

struct FieldCase {
  Field field;
  std::string text;
  bool accepted;
  std::set<int> values;  // when accepted
};

// The field number is part of the label because the same text occurs under several fields, such as
// 'MON' for month, hours and day of week.
std::ostream& operator<<(std::ostream& os, const FieldCase& c) {
  return os << "field " << static_cast<int>(c.field) << " '" << c.text << "'";
}

// Fills the values column of rejected rows; the test never compares it.
const std::set<int> kRejected;

class FieldGrammar : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldGrammar, ParsesItemsIntoTheFieldSet) {
  const FieldCase& c = GetParam();
  // Starts at zero, so the bits found afterwards come from this one call.
  std::uint64_t bits = 0;
  const bool ok = CronDataInternals::parse_field(c.field, c.text, bits);
  EXPECT_EQ(c.accepted, ok);
  // For a rejected text nothing is claimed about what the call leaves in bits.
  if (c.accepted) {
    EXPECT_EQ(c.values, members(bits));
  }
}

// Fits an unsigned 64-bit integer but not a signed one. Written twice in a row, as in the step
// table, it is 40 digits long and fits neither.
const std::string kTwentyDigits = "12345678901234567890";

// One comma may end a list, but an empty item at the front or in the middle is an error: '5,'
// gives {5}, while ',5' and '5,,6' fail. The number 261 is 256 + 5 and would pass as 5 if cut to
// eight bits; 2147483647 and 2147483648 lie on either side of the signed 32-bit limit. Length
// alone is no reason to reject, as the long row of zeros before a 7 shows.
INSTANTIATE_TEST_SUITE_P(
    FullRangesNumbersAndLists, FieldGrammar,
    ::testing::Values(FieldCase{kSeconds, "*", true, span(0, 59)},
                      FieldCase{kSeconds, "?", true, span(0, 59)},
                      FieldCase{kSeconds, "07", true, {7}},
                      FieldCase{kSeconds, "59", true, {59}},
                      FieldCase{kSeconds, "60", false, kRejected},
                      FieldCase{kSeconds, "0,15,30,45", true, {0, 15, 30, 45}},
                      FieldCase{kSeconds, "5,5", true, {5}},
                      FieldCase{kSeconds, "5,", true, {5}},
                      FieldCase{kSeconds, ",5", false, kRejected},
                      FieldCase{kSeconds, "5,,6", false, kRejected},
                      FieldCase{kSeconds, ",", false, kRejected},
                      FieldCase{kSeconds, "5,261", false, kRejected},
                      FieldCase{kSeconds, "*,5", true, span(0, 59)},
                      FieldCase{kSeconds, kTwentyDigits, false, kRejected},
                      FieldCase{kSeconds, "2147483647", false, kRejected},
                      FieldCase{kSeconds, "2147483648", false, kRejected},
                      FieldCase{kSeconds, "0000000000000000000000000000007", true, {7}},
                      FieldCase{kHours, "23", true, {23}},
                      FieldCase{kHours, "24", false, kRejected},
                      FieldCase{kDayOfMonth, "1", true, {1}},
                      FieldCase{kDayOfMonth, "0", false, kRejected},
                      FieldCase{kMonth, "12", true, {12}},
                      FieldCase{kMonth, "13", false, kRejected},
                      FieldCase{kDayOfWeek, "0", true, {0}},
                      FieldCase{kDayOfWeek, "7", false, kRejected}));

// A range whose first end is the larger wraps past the top to the field's lowest value: '22-2' in
// hours gives 22, 23, 0, 1, 2, and '31-2' in day of month goes on at 1, not 0. Equal ends give one
// value, not a full circle. Each end has to be within limits by itself, so '24-0' is not taken as
// '0-0'.
INSTANTIATE_TEST_SUITE_P(
    Ranges, FieldGrammar,
    ::testing::Values(FieldCase{kSeconds, "50-10", true, join({span(50, 59), span(0, 10)})},
                      FieldCase{kMinutes, "10-10", true, {10}},
                      FieldCase{kHours, "22-2", true, {22, 23, 0, 1, 2}},
                      FieldCase{kHours, "9-17", true, span(9, 17)},
                      FieldCase{kHours, "0-24", false, kRejected},
                      FieldCase{kHours, "24-0", false, kRejected},
                      FieldCase{kDayOfMonth, "31-2", true, {31, 1, 2}},
                      FieldCase{kMonth, "0012-01", true, {12, 1}},
                      FieldCase{kMinutes, "5-", false, kRejected},
                      FieldCase{kMinutes, "-5", false, kRejected},
                      FieldCase{kMinutes, "1-2-3", false, kRejected},
                      FieldCase{kMinutes, "1-" + kTwentyDigits, false, kRejected}));

// Steps stop at the top and do not wrap: '5/20' gives 5, 25 and 45, since 65 is past 59. A step
// larger than the field leaves just the start. The steps 256 and 4294967296 would become 0 if cut
// to 8 or 32 bits, and a step of 0 is an error, so these rows show that large steps keep their
// meaning. The start is still checked against the limits, and a range can be neither start nor
// step.
INSTANTIATE_TEST_SUITE_P(
    Steps, FieldGrammar,
    ::testing::Values(FieldCase{kMinutes, "5/20", true, {5, 25, 45}},
                      FieldCase{kMinutes, "*/15", true, {0, 15, 30, 45}},
                      FieldCase{kMinutes, "0/60", true, {0}},
                      FieldCase{kMinutes, "59/200", true, {59}},
                      FieldCase{kMinutes, "0/256", true, {0}},
                      FieldCase{kMinutes, "0/4294967295", true, {0}},
                      FieldCase{kMinutes, "0/4294967296", true, {0}},
                      FieldCase{kMinutes, "7/" + kTwentyDigits + kTwentyDigits, true, {7}},
                      FieldCase{kMinutes, "*/0", false, kRejected},
                      FieldCase{kMinutes, "*/000", false, kRejected},
                      FieldCase{kMinutes, "60/5", false, kRejected},
                      FieldCase{kMinutes, kTwentyDigits + "/5", false, kRejected},
                      FieldCase{kMinutes, "1-5/2", false, kRejected},
                      FieldCase{kMinutes, "5/1-2", false, kRejected},
                      FieldCase{kMinutes, "*/5/2", false, kRejected},
                      FieldCase{kMinutes, "5/*", false, kRejected},
                      FieldCase{kMinutes, "/5", false, kRejected},
                      FieldCase{kHours, "*/12", true, {0, 12}},
                      FieldCase{kDayOfMonth, "*/10", true, {1, 11, 21, 31}},
                      FieldCase{kDayOfMonth, "0/5", false, kRejected},
                      FieldCase{kMonth, "*/4", true, {1, 5, 9}}));

INSTANTIATE_TEST_SUITE_P(
    Names, FieldGrammar,
    ::testing::Values(FieldCase{kMonth, "JAN-MAR", true, {1, 2, 3}},
                      FieldCase{kMonth, "jan,Jul", true, {1, 7}},
                      FieldCase{kMonth, "jAN", true, {1}},
                      FieldCase{kMonth, "NOV-FEB", true, {11, 12, 1, 2}},
                      FieldCase{kMonth, "jul/2", true, {7, 9, 11}},
                      FieldCase{kMonth, "JANUARY", false, kRejected},
                      FieldCase{kMonth, "DECEMBER", false, kRejected},
                      // A name that touches a digit or another name is a
                      // typo, not a number: 'jAnfeb' would read as '12',
                      // 'JAN1' as '11'.
                      FieldCase{kMonth, "jAnfeb", false, kRejected},
                      FieldCase{kMonth, "JAN1", false, kRejected},
                      FieldCase{kMonth, "1FEB", false, kRejected},
                      FieldCase{kMonth, "JAN0", false, kRejected},
                      FieldCase{kMonth, "JAN-1", true, {1}},
                      FieldCase{kMonth, "1-FEB", true, {1, 2}},
                      FieldCase{kMonth, "JAN/2", true, {1, 3, 5, 7, 9, 11}},
                      FieldCase{kMonth, "MON", false, kRejected},
                      FieldCase{kDayOfWeek, "MON-FRI", true, {1, 2, 3, 4, 5}},
                      FieldCase{kDayOfWeek, "SAT-SUN", true, {6, 0}},
                      FieldCase{kDayOfWeek, "SUN/2", true, {0, 2, 4, 6}},
                      FieldCase{kDayOfWeek, "*/MON", true, span(0, 6)},
                      FieldCase{kDayOfWeek, "Mon,wed", true, {1, 3}},
                      FieldCase{kDayOfWeek, "MONDAY", false, kRejected},
                      FieldCase{kDayOfWeek, "SUNMON", false, kRejected},
                      FieldCase{kDayOfWeek, "SUN1", false, kRejected},
                      FieldCase{kDayOfWeek, "SUN5", false, kRejected},
                      FieldCase{kDayOfWeek, "MON0", false, kRejected},
                      FieldCase{kDayOfWeek, "2-MON0", false, kRejected},
                      FieldCase{kDayOfWeek, "JAN", false, kRejected},
                      FieldCase{kHours, "MON", false, kRejected},
                      FieldCase{kDayOfMonth, "L", false, kRejected}));

// The empty text is tried for all six fields, because none of them has a default. Signs, blanks
// and decimal points are not part of a number; whitespace is no more welcome here than any other
// foreign character. The NUL row gives its length of 2 so that the NUL reaches the parser, and
// bytes outside ASCII are rejected even after a valid digit.
INSTANTIATE_TEST_SUITE_P(
    ForeignCharacters, FieldGrammar,
    ::testing::Values(FieldCase{kSeconds, "", false, kRejected},
                      FieldCase{kMinutes, "", false, kRejected},
                      FieldCase{kHours, "", false, kRejected},
                      FieldCase{kDayOfMonth, "", false, kRejected},
                      FieldCase{kMonth, "", false, kRejected},
                      FieldCase{kDayOfWeek, "", false, kRejected},
                      FieldCase{kHours, "-1", false, kRejected},
                      FieldCase{kHours, "+1", false, kRejected},
                      FieldCase{kHours, " 1", false, kRejected},
                      FieldCase{kHours, "1.0", false, kRejected},
                      FieldCase{kHours, "**", false, kRejected},
                      FieldCase{kHours, std::string("1\0", 2), false, kRejected},
                      FieldCase{kHours, "1\xd9\xa1", false, kRejected},
                      FieldCase{kDayOfWeek, "\xcd\xbe", false, kRejected}));

}  // namespace
