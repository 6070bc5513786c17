// The lumora-cron command-line tool: argument handling, the strict readers of
// its inputs and its output formats. main() only forwards argv and the standard
// streams here, so tests can drive every path in-process; nothing is global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cronkit/cron_data.h"
#include "cronkit/time.h"

namespace lumora_cron {

enum ExitCode : int {
  kExitOk = 0,
  kExitInvalidExpression = 1,
  kExitUsage = 2,
  kExitNoRun = 3,
  kExitLineTooLong = 5,
};

// The longest line "explain -" reads: one expression, so the engine's bound.
inline constexpr std::size_t kLongestLine = cronkit::kLongestExpression;

// YYYY-MM-DDTHH:MM:SS with an optional fraction of 1 to 6 digits, read as a
// local wall-clock time (no UTC offset). Empty for anything else, impossible
// dates and times included. cronkit::iso_8601 writes such a time.
std::optional<cronkit::LocalTime> parse_time_point(std::string_view text);

// The most runs next prints: more than anyone reads, and a mistyped count
// cannot keep it printing until it is killed.
inline constexpr std::uint64_t kMostRuns = 1'000'000;

// A non-negative decimal integer that fits 64 bits; nothing else.
std::optional<std::uint64_t> parse_count(std::string_view text);

// An optional minus sign and decimal digits that fit a signed 64-bit integer.
std::optional<std::int64_t> parse_seconds(std::string_view text);

// One line of JSON (no newline): the six sets and "valid":true, or just
// {"valid":false}.
std::string parse_json(const cronkit::CronData& data);

// The runs to print, one per call, as real instants; empty when there is no
// further run. And the text of one run.
using NextRun = std::function<std::optional<cronkit::SysTime>()>;
using FormatRun = std::function<std::string(cronkit::SysTime)>;

// Writes up to `count` runs from `next`, one per line. kExitNoRun when `next`
// has no further run, after writing the runs found.
int print_runs(const NextRun& next, std::uint64_t count, const FormatRun& format, std::ostream& out,
               std::ostream& err);

// The whole tool; `args` excludes the program name. `in` is read only by
// "explain -".
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same with nothing to read.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumora_cron
