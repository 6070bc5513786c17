/*
 * Turns a sun task's text, such as "@sunset-30m" with an optional word for the days, into a
 * SunSpec, and a SunSpec back into an English sentence. Reading and checking share one path: the
 * text is split at spaces, the first word is cut into event and offset, and the second word is
 * handed to the cron engine inside a six-field expression. The first thing wrong ends the reading
 * with a Diagnosis, with a corrected text to offer where one can be built. The words are views
 * into the caller's text, which therefore has to outlive the reading. Nothing here keeps state of
 * its own between calls.
 */
#include "SunText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "cronkit/cron_data.h"

namespace sun {

namespace {

struct Name {
  std::string_view word;
  Event event;
};
// The words are in lower case because the lookups lower only what the user typed. The order counts
// too: NearestEvent settles a tie for the earlier entry.
constexpr std::array<Name, 4> kEvents = {{
    {"sunrise", Event::kSunrise},
    {"sunset", Event::kSunset},
    {"dawn", Event::kDawn},
    {"dusk", Event::kDusk},
}};
// SunSpec gives the same range, [-360, 360], and the refusal in ReadOffset spells it out as 6
// hours, so the three change together.
constexpr int kMostOffsetMinutes = 6 * 60;
// The fixed fields a DAYS text is checked in: second, minute, hour, any day
// of the month, every month.
constexpr std::string_view kDaysPrefix = "0 0 0 ? * ";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The cast to unsigned char is needed because tolower is undefined for a negative char, which a
// byte of UTF-8 text can be.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    // Trailing spaces leave start at the end of the text and add nothing. No word is ever empty,
    // so callers may read a word's first character once they know the word exists.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i letters of a into the first j of b. "sunst" is 1 from "sunset"; two swapped letters, as
// in "dwan" for "dawn", cost 2.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, since it is the diagonal neighbour of the
      // next cell.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The event's word: the letters after '@' up to the offset's sign.
std::string_view EventWord(std::string_view first) {
  // The search starts after the '@'. In "@sunset-30m" the sign is at 7, so the word is the 6
  // letters from 1; with no sign the word runs to the end.
  const std::size_t sign = first.find_first_of("+-", 1);
  return first.substr(1, sign == std::string_view::npos ? std::string_view::npos : sign - 1);
}

std::optional<Event> ExactEvent(std::string_view word) {
  const std::string lower = Lower(word);
  for (const Name& n : kEvents)
    if (n.word == lower) return n.event;
  return std::nullopt;
}

// The event nearest a slip of the fingers, within two letters.
std::optional<Name> NearestEvent(std::string_view word) {
  const std::string lower = Lower(word);
  std::optional<Name> best;
  // One more than the largest distance accepted, as the comparison is strict. "dun" is 2 from both
  // "dawn" and "dusk" and gives "dawn", the earlier in the table.
  std::size_t best_distance = 3;
  for (const Name& n : kEvents) {
    const std::size_t d = Distance(lower, n.word);
    if (d < best_distance) {
      best_distance = d;
      best = n;
    }
  }
  return best;
}

// Either minutes is set and error is empty, or the reverse. A mended text comes only with an
// error, when the unit alone was left out.
struct OffsetRead {
  std::optional<int> minutes;
  std::string error;
  std::optional<std::string> mended;  // the offset as meant, sign included
};

// "+30m", "-1h15m", "+2h".
OffsetRead ReadOffset(std::string_view text) {
  const std::string quoted = "'" + std::string(text) + "'";
  // The text must not be empty, and its first character is taken as the sign unread: anything but
  // '-' counts as plus. Both callers pass a text that starts with '+' or '-'.
  const int sign = text[0] == '-' ? -1 : 1;
  std::string_view rest = text.substr(1);
  const std::string format = "write it as +30m, -1h or +1h15m";
  if (rest.empty()) return {std::nullopt, "the offset " + quoted + " has no length: " + format, std::nullopt};
  // -1 means not given yet, which keeps a written 0 apart from a missing part and lets a repeated
  // unit be noticed.
  int hours = -1;
  int minutes = -1;
  while (!rest.empty()) {
    std::size_t n = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
    // At most three digits, so that stoi cannot overflow and throw.
    if (n == 0 || n > 3) return {std::nullopt, "the offset " + quoted + " is not hours and minutes: " + format, std::nullopt};
    const int value = std::stoi(std::string(rest.substr(0, n)));
    if (n == rest.size()) {
      // A bare number: minutes were meant.
      std::string mended = std::string(text) + "m";
      return {std::nullopt, "the offset " + quoted + " needs a unit, h or m", mended};
    }
    const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[n])));
    // Hours come at most once and before the minutes: "+15m1h" and "+1h2h" are both refused.
    if (unit == 'h' && hours < 0 && minutes < 0) {
      hours = value;
    } else if (unit == 'm' && minutes < 0) {
      minutes = value;
    } else {
      return {std::nullopt, "the offset " + quoted + " is not hours and minutes: " + format, std::nullopt};
    }
    rest.remove_prefix(n + 1);
  }
  // Minutes alone may pass 59, so "+90m" is read as 90, while "+1h90m" is refused.
  if (hours >= 0 && minutes >= 60)
    return {std::nullopt, "the offset " + quoted + " has " + std::to_string(minutes) + " minutes after its hours: at most 59",
            std::nullopt};
  // A part not given is still -1 and counts as 0 here. "-1h15m" gives 1 * 60 + 15 = 75, returned
  // as -75.
  const int total = std::max(hours, 0) * 60 + std::max(minutes, 0);
  if (total > kMostOffsetMinutes)
    return {std::nullopt, "the offset " + quoted + " is more than 6 hours", std::nullopt};
  return {sign * total, {}, std::nullopt};
}

