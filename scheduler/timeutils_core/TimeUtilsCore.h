// The Qt-free half of TimeUtils: the countdown text of a signed count of
// seconds. A plain function on values; the command-line tool uses it without
// Qt.
#pragma once

#include <chrono>
#include <string>

namespace TimeUtils {

// Compact text for a signed count of seconds: "59s", "1m00s", "1d00h00m05s".
// Parts after the leading one are filled to two digits unless negative.
std::string beautify_duration(std::chrono::seconds d);

}  // namespace TimeUtils
