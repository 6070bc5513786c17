#include "TimeUtilsCore.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace TimeUtils {

namespace {

static_assert(sizeof(std::chrono::seconds::rep) == 8, "countdowns are signed 64-bit second counts");

// A unit after the leading one: non-negative parts are filled to two digits,
// negative ones keep their own sign and are never filled.
void append_part(std::string& out, std::int64_t value, char letter) {
  if (value >= 0 && value < 10) out += '0';
  out += std::to_string(value);
  out += letter;
}

}  // namespace

std::string beautify_duration(std::chrono::seconds d) {
  // C++ division truncates toward zero and % takes the dividend's sign, which
  // is exactly what negative countdowns need; no step can overflow.
  const std::int64_t total = d.count();
  const std::int64_t days = total / 86'400;   // |days| <= 106'751'991'167'300
  const std::int64_t rest = total % 86'400;   // (-86'400, 86'400)
  const std::int64_t hours = rest / 3'600;    // (-24, 24)
  const std::int64_t rest2 = rest % 3'600;    // (-3'600, 3'600)
  const std::int64_t minutes = rest2 / 60;    // (-60, 60)
  const std::int64_t seconds = rest2 % 60;    // (-60, 60)

  std::string out;
  if (days != 0) {
    out = std::to_string(days) + 'd';
    append_part(out, hours, 'h');
    append_part(out, minutes, 'm');
    append_part(out, seconds, 's');
  } else if (hours != 0) {
    out = std::to_string(hours) + 'h';
    append_part(out, minutes, 'm');
    append_part(out, seconds, 's');
  } else if (minutes != 0) {
    out = std::to_string(minutes) + 'm';
    append_part(out, seconds, 's');
  } else {
    out = std::to_string(seconds) + 's';
  }
  return out;
}

}  // namespace TimeUtils
