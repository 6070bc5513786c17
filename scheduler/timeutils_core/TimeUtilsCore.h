// The Qt-free half of TimeUtils: the countdown text of a signed count of
// seconds, and the one reading of the system clock in microseconds. Plain
// functions on values; the command-line tool uses them without Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace TimeUtils {

// Compact text for a signed count of seconds: "59s", "1m00s", "1d00h00m05s".
// Parts after the leading one are filled to two digits unless negative.
std::string beautify_duration(std::chrono::seconds d);

// The system clock's present time in microseconds since 1970-01-01 00:00:00
// UTC, with no UTC offset: the frame of a task's published next run.
std::int64_t system_now_micros();

// The steady clock in microseconds: never set, and standing still while the
// machine sleeps. Only differences of it mean anything.
std::int64_t steady_now_micros();

}  // namespace TimeUtils
