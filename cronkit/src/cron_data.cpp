#include "cronkit/cron_data.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "ascii.h"
#include "cron_data_internal.h"
#include "cronkit/names.h"
#include "parse_failure.h"

namespace cronkit {

namespace {

// What the six template instances differ in. In the fields with names,
// `name_base` is the number the first name of the table stands for.
template <typename T>
struct FieldTraits;
template <>
struct FieldTraits<Seconds> {
  static constexpr int first = 0, last = 59;
};
template <>
struct FieldTraits<Minutes> {
  static constexpr int first = 0, last = 59;
};
template <>
struct FieldTraits<Hours> {
  static constexpr int first = 0, last = 23;
};
template <>
struct FieldTraits<DayOfMonth> {
  static constexpr int first = 1, last = 31;
};
template <>
struct FieldTraits<Months> {
  static constexpr int first = 1, last = 12, name_base = 1;
};
template <>
struct FieldTraits<DayOfWeek> {
  static constexpr int first = 0, last = 6, name_base = 0;
};

// Every field value must fit both its enumeration and a FieldSet bit.
template <typename T>
constexpr bool fits() {
  using U = std::underlying_type_t<T>;
  return FieldTraits<T>::first >= 0 && FieldTraits<T>::last <= 63 &&
         FieldTraits<T>::last <= std::numeric_limits<U>::max() &&
         FieldTraits<T>::first <= FieldTraits<T>::last;
}
static_assert(fits<Seconds>() && fits<Minutes>() && fits<Hours>() && fits<DayOfMonth>() &&
              fits<Months>() && fits<DayOfWeek>());
static_assert(sizeof(int) >= 4, "field numbers up to INT_MAX are told apart from larger ones");

template <typename T>
constexpr T as_value(int v) {
  return static_cast<T>(static_cast<std::underlying_type_t<T>>(v));
}

// The parse does without regular expressions, yet the comments below compare
// it with the ones the rules are stated in: those live, compiled and used, in
// the tests' reference parser (tests/cronkit/reference/regex_parser.cpp),
// which the differential tests hold this parser to.

using ascii::is_digit;
using ascii::is_space;

// Items and fields are a few bytes long, where a call to memchr costs more
// than the scan.
constexpr std::size_t find_char(std::string_view text, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (text[i] == c) return i;
  return std::string_view::npos;
}

std::string_view without_leading_zeros(std::string_view digits) {
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == '0') ++i;
  return digits.substr(i);
}

// `digits` is all ASCII digits. False for a value above INT_MAX, which lies
// outside every field's range, however many digits it has.
bool to_int(std::string_view digits, int& out) {
  const std::string_view significant = without_leading_zeros(digits);
  if (significant.size() > 10) return false;
  std::int64_t value = 0;  // [0, 9'999'999'999] < 2^34
  for (char c : significant) value = value * 10 + (c - '0');
  if (value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

// `digits` is all ASCII digits; saturates at the step type's largest value.
std::uint32_t to_step(std::string_view digits) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::string_view significant = without_leading_zeros(digits);
  if (significant.size() > 10) return kMax;
  std::uint64_t value = 0;  // [0, 9'999'999'999] < 2^34
  for (char c : significant) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value > kMax ? kMax : static_cast<std::uint32_t>(value);
}

struct Shorthand {
  std::string_view word;
  std::string_view replacement;
};
// Replaced in this order; no replacement text holds an '@', so none can form
// a later word.
constexpr std::array<Shorthand, 6> kShorthands{{
    {"@yearly", "0 0 0 1 1 ?"},
    {"@annually", "0 0 0 1 1 ?"},
    {"@monthly", "0 0 0 1 * ?"},
    {"@weekly", "0 0 0 ? * 0"},
    {"@daily", "0 0 0 * * ?"},
    {"@hourly", "0 0 * * * ?"},
}};

// One pass per word, so texts full of words cost linear time.
std::string expand_shorthands(std::string_view expression) {
  std::string text(expression);
  std::string out;
  for (const Shorthand& s : kShorthands) {
    std::size_t from = 0;
    std::size_t at = text.find(s.word);
    if (at == std::string::npos) continue;
    out.clear();
    for (; at != std::string::npos; at = text.find(s.word, from)) {
      out.append(text, from, at - from).append(s.replacement);
      from = at + s.word.size();
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
  }
  return text;
}

// The six-field split. The reference parser's anchored pattern with six lazy
// groups, "^\s*(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s*$" (its
// six_fields()), yields six non-empty, whitespace-free groups exactly when
// the text holds six runs of non-whitespace; every other text either fails
// to match or leaves an empty or whitespace-holding group, which no field
// accepts. So splitting into tokens and demanding six of them decides
// validity the same way, and gives the same field texts whenever they can be
// valid.
bool split_fields(std::string_view text, std::array<std::string_view, 6>& fields) {
  std::size_t count = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    while (i < n && is_space(text[i])) ++i;
    if (i == n) break;
    const std::size_t begin = i;
    while (i < n && !is_space(text[i])) ++i;
    if (count == fields.size()) return false;
    fields[count++] = text.substr(begin, i - begin);
  }
  return count == fields.size();
}

// The number of runs of non-whitespace, for the diagnosis of a text that
// split_fields rejects.
std::size_t count_fields(std::string_view text) {
  std::size_t count = 0;
  bool in_field = false;
  for (char c : text) {
    if (!is_space(c) && !in_field) ++count;
    in_field = !is_space(c);
  }
  return count;
}

// Replaces every case-insensitive (ASCII) occurrence of `name`, scanning left
// to right without overlaps, as the reference parser's std::regex_replace with
// one case-insensitive pattern per name does (validate_literal there). The
// digits are never longer than the name, so the text is compacted in place
// in one pass: the write position never passes the read position.
// True when it replaced an occurrence.
bool replace_all_ignore_case(std::string& text, std::string_view name, int number) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  const std::size_t length = ec == std::errc{} ? static_cast<std::size_t>(end - digits) : 0;
  if (name.empty() || length > name.size()) return false;
  std::size_t read = 0;
  std::size_t write = 0;
  const std::size_t size = text.size();
  while (read < size) {
    std::size_t k = 0;
    if (read + name.size() <= size)
      while (k < name.size() && ascii::upper(text[read + k]) == ascii::upper(name[k])) ++k;
    if (k == name.size()) {
      for (std::size_t d = 0; d < length; ++d) text[write++] = digits[d];
      read += name.size();
    } else {
      text[write++] = text[read++];
    }
  }
  const bool replaced = write != size;
  text.resize(write);
  return replaced;
}

// Bit i set: the letter 'A' + i is in the text, in either case.
std::uint32_t initials_of(std::string_view text) {
  std::uint32_t initials = 0;
  for (char c : text)
    if (ascii::is_letter(c)) initials |= std::uint32_t{1} << (ascii::upper(c) - 'A');
  return initials;
}

bool has_ascii_letter(std::string_view text) {
  for (char c : text)
    if (ascii::is_letter(c)) return true;
  return false;
}

// Parses run so far by create and parse_uncached; read by the tests through
// CronDataInternals. Touched on the thread that creates, the user-interface
// thread in the plugin; diagnose() leaves it alone, so it may run anywhere.
std::size_t g_parse_count = 0;

}  // namespace

