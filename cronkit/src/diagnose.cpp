#include "cronkit/diagnose.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "cronkit/cron_data.h"
#include "parse_failure.h"
#include "wording.h"

namespace cronkit {

namespace {

constexpr std::string_view kFieldNames[6] = {"seconds", "minutes", "hours", "day of month", "month", "day of week"};
// Quoted texts are cut here: a message stays one readable line whatever was typed.
constexpr std::size_t kQuoteLimit = 40;

using ascii::is_digit;
using ascii::is_letter;
using ascii::is_number;
using ascii::upper;

// Digits only. False above INT_MAX, which no field reaches.
bool number_within(std::string_view digits, int first, int last) {
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == '0') ++i;
  if (digits.size() - i > 3) return false;
  int value = 0;
  for (; i < digits.size(); ++i) value = value * 10 + (digits[i] - '0');
  return first <= value && value <= last;
}

bool all_zeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// Bytes that would not show on a terminal appear as \xNN.
void append_visible(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool cut = text.size() > kQuoteLimit;
  for (char ch : text.substr(0, kQuoteLimit)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (cut) out += "...";
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  append_visible(out, text);
  return out + "'";
}

std::string field_label(int position) {
  return "field " + std::to_string(position) + " (" + std::string(kFieldNames[position - 1]) + ")";
}

// "0-59"; the day of week adds where its cycle starts.
std::string range_of(const ParseFailure& f) {
  std::string out = std::to_string(f.first) + "-" + std::to_string(f.last);
  if (f.position == 6) out += " (Sunday is 0)";
  return out;
}

std::string outside(std::string_view digits, const ParseFailure& f) {
  std::string out;
  append_visible(out, digits);
  return out + " is outside " + range_of(f);
}

// The first month or day name inside `text`, in capitals; empty if none.
std::string first_name(std::string_view text) {
  std::size_t best = std::string_view::npos;
  std::string_view found;
  for (const auto* table : {&CronData::month_names, &CronData::day_names}) {
    for (const std::string& name : *table) {
      for (std::size_t at = 0; at + name.size() <= text.size() && at < best; ++at) {
        std::size_t k = 0;
        while (k < name.size() && upper(text[at + k]) == name[k]) ++k;
        if (k == name.size()) {
          best = at;
          found = name;
        }
      }
    }
  }
  return std::string(found);
}

// Why the parse rejected the item `f.item` (read as `f.item_read`). The parse
// has already decided that it is rejected; this only names the broken rule.
std::string item_reason(const ParseFailure& f) {
  const std::string_view written = f.item;
  const std::string_view read = f.item_read;
  if (written.empty()) return "empty item in " + quoted(f.field_text);
  if (f.position <= 4) {
    const std::string name = first_name(written);
    if (!name.empty()) return "names like " + name + " are allowed only in month and day of week";
  }
  for (char c : read) {
    if (is_digit(c) || c == '*' || c == '?' || c == '-' || c == '/') continue;
    if (is_letter(c) && f.position == 5) return quoted(written) + " is not a month: use JAN to DEC or 1 to 12";
    if (is_letter(c) && f.position == 6) return quoted(written) + " is not a day of the week: use SUN to SAT or 0 to 6";
    const std::string shown = quoted(std::string_view(&c, 1));
    return written.size() == 1 ? shown + " is not allowed" : shown + " is not allowed in " + quoted(written);
  }

  std::size_t dashes = 0;
  std::size_t slashes = 0;
  for (char c : read) {
    dashes += c == '-' ? 1 : 0;
    slashes += c == '/' ? 1 : 0;
  }
  const std::string generic = quoted(written) + " is not a number, range or step";
  if (dashes > 0 && slashes > 0) return "a range cannot take a step: " + quoted(written) + ", list the values instead";
  if (dashes > 1) return quoted(written) + " has more than one '-'";
  if (slashes > 1) return quoted(written) + " has more than one '/'";
  if (dashes == 1) {
    const std::size_t at = read.find('-');
    const std::string_view left = read.substr(0, at);
    const std::string_view right = read.substr(at + 1);
    if (left.empty() && is_number(right)) return quoted(written) + ": numbers have no sign";
    if (!is_number(left) || !is_number(right)) return "the range " + quoted(written) + " needs a number on each side of '-'";
    if (!number_within(left, f.first, f.last)) return outside(left, f);
    if (!number_within(right, f.first, f.last)) return outside(right, f);
    return generic;
  }
  if (slashes == 1) {
    const std::size_t at = read.find('/');
    const std::string_view start = read.substr(0, at);
    const std::string_view step = read.substr(at + 1);
    if (!is_number(step)) return "the step " + quoted(written) + " needs a number after '/'";
    if (start != "*" && !is_number(start)) return "the step " + quoted(written) + " needs a number or * before '/'";
    if (start != "*" && !number_within(start, f.first, f.last)) {
      std::string out = "the step " + quoted(written) + " starts at ";
      append_visible(out, start);
      return out + ", outside " + range_of(f);
    }
    if (all_zeros(step)) return "step 0 in " + quoted(written) + " must be at least 1";
    return generic;
  }
  if (is_number(read)) return outside(read, f);
  return generic;
}

// "February has no 30th or 31st", "April and June have no 31st".
std::string date_reason(const CronData& record) {
  const std::uint64_t days = record.get_day_of_month().bits();
  const FieldSet<Months>& months = record.get_months();
  std::vector<std::string> names;
  for (const Months m : months) names.emplace_back(wording::month_name(static_cast<int>(m)));
  // The rule fails only on days past the 29th.
  std::vector<std::string> missing;
  for (int d = 30; d <= 31; ++d)
    if ((days >> d) & 1u) missing.push_back(wording::ordinal(d));
  return "no such date: " + wording::join(names) + (names.size() == 1 ? " has no " : " have no ") +
         wording::join(missing, " or ");
}

std::string message(const ParseFailure& f, const CronData& record) {
  switch (f.step) {
    case ParseFailure::Step::split:
      if (f.field_count == 0) return "the expression is empty";
      return "expected 6 fields (seconds first), found " + std::to_string(f.field_count);
    case ParseFailure::Step::field:
      return field_label(f.position) + ": " + item_reason(f);
    case ParseFailure::Step::day_rule:
      if (f.day_of_month_text == "*" && f.day_of_week_text == "*")
        return field_label(4) + " and " + field_label(6) + " are both *: make one of them ?";
      return field_label(4) + " " + quoted(f.day_of_month_text) + " and " + field_label(6) + " " +
             quoted(f.day_of_week_text) + " both restrict the day: make one of them ?";
    case ParseFailure::Step::date_rule:
      return date_reason(record);
    case ParseFailure::Step::none:
      break;
  }
  return "rejected";  // not reached: an invalid parse always names its step
}

}  // namespace

std::optional<std::string> diagnose(std::string_view expression) {
  ParseFailure failure;
  const CronData record = ParseFailure::parse(expression, failure);
  if (record.is_valid()) return std::nullopt;
  std::string text = message(failure, record);
  // A shorthand word stands for six fields; show what the fields were.
  if (failure.had_shorthand) text += " (read as " + quoted(failure.expanded) + ")";
  return text;
}

}  // namespace cronkit