// The suggestion goes out twice, as a question in the message and as a field by itself, so callers
// must not add the question themselves.
cronkit::Diagnosis Refusal(std::string message, std::optional<std::string> suggestion = std::nullopt) {
  if (suggestion) message += ": did you mean '" + *suggestion + "'?";
  return cronkit::Diagnosis{std::move(message), std::move(suggestion)};
}

// Words are joined by one space whatever stood between them; a `from` past the last word gives an
// empty text.
std::string Join(const std::vector<std::string_view>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// ", Monday to Friday" where the days hold a run of three or more (through
// Saturday to Sunday too), else " on Saturdays and Sundays"; " every day".
std::string DaysText(const cronkit::FieldSet<cronkit::DayOfWeek>& days) {
  // Has to stay ahead of the search for start, which ends only at a day missing from the set.
  if (days.size() == 7) return " every day";
  // Runs over the week, starting after a day that is not in the set.
  int start = 0;
  while (days.contains_value(start)) ++start;  // a day not in the set exists
  std::vector<std::pair<int, int>> runs;       // first day, length
  // Starting after a gap keeps a run over the week's end whole. With Friday to Monday (5, 6, 0, 1)
  // start is 2, and the days join into one run from 5 of length 4.
  for (int k = 1; k <= 7; ++k) {
    const int d = (start + k) % 7;
    if (!days.contains_value(d)) continue;
    if (!runs.empty() && (runs.back().first + runs.back().second) % 7 == d) {
      ++runs.back().second;
    } else {
      runs.push_back({d, 1});
    }
  }
  // Monday first, as a week is read.
  std::sort(runs.begin(), runs.end(), [](auto a, auto b) { return (a.first + 6) % 7 < (b.first + 6) % 7; });
  // One long run sets the style of the whole text: Monday to Wednesday with Saturday gives ",
  // Monday to Wednesday and Saturday", with no plural even for the single day.
  const bool long_run = std::any_of(runs.begin(), runs.end(), [](auto r) { return r.second >= 3; });
  std::vector<std::string> parts;
  for (const auto& [first, length] : runs) {
    if (long_run && length >= 3) {
      parts.push_back(std::string(kWeekdays[first]) + " to " + kWeekdays[(first + length - 1) % 7]);
      continue;
    }
    for (int i = 0; i < length; ++i) parts.push_back(std::string(kWeekdays[(first + i) % 7]) + (long_run ? "" : "s"));
  }
  return (long_run ? ", " : " on ") + JoinNames(parts);
}

std::string Amount(int value, const char* unit) {
  return std::to_string(value) + " " + unit + (value == 1 ? "" : "s");
}

}  // namespace

std::string EventName(Event event) {
  for (const Name& n : kEvents)
    if (n.event == event) return std::string(n.word);
  return {};
}

bool IsSunText(std::string_view text) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty() || words[0].size() < 2 || words[0][0] != '@') return false;
  const std::string_view word = EventWord(words[0]);
  // A correct event word is enough, whatever follows it, so that a mistake in the offset or the
  // days is reported by the sun reader and not by the cron engine.
  if (ExactEvent(word)) return true;
  // "@daily" and the other shorthands stay the engine's.
  if (!cronkit::diagnose(text)) return false;
  // A misspelt event counts as sun text as well, which lets the reader suggest the right word.
  return NearestEvent(word).has_value();
}