namespace {

// The parser's names: the table's abbreviations in capitals.
template <std::size_t N>
std::vector<std::string> upper_abbreviations(const std::array<std::string_view, N>& table) {
  std::vector<std::string> out;
  for (const std::string_view name : table) {
    std::string upper(names::abbreviation(name));
    for (char& c : upper) c = ascii::upper(c);
    out.push_back(std::move(upper));
  }
  return out;
}

}  // namespace

const std::vector<std::string> CronData::month_names = upper_abbreviations(names::kMonths);
const std::vector<std::string> CronData::day_names = upper_abbreviations(names::kWeekdays);
const std::vector<Months> CronData::months_with_31{
    Months{1}, Months{3}, Months{5}, Months{7}, Months{8}, Months{10}, Months{12}};

// A desktop session parses a few hundred texts in its life: the standard map
// is all the cache needs. Records copy out of it without allocating, so a
// hit cannot throw.
static_assert(std::is_trivially_copyable_v<CronData>);

CronData::Cache& CronData::cache() {
  static Cache instance = [] {
    Cache fresh;
    // Buckets at most half full: most look-ups of a new text then meet an
    // empty bucket and read no other entry. With 100,000 texts cached that
    // takes a first create from about 1.15 to 0.8 µs, for 8 to 16 bytes more
    // per entry.
    fresh.max_load_factor(0.5f);
    return fresh;
  }();
  return instance;
}

