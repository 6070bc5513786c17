// Why a cron expression is rejected, as one short sentence for the person who
// typed it, and where one obvious accepted text exists, that text. Works on the
// text alone: no cache, no shared state, so any thread may call it, on every
// keystroke.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cronkit {

struct Diagnosis {
  // What is wrong, in the characters typed (invisible and look-alike ones
  // named by code point), and what to type instead; ends with "did you mean
  // '...'?" when there is a suggestion.
  std::string message;
  // A whole expression that CronData::create accepts, the typed one mended
  // in the one obvious way ("0 0 12 * * ?" for "0 0 12 * * *", the same
  // values for another cron's "8-20/2"); empty when no single mend is
  // obvious. The message quotes it whole, however long.
  std::optional<std::string> suggestion;
};

// Empty exactly when CronData::create(std::string(expression)).is_valid().
// Otherwise the first reason in parse order: a text longer than
// kLongestExpression by its length alone, then the number of fields, then
// fields 1 to 6 left to right (the first rejected item of the field), then
// the day-of-month / day-of-week rule, then the date-versus-month rule.
// A field is named by number and name: "field 3 (hours): 24 is outside 0-23".
std::optional<Diagnosis> diagnosis(std::string_view expression);

// The message of diagnosis().
std::optional<std::string> diagnose(std::string_view expression);

}  // namespace cronkit