namespace {

// With with_days false, a valid days word is checked but spec.days stays empty, so the spec of
// such a call must not be used.
SunRead Read(std::string_view text, bool with_days) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty() || words[0][0] != '@') return {std::nullopt, Refusal("a sun event starts with '@', as in @sunset")};
  const std::string_view first = words[0];
  const std::string_view word = EventWord(first);
  // What EventWord left over: empty, or a text beginning with its sign, as ReadOffset needs.
  const std::string_view offset_text = first.substr(1 + word.size());
  const std::string rest = Join(words, 1);
  SunSpec spec;
  if (const std::optional<Event> event = ExactEvent(word)) {
    spec.event = *event;
  } else {
    std::optional<std::string> mended;
    if (const std::optional<Name> near = NearestEvent(word))
      mended = "@" + std::string(near->word) + std::string(offset_text) + (rest.empty() ? "" : " " + rest);
    return {std::nullopt, Refusal("'@" + std::string(word) + "' is no sun event: use @sunrise, @sunset, @dawn or @dusk",
                                  mended)};
  }
  std::size_t days_word = 1;
  if (!offset_text.empty()) {
    const OffsetRead offset = ReadOffset(offset_text);
    if (!offset.minutes) {
      std::optional<std::string> mended;
      if (offset.mended) mended = "@" + std::string(word) + *offset.mended + (rest.empty() ? "" : " " + rest);
      return {std::nullopt, Refusal(offset.error, mended)};
    }
    spec.offset_minutes = *offset.minutes;
  } else if (words.size() > 1 && (words[1][0] == '+' || words[1][0] == '-')) {
    // "@sunset -30m": the offset belongs to the event, with no space.
    const OffsetRead offset = ReadOffset(words[1]);
    const std::string joined = std::string(first) + std::string(words[1]);
    const std::string after = Join(words, 2);
    std::optional<std::string> mended;
    // Joined only when the offset reads well by itself; otherwise the refusal goes out with no
    // suggestion.
    if (offset.minutes) mended = joined + (after.empty() ? "" : " " + after);
    return {std::nullopt, Refusal("the offset goes right after the event, with no space", mended)};
  }
  if (words.size() > days_word + 1) {
    const std::string kept = Join(std::vector<std::string_view>(words.begin(), words.begin() + 2), 0);
    return {std::nullopt, Refusal("nothing may follow the days: '" + Join(words, days_word + 1) + "' is left over", kept)};
  }
  if (words.size() == days_word + 1) {
    // The engine decides what a valid days word is; the fixed fields before it only complete the
    // expression.
    const std::string six_fields = std::string(kDaysPrefix) + std::string(words[days_word]);
    if (const std::optional<cronkit::Diagnosis> wrong = cronkit::diagnosis(six_fields)) {
      std::string message = wrong->message;
      // The engine names the field by its place in six: here it is the days.
      const std::string field = "field 6 (day of week)";
      if (const std::size_t at = message.find(field); at != std::string::npos) message.replace(at, field.size(), "the days");
      // Asked again below, of the whole sun text.
      if (const std::size_t at = message.find(": did you mean"); at != std::string::npos) message.erase(at);
      std::optional<std::string> mended;
      // The engine's suggestion covers all six fields. It is used only if the fixed ones came back
      // unchanged, since cutting off the prefix then leaves just the days.
      if (wrong->suggestion && wrong->suggestion->rfind(kDaysPrefix, 0) == 0)
        mended = std::string(first) + " " + wrong->suggestion->substr(kDaysPrefix.size());
      return {std::nullopt, Refusal(message, mended)};
    }
    // The values through the engine's cache, on the thread that owns it; a
    // mere check reads the diagnosis alone.
    if (with_days) spec.days = cronkit::CronData::create(six_fields).get_day_of_week();
  } else {
    // No days word means every day.
    for (int d = 0; d < 7; ++d) spec.days.insert(static_cast<cronkit::DayOfWeek>(d));
  }
  return {spec, std::nullopt};
}

}  // namespace

SunRead ReadSunText(std::string_view text) { return Read(text, true); }

// Runs the same checks as ReadSunText but never calls CronData::create, so it does not touch the
// engine's cache through it.
std::optional<cronkit::Diagnosis> DiagnoseSunText(std::string_view text) { return Read(text, false).diagnosis; }

std::string DescribeSun(const SunSpec& spec) {
  const std::string event = EventName(spec.event);
  std::string text;
  const int minutes = spec.offset_minutes < 0 ? -spec.offset_minutes : spec.offset_minutes;
  if (minutes == 0) {
    text = "At " + event;
  } else {
    std::string amount;
    // An offset of -75 gives "1 hour 15 minutes before"; a part that is zero is left out, so 120
    // gives "2 hours after".
    if (minutes >= 60) amount = Amount(minutes / 60, "hour");
    if (minutes % 60 != 0) amount += (amount.empty() ? "" : " ") + Amount(minutes % 60, "minute");
    text = amount + (spec.offset_minutes < 0 ? " before " : " after ") + event;
  }
  return text + DaysText(spec.days);
}

}  // namespace sun
