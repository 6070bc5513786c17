/*
 * Parses a cron expression with regular expressions and plain sets of integers, giving for each of
 * the six fields the values it selects and one verdict for the whole. Shorthands are first
 * replaced by their six-field text, then one pattern cuts the text into fields, and each field is
 * split at its commas into items that must be a wildcard, a number, a range or a step. Month and
 * weekday names are rewritten as numbers beforehand, so the same item code serves all fields. Two
 * checks across fields come last: one on the text of the two day fields, the other on the sets
 * already filled. A failure does not stop the later checks, so the sets of a rejected expression
 * may be partly filled.
 */
#include "regex_parser.h"

#include <cstdint>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace cronkit::reference {
namespace {

struct Field {
  int first;
  int last;
};
// In the order of the fields in the text: seconds, minutes, hours, day of month, month, day of
// week. parse uses the same index for the limits, the text and the result set.
constexpr Field kFields[6] = {{0, 59}, {0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 6}};

// The position in these lists gives the number a name stands for, counted from 1 for months and
// from 0 for days, so the order must not change.
const std::vector<std::string> kMonthNames{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const std::vector<std::string> kDayNames{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Compiled once: building a regular expression costs far more than matching
// one, and the patterns never change.
const std::regex& six_fields() {
  // The groups may match nothing or take in blanks, so a wrong number of fields can still match
  // here and is rejected later. "0 0 12 * * " with a blank at the end yields an empty sixth field,
  // and a seventh field ends up inside the sixth as "? 2030"; neither is a valid item.
  static const std::regex re(R"(^\s*(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s+(.*?)\s*$)");
  return re;
}
const std::regex& range_pattern() {
  // Used with regex_match, which must cover the whole item, so "1-5/2" fits neither this pattern
  // nor the step pattern and is refused.
  static const std::regex re(R"((\d+)-(\d+))");
  return re;
}
const std::regex& step_pattern() {
  static const std::regex re(R"((\d+|\*)/(\d+))");
  return re;
}
std::vector<std::regex> compile_names(const std::vector<std::string>& names) {
  std::vector<std::regex> out;
  for (const std::string& n : names) out.emplace_back(n, std::regex::ECMAScript | std::regex::icase);
  return out;
}
const std::vector<std::regex>& month_patterns() {
  static const std::vector<std::regex> re = compile_names(kMonthNames);
  return re;
}
const std::vector<std::regex>& day_patterns() {
  static const std::vector<std::regex> re = compile_names(kDayNames);
  return re;
}
// A run of letters that is nothing but names and touches a digit or holds
// two names: "JAN1", "1FEB", "SUNMON".
std::regex glued_pattern(const std::vector<std::string>& names) {
  std::string any;
  for (const std::string& n : names) any += (any.empty() ? "" : "|") + n;
  const std::string name = "(?:" + any + ")";
  return std::regex("(?:^|[^A-Za-z])" + name + "{2,}(?![A-Za-z])|(?:^|[^A-Za-z])" + name + "+\\d|\\d" + name +
                        "+(?![A-Za-z])",
                    std::regex::ECMAScript | std::regex::icase);
}
const std::regex& glued_month() {
  static const std::regex re = glued_pattern(kMonthNames);
  return re;
}
const std::regex& glued_day() {
  static const std::regex re = glued_pattern(kDayNames);
  return re;
}

// A plain text replacement: the words hold no pattern characters.
std::string expand_shorthands(std::string text) {
  static const std::pair<std::string, std::string> words[] = {
      {"@yearly", "0 0 0 1 1 ?"}, {"@annually", "0 0 0 1 1 ?"}, {"@monthly", "0 0 0 1 * ?"},
      {"@weekly", "0 0 0 ? * 0"}, {"@daily", "0 0 0 * * ?"},    {"@hourly", "0 0 * * * ?"},
  };
  // The words are replaced one after another over the whole text, wherever they stand and in lower
  // case only. No replacement contains '@', so a later word cannot match inside an earlier result.
  // "@hourlyx" becomes "0 0 * * * ?x", which then fails in its last field.
  for (const auto& [word, replacement] : words) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(word, from)) != std::string::npos; from = at + word.size())
      out += text.substr(from, at - from) + replacement;
    text = out + text.substr(from);
  }
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::string piece;
  for (char c : text) {
    if (c == separator) {
      items.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  // An empty text still gives one empty item, so that an empty field is refused instead of passing
  // with nothing to check. A separator at the end adds no item: "5," gives just "5", while ",5"
  // gives an empty item and "5".
  if (!piece.empty() || items.empty()) items.push_back(piece);
  return items;
}

bool is_number(const std::string& text) {
  // The empty text must be turned away here: std::stoi would throw invalid_argument for it, and
  // to_int catches only out_of_range.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_between(int value, int low, int high) { return low <= value && value <= high; }

// False when the number does not fit an int.
bool to_int(const std::string& digits, int& out) {
  try {
    out = std::stoi(digits);
    return true;
  } catch (const std::out_of_range&) {
    return false;
  }
}

// A step too large for 32 bits is capped rather than refused, unlike a value in to_int. Any step
// beyond the end of the field selects the start alone, so the cap changes nothing: "0/4294967296"
// still gives just 0.
std::uint32_t to_step(const std::string& digits) {
  constexpr unsigned long long kMax = std::numeric_limits<std::uint32_t>::max();
  try {
    const unsigned long long v = std::stoull(digits);
    return static_cast<std::uint32_t>(v > kMax ? kMax : v);
  } catch (const std::out_of_range&) {
    return static_cast<std::uint32_t>(kMax);
  }
}

bool add_number(const Field& f, std::set<int>& set, int number) {
  if (!is_between(number, f.first, f.last)) return false;
  set.insert(number);
  return true;
}

// Both ends must lie within the field, but the left may exceed the right; convert reads that as a
// range that wraps. The outputs are written only on success.
bool get_range(const Field& f, const std::string& item, int& left, int& right) {
  std::smatch m;
  if (!std::regex_match(item, m, range_pattern())) return false;
  int l = 0;
  int r = 0;
  if (!to_int(m[1].str(), l) || !to_int(m[2].str(), r)) return false;
  if (!is_between(l, f.first, f.last) || !is_between(r, f.first, f.last)) return false;
  left = l;
  right = r;
  return true;
}

bool get_step(const Field& f, const std::string& item, int& start, std::uint32_t& step) {
  std::smatch m;
  if (!std::regex_match(item, m, step_pattern())) return false;
  int s = 0;
  if (m[1].str() == "*") {
    s = f.first;
  } else if (!to_int(m[1].str(), s)) {
    return false;
  }
  const std::uint32_t n = to_step(m[2].str());
  if (!is_between(s, f.first, f.last) || n < 1) return false;
  start = s;
  step = n;
  return true;
}

// Adds the values of one item to the set and leaves the set untouched when the item is invalid.
// Items may overlap, since the set keeps each value once.
bool convert(const Field& f, const std::string& item, std::set<int>& set) {
  if (item == "*" || item == "?") {
    for (int v = f.first; v <= f.last; ++v) set.insert(v);
    return true;
  }
  if (is_number(item)) {
    int value = 0;
    if (!to_int(item, value)) return false;
    return add_number(f, set, value);
  }
  int left = 0;
  int right = 0;
  if (get_range(f, item, left, right)) {
    if (left <= right) {
      for (int v = left; v <= right; ++v) set.insert(v);
    } else {
      // A range that wraps is filled in two parts: "22-2" in the hours gives 22 and 23, then 0, 1
      // and 2.
      for (int v = left; v <= f.last; ++v) set.insert(v);
      for (int v = f.first; v <= right; ++v) set.insert(v);
    }
    return true;
  }
  int start = 0;
  std::uint32_t step = 0;
  if (get_step(f, item, start, step)) {
    // The counter is wider than int because a step can be as large as 4,294,967,295, which would
    // overflow an int on the first addition. "5/20" in the minutes gives 5, 25 and 45.
    for (long long v = start; v <= f.last; v += step) set.insert(static_cast<int>(v));
    return true;
  }
  return false;
}

bool validate_numeric(const Field& f, const std::string& text, std::set<int>& set) {
  bool ok = true;
  // convert stands before `&& ok` so that it still runs after a bad item; the other way round, the
  // items after the first failure would be left out of the set.
  for (const std::string& item : split(text, ',')) ok = convert(f, item, set) && ok;
  return ok;
}

bool validate_literal(const Field& f, const std::string& text, std::set<int>& set,
                      const std::vector<std::regex>& names, int counter_start) {
  bool ok = true;
  // The list is recognised by its address, so callers must pass the very object month_patterns
  // returns; a copy of it would be checked against the day names.
  const std::regex& glued = &names == &month_patterns() ? glued_month() : glued_day();
  for (std::string item : split(text, ',')) {
    if (std::regex_search(item, glued)) {
      ok = false;
      continue;
    }
    int counter = counter_start;
    // Every occurrence is replaced, so both ends of a range are converted: "FRI-MON" becomes
    // "5-1", which wraps to 5, 6, 0 and 1. The digits put in cannot form another name, so earlier
    // replacements do not disturb later ones.
    for (const std::regex& name : names) item = std::regex_replace(item, name, std::to_string(counter++));
    ok = convert(f, item, set) && ok;
  }
  return ok;
}

// Compares the text of the fields, not their sets: "*,5" selects every day but is not "*", so
// beside "MON" it is refused. Two '*' are refused as well; "15" beside "*" passes.
bool check_dom_vs_dow(const std::string& dom, const std::string& dow) {
  if (dom == "?") return true;
  if (dow == "?") return true;
  if (dom == "*" && dow != "*") return true;
  if (dow == "*" && dom != "*") return true;
  return false;
}

// Refuses only dates that cannot occur in any chosen month. February alone needs a day up to 29,
// which leap years provide. A lone 31 needs one month that has it: with months 2 and 4 it fails,
// while days 30 and 31 with the same months pass because of 30 April.
bool validate_date_vs_months(const std::set<int>& dom, const std::set<int>& months) {
  if (months.size() == 1 && *months.begin() == 2) {
    bool found = false;
    for (int d : dom) found = found || (d >= 1 && d <= 29);
    if (!found) return false;
  }
  if (dom.size() == 1 && *dom.begin() == 31) {
    for (int m : {1, 3, 5, 7, 8, 10, 12})
      if (months.count(m)) return true;
    return false;
  }
  return true;
}

}  // namespace

RegexCron parse(const std::string& expression) {
  RegexCron r;
  const std::string text = expand_shorthands(expression);
  std::smatch m;
  if (!std::regex_match(text, m, six_fields())) return r;
  std::string f[6];
  for (int i = 0; i < 6; ++i) f[i] = m[i + 1].str();

  // Each check is called before `&& valid`, so one bad field does not keep the later sets from
  // being filled. The date check must follow the two calls that fill its sets.
  bool valid = validate_numeric(kFields[0], f[0], r.fields[0]);
  valid = validate_numeric(kFields[1], f[1], r.fields[1]) && valid;
  valid = validate_numeric(kFields[2], f[2], r.fields[2]) && valid;
  valid = validate_numeric(kFields[3], f[3], r.fields[3]) && valid;
  valid = validate_literal(kFields[4], f[4], r.fields[4], month_patterns(), 1) && valid;
  valid = validate_literal(kFields[5], f[5], r.fields[5], day_patterns(), 0) && valid;
  valid = check_dom_vs_dow(f[3], f[5]) && valid;
  valid = validate_date_vs_months(r.fields[3], r.fields[4]) && valid;
  r.valid = valid;
  return r;
}

}  // namespace cronkit::reference