CronData CronData::create(const std::string& expression) {
  // Before the hash, which reads every byte, and before the cache would keep
  // a copy.
  if (expression.size() > kLongestExpression) return CronData{};
  Cache& entries = cache();
  try {
    // One hash and one bucket search for both outcomes: a miss adds a
    // default record under the text and parses into it.
    const auto [entry, added] = entries.try_emplace(expression);
    if (added) {
      try {
        entry->second.parse(expression);
      } catch (...) {
        entries.erase(entry);
        throw;
      }
    }
    return entry->second;
  } catch (const std::bad_alloc&) {
    // Out of memory is no verdict on the text: report it invalid and leave
    // no entry, so a later call parses it again.
    return CronData{};
  }
}

void CronData::parse(const std::string& expression) {
  ++g_parse_count;
  parse(std::string_view(expression), nullptr);
}

void CronData::parse(std::string_view expression, ParseFailure* failure) {
  if (expression.size() > kLongestExpression) {
    if (failure != nullptr) {
      failure->step = ParseFailure::Step::too_long;
      failure->length = expression.size();
    }
    return;
  }
  std::string expanded;  // only for texts holding a shorthand word
  std::string_view text = expression;
  if (find_char(expression, '@') != std::string_view::npos) {
    expanded = expand_shorthands(expression);
    text = expanded;
    if (failure != nullptr && expanded != expression) {
      failure->had_shorthand = true;
      failure->expanded = expanded;
    }
  }

  std::array<std::string_view, 6> fields;
  if (!split_fields(text, fields)) {
    if (failure != nullptr) {
      failure->step = ParseFailure::Step::split;
      failure->field_count = count_fields(text);
    }
    return;
  }

  // Every step runs whatever the earlier ones gave; a braced list evaluates
  // in order, so the date rule sees the finished sets of fields 4 and 5.
  const std::array<bool, 8> passed{validate_numeric(fields[0], seconds),
                                   validate_numeric(fields[1], minutes),
                                   validate_numeric(fields[2], hours),
                                   validate_numeric(fields[3], day_of_month),
                                   validate_literal(fields[4], months, month_names),
                                   validate_literal(fields[5], day_of_week, day_names),
                                   check_dom_vs_dow(fields[3], fields[5]),
                                   validate_date_vs_months()};
  valid = true;
  for (const bool ok : passed) valid &= ok;
  if (valid || failure == nullptr) return;

  std::size_t step = 0;
  while (passed[step]) ++step;  // [0, 7]: one step failed
  failure->locate(text, fields);
  switch (step) {
    case 0:
      failure->find_rejected_item<Seconds>(1, fields[0], nullptr);
      break;
    case 1:
      failure->find_rejected_item<Minutes>(2, fields[1], nullptr);
      break;
    case 2:
      failure->find_rejected_item<Hours>(3, fields[2], nullptr);
      break;
    case 3:
      failure->find_rejected_item<DayOfMonth>(4, fields[3], nullptr);
      break;
    case 4:
      failure->find_rejected_item<Months>(5, fields[4], &month_names);
      break;
    case 5:
      failure->find_rejected_item<DayOfWeek>(6, fields[5], &day_names);
      break;
    case 6:
      failure->step = ParseFailure::Step::day_rule;
      failure->day_of_month_text = fields[3];
      failure->day_of_week_text = fields[5];
      break;
    default:
      failure->step = ParseFailure::Step::date_rule;
      break;
  }
}

