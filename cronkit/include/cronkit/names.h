// The English month and weekday names, the one table of them: the parser's
// three-letter names, the engine's descriptions and the run list all read it.
// Constant data only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cronkit::names {

// Index 0 = January ... 11 = December.
inline constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",
                                                             "May",     "June",     "July",      "August",
                                                             "September", "October", "November", "December"};
// Index 0 = Sunday ... 6 = Saturday, as the day-of-week field counts.
inline constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                              "Thursday", "Friday", "Saturday"};

// Every name is abbreviated by its first letters, "Jan", "Sun".
inline constexpr std::size_t kAbbreviationLength = 3;
constexpr std::string_view abbreviation(std::string_view name) { return name.substr(0, kAbbreviationLength); }

}  // namespace cronkit::names
