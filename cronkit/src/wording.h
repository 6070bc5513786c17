// The English words diagnose() and describe() share: month and weekday names
// (from cronkit/names.h), ordinals and the "a, b and c" list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cronkit/names.h"

namespace cronkit::wording {

// 1 = January ... 12 = December.
inline std::string_view month_name(int month) {
  return month >= 1 && month <= 12 ? names::kMonths[static_cast<std::size_t>(month - 1)] : std::string_view{};
}

// 0 = Sunday ... 6 = Saturday.
inline std::string_view weekday_name(int day) {
  return day >= 0 && day <= 6 ? names::kWeekdays[static_cast<std::size_t>(day)] : std::string_view{};
}

// 1st 2nd 3rd 4th ... 11th 12th 13th ... 21st 22nd 23rd ... 31st.
inline std::string ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    switch (n % 10) {
      case 1:
        suffix = "st";
        break;
      case 2:
        suffix = "nd";
        break;
      case 3:
        suffix = "rd";
        break;
      default:
        break;
    }
  }
  return std::to_string(n) + suffix;
}

// "a", "a and b", "a, b and c"; `last_joint` replaces " and ".
inline std::string join(const std::vector<std::string>& parts, std::string_view last_joint = " and ") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? last_joint : std::string_view(", ");
    out += parts[i];
  }
  return out;
}

}  // namespace cronkit::wording