template <typename T>
bool CronData::validate_numeric(std::string_view field_text, FieldSet<T>& set) {
  bool ok = true;
  split(field_text, ',', [&](std::string_view item) {
    ok &= convert_from_string_range_to_number_range(item, set);
  });
  return ok;
}

template <typename T>
bool CronData::validate_literal(std::string_view field_text, FieldSet<T>& set,
                                const std::vector<std::string>& names) {
  bool ok = true;
  std::string replaced;  // short items stay in its inline buffer
  split(field_text, ',', [&](std::string_view item) {
    ok &= convert_from_string_range_to_number_range(read_literal_item<T>(item, names, replaced), set);
  });
  return ok;
}

template <typename T>
std::string_view CronData::read_literal_item(std::string_view item, const std::vector<std::string>& names,
                                             std::string& buffer) {
  if (!has_ascii_letter(item)) return item;
  // Left as written, its letters make the item fail.
  if (find_glued_name(item, names).has_value()) return item;
  buffer.assign(item);
  return replace_string_name_with_numeric<T>(buffer, names);
}

template <typename T>
bool CronData::convert_from_string_range_to_number_range(std::string_view item, FieldSet<T>& set) {
  using F = FieldTraits<T>;
  if (item == "*" || item == "?") {
    add_full_range(set);
    return true;
  }
  if (is_number(item)) {
    int value = 0;
    if (!to_int(item, value)) return false;
    return add_number(set, value);
  }
  T left{};
  T right{};
  if (get_range(item, left, right)) {
    const int l = static_cast<int>(left);   // [first, last]
    const int r = static_cast<int>(right);  // [first, last]
    if (l <= r) {
      for (int v = l; v <= r; ++v) set.insert(as_value<T>(v));
    } else {
      for (int v = l; v <= F::last; ++v) set.insert(as_value<T>(v));
      for (int v = F::first; v <= r; ++v) set.insert(as_value<T>(v));
    }
    return true;
  }
  std::uint8_t start = 0;
  std::uint32_t step = 0;
  if (get_step<T>(item, start, step)) {
    // [first, last + 2^32 - 1]: no overflow in 64 bits, and a step past the
    // end of the range adds the start alone.
    for (std::int64_t v = start; v <= F::last; v += step) set.insert(as_value<T>(static_cast<int>(v)));
    return true;
  }
  return false;
}

template <typename T>
void CronData::add_full_range(FieldSet<T>& set) {
  for (int v = FieldTraits<T>::first; v <= FieldTraits<T>::last; ++v) set.insert(as_value<T>(v));
}

template <typename T>
bool CronData::add_number(FieldSet<T>& set, int number) {
  if (!is_between(number, FieldTraits<T>::first, FieldTraits<T>::last)) return false;
  set.insert(as_value<T>(number));
  return true;
}

template <typename T>
bool CronData::get_range(std::string_view item, T& left, T& right) {
  const std::size_t dash = find_char(item, '-');
  if (dash == std::string_view::npos) return false;
  const std::string_view a = item.substr(0, dash);
  const std::string_view b = item.substr(dash + 1);
  if (!is_number(a) || !is_number(b)) return false;
  int l = 0;
  int r = 0;
  if (!to_int(a, l) || !to_int(b, r)) return false;
  if (!is_between(l, FieldTraits<T>::first, FieldTraits<T>::last) ||
      !is_between(r, FieldTraits<T>::first, FieldTraits<T>::last))
    return false;
  left = as_value<T>(l);
  right = as_value<T>(r);
  return true;
}

template <typename T>
bool CronData::get_step(std::string_view item, std::uint8_t& start, std::uint32_t& step) {
  const std::size_t slash = find_char(item, '/');
  if (slash == std::string_view::npos) return false;
  const std::string_view head = item.substr(0, slash);
  const std::string_view tail = item.substr(slash + 1);
  if (!is_number(tail)) return false;
  int first = 0;
  if (head == "*") {
    first = FieldTraits<T>::first;
  } else if (!is_number(head) || !to_int(head, first)) {
    return false;
  }
  if (!is_between(first, FieldTraits<T>::first, FieldTraits<T>::last)) return false;
  const std::uint32_t n = to_step(tail);
  if (n < 1) return false;
  start = static_cast<std::uint8_t>(first);  // [0, 59]
  step = n;
  return true;
}

