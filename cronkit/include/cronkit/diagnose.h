// Why a cron expression is rejected, as one short sentence for the person who
// typed it. Works on the text alone: no cache, no shared state, so any thread
// may call it, on every keystroke.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cronkit {

// Empty exactly when CronData::create(std::string(expression)).is_valid().
// Otherwise the first reason in parse order: the number of fields, then
// fields 1 to 6 left to right (the first rejected item of the field), then
// the day-of-month / day-of-week rule, then the date-versus-month rule.
// A field is named by number and name: "field 3 (hours): 24 is outside 0-23".
std::optional<std::string> diagnose(std::string_view expression);

}  // namespace cronkit
