// A literal, deliberately slow rendition of the cron expression rules on
// std::regex: the same patterns and the same steps in the same order. It exists
// only so the tests can hold the hand-written parser to it.
#pragma once

#include <array>
#include <set>
#include <string>

namespace cronkit::reference {

struct RegexCron {
  // Seconds, minutes, hours, day of month, month, day of week.
  std::array<std::set<int>, 6> fields;
  bool valid = false;
};

RegexCron parse(const std::string& expression);

}  // namespace cronkit::reference