template <typename OnItem>
void CronData::split(std::string_view text, char separator, OnItem&& on_item) {
  std::size_t begin = 0;
  while (true) {
    const std::size_t pos = find_char(text, separator, begin);
    if (pos == std::string_view::npos) {
      // The piece after the last separator counts only when it is not empty;
      // a text without any separator is one item even when empty.
      if (begin == 0 || begin < text.size()) on_item(text.substr(begin));
      return;
    }
    on_item(text.substr(begin, pos - begin));
    begin = pos + 1;
  }
}

bool CronData::is_number(std::string_view text) { return ascii::is_number(text); }

bool CronData::is_between(int value, int low, int high) { return low <= value && value <= high; }

bool CronData::check_dom_vs_dow(std::string_view day_of_month_text,
                                std::string_view day_of_week_text) const {
  if (day_of_month_text == "?") return true;
  if (day_of_week_text == "?") return true;
  if (day_of_month_text == "*" && day_of_week_text != "*") return true;
  if (day_of_week_text == "*" && day_of_month_text != "*") return true;
  return false;
}

bool CronData::validate_date_vs_months() const {
  // Bit tests on the masks: bit v stands for the value v.
  constexpr std::uint64_t kFebruary = std::uint64_t{1} << 2;
  constexpr std::uint64_t kDays1To29 = ((std::uint64_t{1} << 30) - 1) & ~std::uint64_t{1};
  constexpr std::uint64_t kDay31 = std::uint64_t{1} << 31;
  if (months.bits() == kFebruary && (day_of_month.bits() & kDays1To29) == 0) return false;
  if (day_of_month.bits() == kDay31) {
    std::uint64_t long_months = 0;
    for (Months m : months_with_31) long_months |= std::uint64_t{1} << static_cast<int>(m);
    return (months.bits() & long_months) != 0;
  }
  return true;
}

template <typename T>
std::string& CronData::replace_string_name_with_numeric(std::string& text,
                                                        const std::vector<std::string>& names) {
  // A replacement only takes letters away, so a name whose first letter is
  // not in the text now cannot appear later: its pass is skipped.
  std::uint32_t initials = initials_of(text);
  int number = FieldTraits<T>::name_base;  // [0, 12]
  for (const std::string& name : names) {
    if (((initials >> (name[0] - 'A')) & 1u) && replace_all_ignore_case(text, name, number))
      initials = initials_of(text);
    ++number;
  }
  return text;
}

