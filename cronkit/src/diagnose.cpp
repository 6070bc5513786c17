#include "cronkit/diagnose.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "characters.h"
#include "cronkit/cron_data.h"
#include "cronkit/names.h"
#include "parse_failure.h"
#include "wording.h"

namespace cronkit {

namespace {

// Quoted texts are cut here (in characters): a message stays one readable
// line whatever was typed. The suggestion is the one text quoted whole.
constexpr std::size_t kQuoteLimit = 40;
// A suggestion mends one thing at a time; a text that needs more than this
// many mends has no single obvious reading.
constexpr int kMostMends = 4;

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

// Digits only, at most three significant ones (callers check number_within).
int small_number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool all_zeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// The text as it reads inside quotes: printable ASCII and visible characters
// as they are, invisible characters as <U+00A0>, bytes that are not UTF-8
// (and ASCII controls) as \xNN; cut after `limit` characters.
void append_visible(std::string& out, std::string_view text, std::size_t limit = kQuoteLimit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t shown = 0;
  std::size_t at = 0;
  for (; at < text.size() && shown < limit; ++shown) {
    const characters::Decoded d = characters::decode(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (d.code >= 0x20 && d.code < 0x7f) {
      out += text[at];
    } else if (d.code < 0x80) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (characters::invisible(d.code)) {
      out += "<" + characters::code_point(d.code) + ">";
    } else {
      out.append(text, at, d.size);
    }
    at += d.size;
  }
  if (at < text.size()) out += "...";
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  append_visible(out, text);
  return out + "'";
}

// A suggestion is quoted whole: cut, it would not be the text to type. The
// parse's bound keeps it within a megabyte.
std::string quoted_whole(std::string_view text) {
  std::string out = "'";
  append_visible(out, text, text.size());
  return out + "'";
}

// "U+00A0 NO-BREAK SPACE" for an invisible character, "'７' (U+FF17 FULLWIDTH
// DIGIT SEVEN)" for a visible one.
std::string named_character(std::string_view text, characters::Decoded d) {
  std::string name = characters::code_point(d.code);
  if (const std::string unicode = characters::unicode_name(d.code); !unicode.empty()) name += " " + unicode;
  if (characters::invisible(d.code)) return name;
  return quoted(text.substr(0, d.size)) + " (" + name + ")";
}

std::string plain_form(std::string_view ascii) { return "'" + std::string(ascii) + "'"; }

std::string field_label(int position) {
  static constexpr std::string_view kLabels[6] = {"field 1 (seconds)", "field 2 (minutes)",
                                                  "field 3 (hours)",   "field 4 (day of month)",
                                                  "field 5 (month)",   "field 6 (day of week)"};
  return std::string(kLabels[position - 1]);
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
  out += " is outside " + range_of(f);
  if (f.position == 6 && number_within(digits, 7, 7)) out += ": for Sunday type SUN or 0";
  return out;
}

// Whether the letters equal `name`, whatever their case.
bool same_letters(std::string_view letters, std::string_view name) {
  if (letters.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (upper(letters[i]) != upper(name[i])) return false;
  return true;
}

// The first month or day name inside `text`, in capitals; empty if none.
std::string first_name(std::string_view text) {
  std::size_t best = std::string_view::npos;
  std::string_view found;
  for (const auto* table : {&CronData::month_names, &CronData::day_names}) {
    for (const std::string& name : *table) {
      for (std::size_t at = 0; at + name.size() <= text.size() && at < best; ++at) {
        if (same_letters(text.substr(at, name.size()), name)) {
          best = at;
          found = name;
        }
      }
    }
  }
  return std::string(found);
}

// The field's full name (January, Monday) that `letters` are, or begin with
// beyond the three letters a name has here ('TUES', 'SEPT'); empty for
// anything else and for fields without names.
template <std::size_t N>
std::string_view full_name_of(std::string_view letters, const std::array<std::string_view, N>& table) {
  if (letters.size() <= names::kAbbreviationLength) return {};
  for (const std::string_view name : table)
    if (letters.size() <= name.size() && same_letters(letters, name.substr(0, letters.size()))) return name;
  return {};
}
std::string_view full_name(std::string_view letters, int position) {
  if (position == 5) return full_name_of(letters, names::kMonths);
  if (position == 6) return full_name_of(letters, names::kWeekdays);
  return {};
}

// The first run of letters in `written` that is not names end to end: the
// part of the item that is not a month or a day.
std::string_view bad_letters(std::string_view written, const std::vector<std::string>& table) {
  for (std::size_t begin = 0; begin < written.size();) {
    if (!is_letter(written[begin])) {
      ++begin;
      continue;
    }
    std::size_t end = begin;
    while (end < written.size() && is_letter(written[end])) ++end;
    const std::string_view run = written.substr(begin, end - begin);
    if (!names_only(run, table)) return run;
    begin = end;
  }
  return {};
}

// The first invisible or look-alike character of the text, with its offset.
struct Found {
  std::size_t at = 0;
  characters::Decoded d{-1, 0};
  std::string_view ascii;
};
std::optional<Found> first_look_alike(std::string_view text, bool spaces_only) {
  for (std::size_t at = 0; at < text.size();) {
    const characters::Decoded d = characters::decode(text, at);
    if (d.code >= 0x80) {
      characters::LookAlike buffer{};
      const characters::LookAlike* known = characters::look_alike(d.code, buffer);
      if (known != nullptr && (!spaces_only || known->ascii == " " || known->ascii.empty()))
        return Found{at, d, known->ascii};
    }
    at += d.size;
  }
  return std::nullopt;
}

const std::vector<std::string>& names_of(int position) {
  return position == 5 ? CronData::month_names : CronData::day_names;
}

// A name touching a digit or another name anywhere in `item`, in either
// field's names.
bool has_glued_name(std::string_view item) {
  return find_glued_name(item, CronData::month_names) || find_glued_name(item, CronData::day_names);
}

// What an invisible character stands for. Deleting it joins the characters
// on its two sides; where that makes a name touch another name or a digit
// ('MON' SOFT HYPHEN 'FRI'), a separator was meant: for a soft hyphen '-',
// for the others ',' or '-' alike.
enum class Invisible { deleted, hyphen, separator };
Invisible invisible_meaning(std::string_view text, std::size_t at, characters::Decoded d) {
  // The item it stands in: up to the whitespace or ',' around it.
  const auto item_edge = [](char c) { return ascii::is_space(c) || c == ','; };
  std::size_t begin = at;
  while (begin > 0 && !item_edge(text[begin - 1])) --begin;
  std::size_t end = at + d.size;
  while (end < text.size() && !item_edge(text[end])) ++end;
  const std::string before(text.substr(begin, at - begin));
  const std::string_view after = text.substr(at + d.size, end - at - d.size);
  if (!has_glued_name(before + std::string(after)) || has_glued_name(before + "-" + std::string(after)))
    return Invisible::deleted;
  constexpr std::int32_t kSoftHyphen = 0x00AD;
  return d.code == kSoftHyphen ? Invisible::hyphen : Invisible::separator;
}

// The reason for the look-alike `found` in the item `written`.
std::string look_alike_reason(std::string_view written, const Found& found) {
  const std::string shown = named_character(written.substr(found.at), found.d);
  const std::string in = written.size() == found.d.size ? std::string() : " in " + quoted(written);
  if (found.ascii.empty()) {
    switch (invisible_meaning(written, found.at, found.d)) {
      case Invisible::hyphen:
        return shown + in + " is invisible: type '-' in its place";
      case Invisible::separator:
        return shown + in + " is invisible: put ',' or '-' in its place";
      case Invisible::deleted:
        break;
    }
    return shown + in + " is invisible: delete it";
  }
  if (found.ascii == " ") return shown + in + " is not a plain space: delete it";
  return shown + in + " looks like " + plain_form(found.ascii) + " but is not it: type " + plain_form(found.ascii);
}

// The most days the month has, 29 for February.
int month_length(int month) {
  return month == 2 ? 29 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

// A month name and a day stuck together as the whole month field, 'JAN1' or
// '1FEB', while neither day field names a day: read as that date, the day
// going to field 4.
struct DateReading {
  int month = 0;
  std::string_view name;
  std::string_view day;
};
std::optional<DateReading> date_reading(const ParseFailure& f, std::string_view split) {
  if (f.position != 5 || f.item != f.field_text) return std::nullopt;
  const std::optional<GluedName> g = find_glued_name(f.item, CronData::month_names);
  if (!g || g->other_is_name || g->name_size + g->other_size != f.item.size()) return std::nullopt;
  const std::string_view day_of_month = split.substr(f.field_at[3], f.field_size[3]);
  const std::string_view day_of_week = split.substr(f.field_at[5], f.field_size[5]);
  const auto free = [](std::string_view field) { return field == "*" || field == "?"; };
  if (!free(day_of_month) || !free(day_of_week)) return std::nullopt;
  DateReading out;
  out.name = std::string_view(f.item).substr(g->name_at, g->name_size);
  out.day = std::string_view(f.item).substr(g->other_at, g->other_size);
  for (std::size_t i = 0; i < CronData::month_names.size(); ++i)
    if (same_letters(out.name, CronData::month_names[i])) out.month = static_cast<int>(i) + 1;
  if (!number_within(out.day, 1, month_length(out.month))) return std::nullopt;
  return out;
}

// 'a-b/n', a range with a step as other crons read it: the same values in
// the shortest form this language has for them, '1-59' for '1-59/1', '*/5'
// for '0-59/5', '8/4' for '8-20/4', else listed. Names stay names. Empty for
// a range through the end of the cycle, which those crons read in more than
// one way.
std::string stepped_range(const ParseFailure& f) {
  const std::string_view w = f.item;
  const std::string_view read = f.item_read;
  const std::size_t dash = read.find('-');
  const std::size_t slash = read.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return {};
  const std::string_view a = read.substr(0, dash);
  const std::string_view b = read.substr(dash + 1, slash - dash - 1);
  const std::string_view n = read.substr(slash + 1);
  if (!is_number(a) || !is_number(b) || !is_number(n) || all_zeros(n)) return {};
  if (!number_within(a, f.first, f.last) || !number_within(b, f.first, f.last)) return {};
  const int from = small_number(a);
  const int to = small_number(b);
  if (from > to) return {};
  // A step past the field's end names the start alone.
  const int step = number_within(n, 1, f.last) ? small_number(n) : f.last + 1;
  // The bounds as written, names or numbers: names hold no '-' or '/'.
  const std::string_view left = w.substr(0, w.find('-'));
  const std::string_view range = w.substr(0, w.find('/'));
  if (from == to || step > to - from) return std::string(left);
  if (step == 1) return std::string(range);
  // When no value of the step lies past b within the field, it is the step
  // from a to the field's end.
  const int last_listed = from + (to - from) / step * step;
  if (last_listed + step > f.last) return (from == f.first ? "*" : std::string(left)) + "/" + std::string(n);
  const bool named = !left.empty() && ascii::is_letter(left[0]);
  std::string list;
  for (int v = from; v <= to; v += step) {
    if (!list.empty()) list += ',';
    list += named ? names_of(f.position)[static_cast<std::size_t>(f.position == 5 ? v - 1 : v)] : std::to_string(v);
  }
  return list;
}

// The forms some other cron dialects have for "the last day", "the nearest
// weekday" and "the n-th weekday": named, so the user learns they are not
// read here. Empty for any other item.
std::string other_dialect(const ParseFailure& f) {
  const std::string_view w = f.item;
  const std::string_view read = f.item_read;
  if (f.position == 4) {
    if (same_letters(w, "L")) return "the last day of the month";
    if (same_letters(w, "LW")) return "the last weekday of the month";
    if (w.size() >= 2 && upper(w.back()) == 'W' && is_number(w.substr(0, w.size() - 1)))
      return "the weekday nearest the " +
             wording::ordinal(small_number(w.substr(0, std::min<std::size_t>(w.size() - 1, 3))));
    if (w.size() >= 3 && upper(w[0]) == 'L' && w[1] == '-' && is_number(w.substr(2))) return "days before the last";
  }
  if (f.position == 6) {
    const auto weekday = [](char digit) {
      const int d = (digit - '0') % 7;  // 7 is Sunday too, in those dialects
      return std::string(wording::weekday_name(d));
    };
    if (same_letters(w, "L")) return "the last day of the week";
    if (read.size() == 3 && is_digit(read[0]) && read[0] <= '7' && read[1] == '#' && read[2] >= '1' && read[2] <= '5')
      return "the " + wording::ordinal(read[2] - '0') + " " + weekday(read[0]) + " of the month";
    if (read.size() == 2 && is_digit(read[0]) && read[0] <= '7' && upper(read[1]) == 'L')
      return "the last " + weekday(read[0]) + " of the month";
  }
  return {};
}

// Why the parse rejected the item `f.item` (read as `f.item_read`) of the
// text `split`. The parse has already decided that it is rejected; this only
// names the broken rule.
std::string item_reason(const ParseFailure& f, std::string_view split) {
  const std::string_view written = f.item;
  const std::string_view read = f.item_read;
  if (written.empty()) return "empty item in " + quoted(f.field_text) + ": remove the extra ','";
  if (const std::string form = other_dialect(f); !form.empty()) {
    return quoted(written) + " (" + form + ") is not supported here: " +
           (f.position == 4 ? "name the days by number, 1 to 31" : "name the days of the week, SUN to SAT or 0 to 6");
  }
  // Look-alikes first, as in the suggestion: they are not what was meant,
  // and the letters around them are right once they are plain.
  if (const std::optional<Found> found = first_look_alike(written, false)) return look_alike_reason(written, *found);
  if (f.position <= 4) {
    const std::string name = first_name(written);
    if (!name.empty()) return "names like " + name + " are allowed only in month and day of week: use numbers here";
  }
  if (f.position >= 5) {
    const std::vector<std::string>& table = f.position == 5 ? CronData::month_names : CronData::day_names;
    if (const std::optional<GluedName> g = find_glued_name(written, table)) {
      const std::string name = quoted(written.substr(g->name_at, g->name_size));
      const std::string other = quoted(written.substr(g->other_at, g->other_size));
      if (g->other_is_name)
        return "in " + quoted(written) + " the names " + name + " and " + other + " touch: put ',' or '-' between them";
      if (const std::optional<DateReading> date = date_reading(f, split)) {
        return "in " + quoted(written) + " the name " + name + " touches " + other + ": for the " +
               wording::ordinal(small_number(date->day)) + " of " + std::string(wording::month_name(date->month)) +
               " the day goes in " + field_label(4);
      }
      return "in " + quoted(written) + " the name " + name + " touches " + other +
             ": put ',' or '-' between them, or keep one of them";
    }
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    const char c = read[i];
    if (is_digit(c) || c == '*' || c == '?' || c == '-' || c == '/') continue;
    if (is_letter(c) && f.position >= 5) {
      const std::string_view what =
          f.position == 5 ? "a month: use JAN to DEC or 1 to 12" : "a day of the week: use SUN to SAT or 0 to 6";
      const std::vector<std::string>& table = f.position == 5 ? CronData::month_names : CronData::day_names;
      const std::string_view bad = bad_letters(written, table);
      if (const std::string_view full = full_name(bad, f.position); !full.empty()) {
        return quoted(bad) + (f.position == 5 ? " is too long: months" : " is too long: days of the week") +
               " are written with their first three letters, " + quoted(bad.substr(0, names::kAbbreviationLength));
      }
      if (bad.empty() || bad.size() == written.size()) return quoted(written) + " is not " + std::string(what);
      return quoted(bad) + " in " + quoted(written) + " is not " + std::string(what);
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Names are ASCII letters, so the first such byte is at the same place
      // among the non-ASCII bytes of what was typed. Look-alikes were named
      // above: this is another character.
      std::size_t at = 0;
      while (static_cast<unsigned char>(written[at]) < 0x80) ++at;
      const characters::Decoded d = characters::decode(written, at);
      if (d.code >= 0) {
        const std::string in = written.size() == d.size ? std::string() : " in " + quoted(written);
        return named_character(written.substr(at), d) + in + " is not allowed: use ASCII digits and * ? , - /";
      }
    }
    const std::string shown = quoted(std::string_view(&c, 1));
    const std::string use = f.position >= 5 ? ": use digits, names and * ? , - /" : ": use digits and * ? , - /";
    return (written.size() == 1 ? shown + " is not allowed" : shown + " is not allowed in " + quoted(written)) + use;
  }

  const std::size_t dash = read.find('-');
  const std::size_t slash = read.find('/');
  std::size_t dashes = 0;
  std::size_t slashes = 0;
  for (char c : read) {
    dashes += c == '-' ? 1 : 0;
    slashes += c == '/' ? 1 : 0;
  }
  const std::string generic =
      quoted(written) + " is not a number, range or step: write one such as '5', '1-5', '*/5' or '*'";
  if (slashes == 1 && dashes == 1 && dash == slash + 1 && is_number(read.substr(dash + 1)))
    return "the step " + quoted(written) + " has a sign: a step is a whole number from 1, as in " +
           quoted(std::string(read.substr(0, slash + 1)) + std::string(read.substr(dash + 1)));
  if (slashes == 1 && dashes >= 1 && dash > slash)
    return "the step " + quoted(written) +
           " takes one number after '/', not a range: write it as start/step, as in '5/10'";
  if (dashes > 0 && slashes > 0) {
    // The same values in a form of this language, where one is shorter than
    // their list.
    if (const std::string same = stepped_range(f); !same.empty() && same.find(',') == std::string::npos)
      return "a range cannot take a step: " + quoted(written) + " is written " + quoted(same) + " here";
    return "a range cannot take a step: " + quoted(written) + ", list the values instead";
  }
  if (dashes > 1) return quoted(written) + " has more than one '-': a range is two numbers, as in '1-5'";
  if (slashes > 1) return quoted(written) + " has more than one '/': a step is one start and one step, as in '*/5'";
  if (dashes == 1) {
    const std::string_view left = read.substr(0, dash);
    const std::string_view right = read.substr(dash + 1);
    if (left.empty() && is_number(right)) return quoted(written) + ": numbers have no sign";
    if (!is_number(left) || !is_number(right)) return "the range " + quoted(written) + " needs a number on each side of '-'";
    if (!number_within(left, f.first, f.last)) return outside(left, f);
    if (!number_within(right, f.first, f.last)) return outside(right, f);
    return generic;
  }
  if (slashes == 1) {
    const std::string_view start = read.substr(0, slash);
    const std::string_view step = read.substr(slash + 1);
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
  std::vector<std::string> month_list;
  for (const Months m : months) month_list.emplace_back(wording::month_name(static_cast<int>(m)));
  // The rule fails only on days past the 29th.
  std::vector<std::string> missing;
  for (int d = 30; d <= 31; ++d)
    if ((days >> d) & 1u) missing.push_back(wording::ordinal(d));
  // Only February alone lacks the 30th; otherwise only the 31st is missing.
  const std::string_view instead =
      missing.front() == "30th" ? ": use a day from 1 to 29" : ": use a day up to the 30th, or a month with a 31st";
  return "no such date: " + wording::join(month_list) + (month_list.size() == 1 ? " has no " : " have no ") +
         wording::join(missing, " or ") + std::string(instead);
}

// The text between the outermost non-whitespace characters.
std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\n\v\f\r");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\n\v\f\r") - begin + 1);
}

// The last run of non-whitespace of the text; empty when there is none.
std::string_view last_field(std::string_view text) {
  const std::string_view t = trimmed(text);
  const std::size_t space = t.find_last_of(" \t\n\v\f\r");
  return space == std::string_view::npos ? t : t.substr(space + 1);
}

// A seventh field as the crons that have a year field write it: '*', '?',
// or years of four digits in a list, range or step ('2030', '2025-2027').
bool year_like(std::string_view field) {
  if (field == "*" || field == "?") return true;
  if (field.empty() || field.find_first_not_of("0123456789,-/*") != std::string_view::npos) return false;
  bool year = false;
  for (std::size_t at = 0; at < field.size();) {
    if (!is_digit(field[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < field.size() && is_digit(field[end])) ++end;
    // A step's count may have any number of digits.
    const bool step = at > 0 && field[at - 1] == '/';
    if (!step && end - at != 4) return false;
    year |= !step;
    at = end;
  }
  return year;
}

struct Word {
  std::string_view word;
  std::string_view six_fields;
};
// The shorthand words of other crons, and what they stand for here.
constexpr std::array<Word, 7> kWords{{{"@yearly", "0 0 0 1 1 ?"},
                                      {"@annually", "0 0 0 1 1 ?"},
                                      {"@monthly", "0 0 0 1 * ?"},
                                      {"@weekly", "0 0 0 ? * 0"},
                                      {"@daily", "0 0 0 * * ?"},
                                      {"@midnight", "0 0 0 * * ?"},
                                      {"@hourly", "0 0 * * * ?"}}};

const Word* word_like(std::string_view text) {
  for (const Word& w : kWords)
    if (same_letters(text, w.word)) return &w;
  return nullptr;
}

std::string split_reason(const ParseFailure& f, std::string_view expression) {
  if (f.field_count == 0) return "the expression is empty";
  const std::string_view word = trimmed(expression);
  if (f.field_count == 1 && !word.empty() && word[0] == '@') {
    if (same_letters(word, "@reboot"))
      return quoted(word) +
             " is not supported here: a task runs at times of day, not at start-up; write six fields, seconds first";
    if (const Word* w = word_like(word)) {
      if (w->word == "@midnight") return quoted(word) + " is not a shorthand here: '@daily' runs at midnight";
      return quoted(word) + " is not a shorthand: shorthands are written in lower case, " + quoted(w->word);
    }
    return quoted(word) +
           " is not a shorthand: use @yearly, @monthly, @weekly, @daily or @hourly, or write six fields, seconds first";
  }
  std::string out = "expected 6 fields (seconds first), found " + std::to_string(f.field_count);
  if (const std::optional<Found> space = first_look_alike(expression, true)) {
    const std::string_view before = trimmed(expression.substr(0, space->at));
    const std::size_t word_at = before.find_last_of(" \t\n\v\f\r");
    const std::string_view last_word = word_at == std::string_view::npos ? before : before.substr(word_at + 1);
    out += ": " + named_character(expression.substr(space->at), space->d);
    if (!last_word.empty()) out += " after " + quoted(last_word);
    return out + " does not separate fields: type a plain space";
  }
  if (f.field_count == 5 && expression.find('@') == std::string_view::npos)
    out += ": the seconds field comes first, so a five-field line needs '0 ' in front";
  if (f.field_count == 7 && !f.had_shorthand && year_like(last_field(expression)))
    out += ": there is no year field here, a task runs in every year";
  return out;
}

std::string message(const ParseFailure& f, const CronData& record, std::string_view expression) {
  switch (f.step) {
    case ParseFailure::Step::too_long:
      return "the expression is " + std::to_string(f.length) + " bytes long: at most " +
             std::to_string(kLongestExpression) + " are read, far more than six fields need";
    case ParseFailure::Step::split:
      return split_reason(f, expression);
    case ParseFailure::Step::field:
      return field_label(f.position) + ": " + item_reason(f, f.split_text(expression));
    case ParseFailure::Step::day_rule:
      if (f.day_of_month_text == "*" && f.day_of_week_text == "*")
        return field_label(4) + " and " + field_label(6) + " are both '*': make one of them '?'";
      return field_label(4) + " " + quoted(f.day_of_month_text) + " and " + field_label(6) + " " +
             quoted(f.day_of_week_text) + " both restrict the day: make one of them '?'";
    case ParseFailure::Step::date_rule:
      return date_reason(record);
    case ParseFailure::Step::none:
      break;
  }
  return "rejected";  // not reached: an invalid parse always names its step
}

// `text` with [at, at + size) replaced by `by`.
std::string replaced(std::string_view text, std::size_t at, std::size_t size, std::string_view by) {
  std::string out(text.substr(0, at));
  out += by;
  out += text.substr(at + size);
  return out;
}

// Day 7 as other crons read it, Sunday: 'SUN', alone or as the end or start
// of a range; '0-7', every day, ends on Saturday instead.
std::string sunday_as_seven(const ParseFailure& f) {
  if (f.position != 6) return {};
  const std::string_view w = f.item;
  const std::string_view read = f.item_read;
  if (is_number(read)) return number_within(read, 7, 7) ? "SUN" : "";
  const std::size_t dash = read.find('-');
  if (dash == std::string_view::npos || read.find('-', dash + 1) != std::string_view::npos ||
      read.find('/') != std::string_view::npos)
    return {};
  const std::string_view left = read.substr(0, dash);
  const std::string_view right = read.substr(dash + 1);
  if (!is_number(left) || !is_number(right) || !number_within(left, 0, 7) || !number_within(right, 0, 7)) return {};
  const bool left_seven = number_within(left, 7, 7);
  const bool right_seven = number_within(right, 7, 7);
  if (!left_seven && !right_seven) return {};
  const std::string_view written_left = w.substr(0, w.find('-'));
  const std::string_view written_right = w.substr(w.find('-') + 1);
  if (!left_seven && number_within(left, 0, 0))
    return std::string(written_left) + "-" + (ascii::is_letter(written_left[0]) ? "SAT" : "6");
  return std::string(left_seven ? "SUN" : written_left) + "-" + std::string(right_seven ? "SUN" : written_right);
}

// The item as the one obvious mend of it would read; empty when there is none.
std::string mended_item(const ParseFailure& f) {
  const std::string_view w = f.item;
  const std::string_view read = f.item_read;
  if (f.position >= 5) {
    const std::string_view bad = bad_letters(w, names_of(f.position));
    if (!full_name(bad, f.position).empty()) {
      const std::size_t at = static_cast<std::size_t>(bad.data() - w.data());
      return replaced(w, at + names::kAbbreviationLength, bad.size() - names::kAbbreviationLength, "");
    }
  }
  if (std::string sunday = sunday_as_seven(f); !sunday.empty()) return sunday;
  const std::size_t slash = read.find('/');
  const std::size_t dash = read.find('-');
  // '*/-5': the sign dropped.
  if (slash != std::string_view::npos && dash == slash + 1 && is_number(read.substr(dash + 1)) &&
      w.find("/-") != std::string_view::npos) {
    const std::size_t at = w.find("/-");
    return replaced(w, at + 1, 1, "");
  }
  return stepped_range(f);
}

// The text mended in the one obvious way for its first failure `f`; empty
// when there is none.
// `typed_five`: the text as typed had five fields; only such a line is taken
// for a five-field line (not one that a mend left with five).
std::string mended(const ParseFailure& f, std::string_view text, bool typed_five) {
  // Look-alikes go first: whatever else is wrong, they are not what was meant.
  if (first_look_alike(text, false)) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const characters::Decoded d = characters::decode(text, at);
      characters::LookAlike buffer{};
      const characters::LookAlike* known = d.code >= 0x80 ? characters::look_alike(d.code, buffer) : nullptr;
      if (known == nullptr) {
        out.append(text, at, d.size);
      } else if (!known->ascii.empty()) {
        out += known->ascii;
      } else {
        switch (invisible_meaning(text, at, d)) {
          case Invisible::hyphen:
            out += '-';
            break;
          case Invisible::separator:
            return {};  // ',' or '-': no one obvious text
          case Invisible::deleted:
            break;
        }
      }
      at += d.size;
    }
    return out;
  }
  switch (f.step) {
    case ParseFailure::Step::split: {
      const std::string_view word = trimmed(text);
      if (f.field_count == 1 && !word.empty() && word[0] == '@') {
        const Word* w = word_like(word);
        return w != nullptr ? std::string(w->six_fields) : std::string();
      }
      if (typed_five && f.field_count == 5 && text.find('@') == std::string_view::npos) return "0 " + std::string(text);
      // A year field of '*' or '?' says nothing: it goes, with the space
      // before it.
      if (f.field_count == 7 && !f.had_shorthand) {
        const std::string_view year = last_field(text);
        if (year == "*" || year == "?") {
          const std::size_t year_at = static_cast<std::size_t>(year.data() - text.data());
          const std::size_t cut = text.find_last_not_of(" \t\n\v\f\r", year_at - 1) + 1;
          return replaced(text, cut, year_at + year.size() - cut, "");
        }
      }
      return {};
    }
    case ParseFailure::Step::field: {
      // ',5' and '5,,6': the stray comma goes.
      const std::string_view split = f.split_text(text);
      if (f.item.empty()) {
        if (f.field_text.size() < 2) return {};  // a field of one ',' has no value to keep
        const std::size_t comma = f.item_at < split.size() && split[f.item_at] == ',' ? f.item_at : f.item_at - 1;
        return replaced(split, comma, 1, "");
      }
      if (const std::optional<DateReading> date = date_reading(f, split)) {
        // Field 4 comes first in the text: replaced last.
        const std::string month = replaced(split, f.item_at, f.item.size(), date->name);
        return replaced(month, f.field_at[3], f.field_size[3], date->day);
      }
      const std::string item = mended_item(f);
      if (item.empty()) return {};
      return replaced(split, f.item_at, f.item.size(), item);
    }
    case ParseFailure::Step::day_rule:
      if (f.day_of_month_text == "*" && f.day_of_week_text == "*")
        return replaced(f.split_text(text), f.field_at[5], 1, "?");
      return {};
    default:
      return {};
  }
}

// Mends the text one failure at a time until create would accept it; empty
// when a failure has no obvious mend.
std::optional<std::string> suggestion_for(const ParseFailure& first, std::string_view expression) {
  // Not read, so not mended either: the mends read every character.
  if (first.step == ParseFailure::Step::too_long) return std::nullopt;
  const bool typed_five = first.step == ParseFailure::Step::split && first.field_count == 5;
  std::string text = mended(first, expression, typed_five);
  for (int round = 1; !text.empty() && round <= kMostMends; ++round) {
    ParseFailure failure;
    if (ParseFailure::parse(text, failure).is_valid()) return text;
    text = mended(failure, text, typed_five);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Diagnosis> diagnosis(std::string_view expression) {
  ParseFailure failure;
  const CronData record = ParseFailure::parse(expression, failure);
  if (record.is_valid()) return std::nullopt;
  Diagnosis out;
  out.message = message(failure, record, expression);
  // A shorthand word stands for six fields; show what the fields were.
  if (failure.had_shorthand) out.message += " (read as " + quoted(failure.expanded) + ")";
  out.suggestion = suggestion_for(failure, expression);
  if (out.suggestion) out.message += "; did you mean " + quoted_whole(*out.suggestion) + "?";
  return out;
}

std::optional<std::string> diagnose(std::string_view expression) {
  std::optional<Diagnosis> d = diagnosis(expression);
  if (!d) return std::nullopt;
  return std::move(d->message);
}

}  // namespace cronkit