bool names_only(std::string_view letters, const std::vector<std::string>& names) {
  constexpr std::size_t kLength = names::kAbbreviationLength;
  static_assert(kLength == 3, "names are compared three letters at a time");
  if (letters.empty() || letters.size() % kLength != 0) return false;
  for (std::size_t at = 0; at < letters.size(); at += kLength) {
    const char a = ascii::upper(letters[at]);
    const char b = ascii::upper(letters[at + 1]);
    const char c = ascii::upper(letters[at + 2]);
    bool found = false;
    for (const std::string& name : names) {
      if (name[0] == a && name[1] == b && name[2] == c) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::optional<GluedName> find_glued_name(std::string_view item, const std::vector<std::string>& names) {
  // A run of letters that is not names end to end keeps letters after the
  // replacement and fails anyway; one that is stands for digits, and must
  // neither touch a digit nor hold two names.
  const std::size_t n = item.size();
  for (std::size_t begin = 0; begin < n;) {
    if (!ascii::is_letter(item[begin])) {
      ++begin;
      continue;
    }
    std::size_t end = begin;
    while (end < n && ascii::is_letter(item[end])) ++end;
    const std::string_view letters = item.substr(begin, end - begin);
    const bool digit_before = begin > 0 && is_digit(item[begin - 1]);
    const bool digit_after = end < n && is_digit(item[end]);
    // The cheap tests first: a name alone between other characters is the
    // common case.
    if ((digit_before || digit_after || letters.size() > names::kAbbreviationLength) && names_only(letters, names)) {
      GluedName glued;
      glued.name_at = begin;
      glued.name_size = names::kAbbreviationLength;
      if (digit_before) {
        glued.other_at = begin - 1;
        while (glued.other_at > 0 && is_digit(item[glued.other_at - 1])) --glued.other_at;
        glued.other_size = begin - glued.other_at;
      } else if (letters.size() > names::kAbbreviationLength) {
        glued.other_at = begin + names::kAbbreviationLength;
        glued.other_size = names::kAbbreviationLength;
        glued.other_is_name = true;
      } else {
        glued.other_at = end;
        std::size_t e = end;
        while (e < n && is_digit(item[e])) ++e;
        glued.other_size = e - end;
      }
      return glued;
    }
    begin = end;
  }
  return std::nullopt;
}

CronData ParseFailure::parse(std::string_view expression, ParseFailure& failure) {
  CronData record;
  record.parse(expression, &failure);
  return record;
}

template <typename T>
void ParseFailure::find_rejected_item(int field_position, std::string_view text,
                                      const std::vector<std::string>* names) {
  step = Step::field;
  position = field_position;
  first = FieldTraits<T>::first;
  last = FieldTraits<T>::last;
  field_text = text;
  bool found = false;
  std::string buffer;
  CronData::split(text, ',', [&](std::string_view written) {
    if (found) return;
    std::string_view read = written;
    if constexpr (std::is_same_v<T, Months> || std::is_same_v<T, DayOfWeek>) {
      if (names != nullptr) read = CronData::read_literal_item<T>(written, *names, buffer);
    }
    FieldSet<T> scratch;
    if (CronData::convert_from_string_range_to_number_range(read, scratch)) return;
    found = true;
    item = written;
    item_read = read;
    item_at =
        field_at[static_cast<std::size_t>(field_position - 1)] + static_cast<std::size_t>(written.data() - text.data());
  });
}

void ParseFailure::locate(std::string_view split, const std::array<std::string_view, 6>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    field_at[i] = static_cast<std::size_t>(fields[i].data() - split.data());
    field_size[i] = fields[i].size();
  }
}

std::size_t CronDataInternals::parse_count() { return g_parse_count; }

std::size_t CronDataInternals::cache_size() { return CronData::cache().size(); }

bool CronDataInternals::cache_contains(const std::string& expression) {
  return CronData::cache().contains(expression);
}

void CronDataInternals::clear_cache() {
  // Swapped with an empty map rather than cleared, so the buckets go too.
  CronData::Cache fresh;
  fresh.max_load_factor(CronData::cache().max_load_factor());
  fresh.swap(CronData::cache());
}

CronData CronDataInternals::parse_uncached(const std::string& expression) {
  CronData record;
  record.parse(expression);
  return record;
}

bool CronDataInternals::parse_field(int position, std::string_view field_text, std::uint64_t& bits) {
  CronData r;
  bool ok = false;
  switch (position) {
    case 1:
      ok = r.validate_numeric(field_text, r.seconds);
      bits = r.seconds.bits();
      break;
    case 2:
      ok = r.validate_numeric(field_text, r.minutes);
      bits = r.minutes.bits();
      break;
    case 3:
      ok = r.validate_numeric(field_text, r.hours);
      bits = r.hours.bits();
      break;
    case 4:
      ok = r.validate_numeric(field_text, r.day_of_month);
      bits = r.day_of_month.bits();
      break;
    case 5:
      ok = r.validate_literal(field_text, r.months, CronData::month_names);
      bits = r.months.bits();
      break;
    case 6:
      ok = r.validate_literal(field_text, r.day_of_week, CronData::day_names);
      bits = r.day_of_week.bits();
      break;
    default:
      bits = 0;
      break;
  }
  return ok;
}

}  // namespace cronkit
