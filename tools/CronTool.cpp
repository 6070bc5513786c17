/*
 * Runs the lumora-cron command line: it sorts the arguments, carries out one of the commands
 * parse, explain, next, duration or help, and returns the exit code. Answers go to the output
 * stream, and usage errors and failed searches to the error stream, so a script can read the
 * answers alone. A text that reads as a sun event takes the sun and trigger code, and any other
 * goes to cronkit as a cron expression. The place for sun events is shared state in the
 * process-wide PlaceBook, so run sets it before it calls a command, and next reads it from there.
 * Both kinds of search in next end in print_runs, which sees only a function giving the next run.
 */
#include "CronTool.h"

#include <charconv>
#include <ctime>
#include <chrono>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Places.h"
#include "SunText.h"
#include "SunTrigger.h"
#include "TimeUtilsCore.h"
#include "TriggerText.h"
#include "cronkit/civil.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "cronkit/real_time.h"

namespace lumora_cron {

namespace {

using cronkit::kMicrosPerDay;
using cronkit::kMicrosPerSecond;
using cronkit::LocalTime;
using cronkit::SysTime;

namespace civil = cronkit::civil;

// Reads exactly `width` ASCII digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width) {
  // The callers ask for at most four digits, so the int below cannot overflow. Signs and spaces
  // fail the digit test, which a library number reader might let through: "+5" is no month.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Empty text counts as no number, so "", a lone "-" and a bare fraction point are refused by the
// callers without a test of their own.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

template <typename Set>
nlohmann::json values_of(const Set& set) {
  // Starting from an array makes an empty set print as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto value : set) list.push_back(static_cast<int>(value));
  return list;
}

constexpr const char* kUsage =
    "usage: lumora-cron parse EXPRESSION\n"
    "       lumora-cron explain EXPRESSION|-\n"
    "       lumora-cron next EXPRESSION [--from YYYY-MM-DDTHH:MM:SS[.ffffff]] [--count N]\n"
    "       lumora-cron parse|explain|next @SUNEVENT ... [--place LAT,LON]\n"
    "       lumora-cron duration SECONDS\n"
    "       lumora-cron --help\n";

// The default count, the largest count and the exit codes are written out by hand here and must be
// changed together with run_next and the constants. Only the line length is held to its constant,
// by the assertion below.
constexpr const char* kHelp =
    "lumora-cron - read six-field cron expressions (seconds first) the way the\n"
    "Lumora Scheduler plugin reads them.\n"
    "\n"
    "  lumora-cron parse EXPRESSION\n"
    "      Prints the values each field matches as one line of JSON, for example\n"
    "      {\"day_of_month\":[...],...,\"valid\":true}, and exits with 0; prints\n"
    "      {\"valid\":false} and exits with 1 when the expression is rejected.\n"
    "\n"
    "  lumora-cron explain EXPRESSION\n"
    "      Prints when the expression runs, in words such as \"At 08:30, Monday to\n"
    "      Friday\", and exits with 0. For a rejected expression it prints the\n"
    "      first rule broken, such as \"field 3 (hours): 24 is outside 0-23\", with\n"
    "      the text to type instead where one is obvious, and exits with 1.\n"
    "  lumora-cron explain -\n"
    "      Reads one expression per line from standard input and prints one answer\n"
    "      per line; exits with 0 when every expression was accepted, else 1. A\n"
    "      line longer than 1048576 bytes (1 MiB), the longest expression read,\n"
    "      ends the reading with a message and exit code 5.\n"
    "\n"
    "  lumora-cron next EXPRESSION [--from TIME] [--count N]\n"
    "      Prints the next N runs (default 5), one per line, as the moments the\n"
    "      plugin really runs them: ISO 8601 local time with its UTC offset, such\n"
    "      as 2026-03-29T03:00:00+02:00, in the time zone that TZ names (else the\n"
    "      system's). Daylight saving as the plugin meets it: a run in a spring\n"
    "      gap is printed at the moment right after the jump; a repeated autumn\n"
    "      hour runs a fixed time (single hour and minute) once, a repeating task\n"
    "      in both hours. The first run is searched from the start of the second\n"
    "      TIME is in, inclusive (default: now), each later one from the second\n"
    "      after the run before. TIME is YYYY-MM-DDTHH:MM:SS with an optional\n"
    "      fraction of 1 to 6 digits, read as local wall-clock time (a time in a\n"
    "      spring gap as the moment after the jump). Also --from=TIME, --count=N.\n"
    "      N is a whole number from 0 to 1000000.\n"
    "      Exits with 1 for a rejected expression and 3 when a search finds no run.\n"
    "\n"
    "  Sun events: @sunrise, @sunset, @dawn or @dusk, an offset of at most 6\n"
    "      hours right after it (+30m, -1h, +1h15m) and the days as a cron\n"
    "      day-of-week field (MON-FRI; every day when left out), such as\n"
    "      '@sunset-30m MON-FRI'. parse, explain and next take them at the place\n"
    "      --place LAT,LON gives (decimal degrees, north and east positive, such\n"
    "      as 52.52,13.40), else at the coordinates tzdata gives the time zone.\n"
    "      next exits with 3 when there is no place (a zone such as UTC).\n"
    "\n"
    "  lumora-cron duration SECONDS\n"
    "      Prints a signed number of seconds as the countdown text the plugin\n"
    "      shows after \"Next run in:\", such as 1d01h01m01s.\n"
    "\n"
    "  lumora-cron help, lumora-cron --help, lumora-cron -h\n"
    "      Shows this text.\n"
    "\n"
    "Options may stand anywhere on the line. Only --from, --count (next only),\n"
    "--place (parse, explain, next) and --help are options; any other argument that begins with '-', such as\n"
    "'-1 * * * * ?' or -61, is an expression or a number. After --, every\n"
    "argument is one. Malformed arguments exit with 2.\n"
    "\n"
    "Examples:\n"
    "  lumora-cron parse '0 0 12 * * MON-FRI'\n"
    "  lumora-cron explain '0 23 * * * ?'\n"
    "  lumora-cron next '0 30 8 * * ?' --from 2024-03-02T10:00:00.4 --count 3\n"
    "  lumora-cron next '0 0 0 1 1 ?'\n"
    "  lumora-cron next '@sunset-30m MON-FRI' --place 52.52,13.40\n"
    "  lumora-cron duration 90061\n"
    "  lumora-cron duration -61\n";

static_assert(kLongestLine == 1'048'576, "the help names the longest line");

// Returns the exit code so that a caller can report and leave in one statement.
int usage_error(std::ostream& err, const std::string& message) {
  err << "lumora-cron: " << message << '\n' << kUsage;
  return kExitUsage;
}

// The arguments sorted: the command and its operands in order, and the
// options wherever they stood. An option is only one of the names below,
// with its value in the next argument or after '='; "--" makes every later
// argument an operand.
struct Arguments {
  std::vector<std::string> operands;  // [0] is the command
  // Unset and empty differ: "--from=" stores an empty string, which the command then refuses as a
  // bad time, while an unset option gives the default.
  std::optional<std::string> from;
  std::optional<std::string> count;
  std::optional<std::string> place;
  bool help = false;
};

// Empty when the arguments read; else the usage error to print.
std::optional<std::string> sort_arguments(const std::vector<std::string>& args, Arguments& out) {
  // Turns false at the first "--" and stays so; a second "--" is then an ordinary operand.
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options) {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      out.help = true;
      continue;
    }
    std::string name;
    std::string value;
    if (arg == "--from" || arg == "--count" || arg == "--place") {
      name = arg;
      // The next argument is the value whatever it looks like, so in "--from --help" the text
      // "--help" is the time and no help is asked for. This lets a value begin with a dash.
      if (i + 1 >= args.size()) return name + " needs a value";
      value = args[++i];
    } else if (arg.rfind("--from=", 0) == 0 || arg.rfind("--count=", 0) == 0 || arg.rfind("--place=", 0) == 0) {
      // Splits at the first '=' only: "--count=3" gives the name "--count" and the value "3", and
      // a later '=' stays in the value.
      name = arg.substr(0, arg.find('='));
      value = arg.substr(name.size() + 1);
    } else {
      // An unknown name with a dash lands here too and is not reported as a bad option, since "-1
      // * * * * ?" has to reach the cron diagnosis as an expression.
      out.operands.push_back(arg);
      continue;
    }
    // A reference into out, so the test for a repeat and the store below work on the same option.
    // The last branch stands for --place, and a fourth option would need its own case here.
    std::optional<std::string>& slot = name == "--from" ? out.from : name == "--count" ? out.count : out.place;
    if (slot) return name + " is given more than once";
    slot = std::move(value);
  }
  return std::nullopt;
}

// Only next takes --from and --count.
std::optional<std::string> no_options(const Arguments& a) {
  // Names just the first of the two when both are given. The command in operands[0] exists because
  // run refuses an empty operand list before it calls a command. --place is not looked at here;
  // run_duration refuses it itself.
  const char* given = a.from ? "--from" : a.count ? "--count" : nullptr;
  if (given == nullptr) return std::nullopt;
  return std::string(given) + " is an option of next, not of " + a.operands[0] +
         " (for an expression that begins with '--', put -- before it)";
}

// A sun event's parts, as parse prints a cron expression's fields.
std::string sun_json(const std::optional<sun::SunSpec>& spec) {
  // Starts as an object so that a text that did not read still prints {"valid":false}, the same
  // shape parse_json gives.
  nlohmann::json doc = nlohmann::json::object();
  if (spec) {
    doc["event"] = sun::EventName(spec->event);
    doc["offset_minutes"] = spec->offset_minutes;
    doc["day_of_week"] = values_of(spec->days);
  }
  doc["valid"] = spec.has_value();
  return doc.dump();
}

// The exit code repeats the "valid" value of the JSON, so a caller can use either one.
int run_parse(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (const auto problem = no_options(a)) return usage_error(err, *problem);
  if (a.operands.size() != 2) return usage_error(err, "parse takes exactly one EXPRESSION");
  if (sun::IsSunText(a.operands[1])) {
    const sun::SunRead read = sun::ReadSunText(a.operands[1]);
    out << sun_json(read.spec) << '\n';
    return read.spec ? kExitOk : kExitInvalidExpression;
  }
  const cronkit::CronData data = cronkit::CronData::create(a.operands[1]);
  out << parse_json(data) << '\n';
  return data.is_valid() ? kExitOk : kExitInvalidExpression;
}

// The description, or the diagnosis; false for a rejected expression.
bool explain_one(const std::string& expression, std::ostream& out) {
  // Prints exactly one answer for each call, accepted or not; run_explain relies on this to keep
  // answers in step with the input lines.
  if (sun::IsSunText(expression)) {
    // Parse's result is used below without a null test, so Diagnose has to give a reason for every
    // text that Parse cannot read.
    if (const std::optional<std::string> why = triggers::Diagnose(expression)) {
      out << *why << '\n';
      return false;
    }
    // With today's run at the place, as the task's form says it.
    const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(expression);
    // The text in parentheses depends on the present time, so the same sun event can be explained
    // differently from one call to the next, unlike a cron expression.
    const cronkit::Clocks& clocks = cronkit::Clocks::system();
    out << trigger->Describe(cronkit::ClockStyle::twenty_four_hour) << " ("
        << trigger->Situation(clocks.system_now(), clocks, cronkit::ClockStyle::twenty_four_hour) << ")\n";
    return true;
  }
  if (const std::optional<std::string> why = cronkit::diagnose(expression)) {
    out << *why << '\n';
    return false;
  }
  out << cronkit::describe(cronkit::CronData::create(expression)) << '\n';
  return true;
}

enum class LineRead { line, end, too_long };

// The next line of `in` without its newline, as std::getline reads it, but
// never more than `longest` bytes of it: a stream without newlines (a device,
// a binary file) is not held in memory.
LineRead read_line(std::istream& in, std::string& line, std::size_t longest) {
  // The caller passes the same string for each line, so the text of the line before has to go
  // first.
  line.clear();
  // Reading from the buffer directly leaves the stream's own state flags alone: the caller must go
  // by the returned value and not by in.eof().
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return LineRead::end;
  for (bool any = false;; any = true) {
    const int c = buffer->sbumpc();
    // A last line without a newline still counts, while a newline at the very end adds no empty
    // line after it: "a\nb" and "a\nb\n" both give two lines.
    if (c == std::char_traits<char>::eof()) return any ? LineRead::line : LineRead::end;
    if (c == '\n') return LineRead::line;
    // Tested after the newline, so a line of exactly the longest length passes. With a longest of
    // 3, "abc\n" is a line, and "abcd" is too long at the 'd', which has been taken from the
    // stream by then.
    if (line.size() == longest) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
  }
}

// Like parse, the verdict goes to standard output: it is what was asked for.
int run_explain(const Arguments& a, std::istream& in, std::ostream& out, std::ostream& err) {
  if (const auto problem = no_options(a)) return usage_error(err, *problem);
  if (a.operands.size() != 2) return usage_error(err, "explain takes exactly one EXPRESSION");
  if (a.operands[1] != "-") return explain_one(a.operands[1], out) ? kExitOk : kExitInvalidExpression;
  // Stays true when there is no input at all, so an empty standard input exits with success.
  bool all_accepted = true;
  std::string line;
  for (std::uint64_t number = 1;; ++number) {
    const LineRead read = read_line(in, line, kLongestLine);
    if (read == LineRead::end) break;
    if (read == LineRead::too_long) {
      // Flushed first so that the answers already given come before the message when both streams
      // go to one terminal. Reading stops here because the rest of the long line would otherwise
      // be taken as a new expression.
      out.flush();
      err << "lumora-cron: line " << number << " of standard input is longer than " << kLongestLine
          << " bytes, the longest expression read; stopped there\n";
      return kExitLineTooLong;
    }
    // The operator &= does not short-circuit as && would: after a rejected line the later ones are
    // still explained and printed.
    all_accepted &= explain_one(line, out);
  }
  out.flush();
  return all_accepted ? kExitOk : kExitInvalidExpression;
}

int run_duration(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (const auto problem = no_options(a)) return usage_error(err, *problem);
  // no_options lets --place pass for the commands that use it, so it is refused here.
  if (a.place) return usage_error(err, "--place is an option of parse, explain and next, not of duration");
  if (a.operands.size() != 2) return usage_error(err, "duration takes exactly one SECONDS");
  const std::string& text = a.operands[1];
  const auto seconds = parse_seconds(text);
  if (!seconds) {
    return usage_error(err, "SECONDS must be a whole number of seconds from "
                            "-9223372036854775808 to 9223372036854775807, not '" +
                                text + "'");
  }
  // For example 90061 is 86400 + 3600 + 60 + 1 seconds and prints as 1d01h01m01s.
  out << TimeUtils::beautify_duration(std::chrono::seconds{*seconds}) << '\n';
  return kExitOk;
}

// Everything the user typed is checked before the first search, so a usage error or a rejected
// expression leaves the output empty.
int run_next(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.operands.size() > 2) return usage_error(err, "next takes exactly one EXPRESSION");
  if (a.operands.size() < 2) return usage_error(err, "next needs an EXPRESSION");
  const std::string& expression = a.operands[1];
  const std::optional<std::string>& from_text = a.from;
  const std::optional<std::string>& count_text = a.count;

  // Still wall-clock time without a zone; it becomes a real instant further down, once the zone
  // has been read.
  std::optional<LocalTime> from;
  if (from_text) {
    from = parse_time_point(*from_text);
    if (!from) {
      return usage_error(err, "--from must be a real date and time written as "
                              "YYYY-MM-DDTHH:MM:SS[.ffffff], not '" +
                                  *from_text + "'");
    }
  }
  std::uint64_t count = 5;
  if (count_text) {
    const auto parsed = parse_count(*count_text);
    // An empty parse covers both text that is no number and a number too large for 64 bits. Zero
    // is accepted: nothing is printed and the exit code is success.
    if (!parsed || *parsed > kMostRuns) {
      return usage_error(err, "--count must be a whole number from 0 to " + std::to_string(kMostRuns) + ", not '" +
                                  *count_text + "'");
    }
    count = *parsed;
  }

  const bool sun_event = sun::IsSunText(expression);
  // Just one of data and spec is filled, as sun_event decides; the other is an empty placeholder.
  // The test below looks at the filled one, which is what allows *spec to be read later.
  const cronkit::CronData data = sun_event ? cronkit::CronData() : cronkit::CronData::create(expression);
  const std::optional<sun::SunSpec> spec = sun_event ? sun::ReadSunText(expression).spec : std::nullopt;
  if (sun_event ? !spec : !data.is_valid()) {
    // Goes to the error stream, unlike the verdicts of parse and explain, because the output of
    // next holds nothing but runs.
    err << "lumora-cron: invalid " << (sun_event ? "sun event" : "cron expression") << " '" << expression << "'\n";
    return kExitInvalidExpression;
  }
  // The zone follows TZ, which the C library reads here: the process's
  // clocks read it again only once a minute.
  tzset();
  const cronkit::LocalClock zone(cronkit::Clocks::system());
  SysTime start = zone.system_now();
  if (from) {
    // Converted with the same zone object that formats the runs, so the time read and the times
    // printed agree on the offset.
    const std::optional<SysTime> real = cronkit::real_instant(*from, zone);
    if (!real) {
      err << "lumora-cron: no run found from " << cronkit::iso_8601(*from) << '\n';
      return kExitNoRun;
    }
    start = *real;
  }
  auto format = [&zone](SysTime run) { return cronkit::iso_8601(run, zone); };
  if (sun_event) {
    // Finds the place that run stored from --place, or else the one of the time zone. Without
    // either there is nothing to compute from, and the search ends before it starts.
    const sun::Where where = sun::PlaceBook::Shared().Current(cronkit::Clocks::system().steady_now());
    if (!where.place) {
      err << "lumora-cron: no place: " << (where.zone.empty() ? "the system's time zone" : "the time zone " + where.zone)
          << " has no coordinates; give one with --place LAT,LON\n";
      return kExitNoRun;
    }
    SysTime at = start;
    return print_runs(
        [&] {
          // The search includes the instant it starts from, so at moves one second past each run
          // found; without that step the same run would be printed count times.
          const std::optional<SysTime> run = sun::NextRun(*spec, where.place->place, zone, at);
          if (run) at = *run + std::chrono::seconds{1};
          return run;
        },
        count, format, out, err);
  }
  const cronkit::CronSchedule schedule(data);
  // The runs from that second on of a task that is running: at the second
  // right after a spring jump, the run the jump skipped is one of them.
  cronkit::RealRuns runs(schedule, start, zone, cronkit::FirstPlan::ticking);
  // Captured by reference because runs keeps its position between calls: each call goes on from
  // the run before.
  return print_runs([&runs] { return runs.next(); }, count, format, out, err);
}

}  // namespace

// Strict by design of the fixed positions: each field has its full width and nothing may follow
// the fraction, so "2024-3-02T10:00:00" and a trailing "Z" are refused. The result is wall-clock
// time and says nothing about a zone.
std::optional<LocalTime> parse_time_point(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS" is 19 characters; a fraction adds 2 to 7.
  if (text.size() < 19) return std::nullopt;
  // The length test above keeps these indexes inside the text.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Has to come before the month length is looked up, which needs a real month.
  if (*month < 1 || *month > 12) return std::nullopt;
  const auto month_length = static_cast<int>(civil::days_in_month(*year, static_cast<unsigned>(*month)));
  // The length depends on the year: 2024-02-29 passes and 2023-02-29 does not.
  if (*day < 1 || *day > month_length) return std::nullopt;
  // No lower bounds are needed, as digits gives no negative number. A leap second written as 60 is
  // refused.
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  std::int64_t micros = 0;  // [0, 999'999]
  if (text.size() > 19) {
    // With 20 characters, a point and nothing after it, substr(20) starts at the end and gives an
    // empty text rather than throwing; the test below refuses it.
    const std::string_view fraction = text.substr(20);
    if (text[19] != '.' || fraction.empty() || fraction.size() > 6 || !all_digits(fraction)) {
      return std::nullopt;
    }
    // Missing digits count as zeros on the right, which makes the fraction microseconds: ".4"
    // becomes 400000 and ".000004" becomes 4.
    for (std::size_t i = 0; i < 6; ++i) {
      micros = micros * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
  }

  // Years 0000-9999 give days in [-719'528, 2'932'896]: far inside 64 bits.
  const std::int64_t days =
      civil::days_from_date(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  const std::int64_t second_of_day = *hour * 3'600 + *minute * 60 + *second;  // [0, 86'399]
  // For example 1970-01-02T00:00:01.5 is 1 day, 1 second and 500000 µs, together 86401500000 µs.
  return LocalTime{cronkit::Duration{days * kMicrosPerDay + second_of_day * kMicrosPerSecond + micros}};
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond 64 bits comes back as an error and not as a wrapped value:
  // 18446744073709551616 is refused. Leading zeros are fine, so "007" is 7.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_seconds(std::string_view text) {
  // The sign is taken off for the digit test alone. The conversion below reads the whole text,
  // since the magnitude of -9223372036854775808 would not fit by itself. "+5", "-" and "--5" all
  // fail the digit test.
  const std::string_view magnitude = text.empty() || text[0] != '-' ? text : text.substr(1);
  if (!all_digits(magnitude)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string parse_json(const cronkit::CronData& data) {
  nlohmann::json doc = nlohmann::json::object();
  // The fields of a rejected expression are left out, so a reader of the JSON must look at "valid"
  // before asking for them.
  if (data.is_valid()) {
    doc["seconds"] = values_of(data.get_seconds());
    doc["minutes"] = values_of(data.get_minutes());
    doc["hours"] = values_of(data.get_hours());
    doc["day_of_month"] = values_of(data.get_day_of_month());
    doc["months"] = values_of(data.get_months());
    doc["day_of_week"] = values_of(data.get_day_of_week());
  }
  doc["valid"] = data.is_valid();
  return doc.dump();  // keys come out sorted, with no spaces
}

// Calls next at most count times and stops at its first empty answer. Runs printed before that
// stay in the output, so exit code kExitNoRun can come with some results.
int print_runs(const NextRun& next, std::uint64_t count, const FormatRun& format, std::ostream& out,
               std::ostream& err) {
  // Kept for the message alone: it tells a search that ran dry after some runs from one that found
  // none.
  std::optional<SysTime> last;
  for (std::uint64_t found = 0; found < count; ++found) {
    const std::optional<SysTime> run = next();
    if (!run) {
      // Brings the runs out ahead of the message when both streams share a terminal.
      out.flush();
      if (last) {
        err << "lumora-cron: no run found after " << format(*last) << '\n';
      } else {
        err << "lumora-cron: no run found\n";
      }
      return kExitNoRun;
    }
    out << format(*run) << '\n';
    last = run;
  }
  out.flush();
  return kExitOk;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  Arguments a;
  const std::optional<std::string> problem = sort_arguments(args, a);
  // Looked at before the problem, so help wins over an error that comes after it on the line. An
  // error that comes first ends the sorting before --help is seen, as in "--count 1 --count 2
  // --help", and is reported instead.
  if (a.help) {
    out << kHelp;
    return kExitOk;
  }
  if (problem) return usage_error(err, *problem);
  // The place of this run alone: --place, else the zone's.
  std::optional<sun::NamedPlace> place;
  if (a.place) {
    const sun::CoordinatesRead read = sun::ParseCoordinates(*a.place);
    if (!read.place) return usage_error(err, "--place: " + read.error);
    place = sun::NamedPlace{*read.place, ""};
  }
  // Set even when no place was given: the shared book outlives this call, and a place from an
  // earlier run in the same process would otherwise still hold.
  sun::PlaceBook::Shared().SetUserPlace(place);
  sun::PlaceBook::Shared().ForgetZone();
  if (a.operands.empty()) return usage_error(err, "no command given");
  const std::string& command = a.operands[0];
  if (command == "help") {
    // Stricter than --help, which ignores whatever else was typed.
    if (a.operands.size() != 1 || a.from || a.count || a.place) return usage_error(err, "help takes no arguments");
    out << kHelp;
    return kExitOk;
  }
  if (command == "parse") return run_parse(a, out, err);
  if (command == "explain") return run_explain(a, in, out, err);
  if (command == "next") return run_next(a, out, err);
  if (command == "duration") return run_duration(a, out, err);
  return usage_error(err, "unknown command '" + command + "'");
}

// For callers with no input to give: "explain -" then reads no lines and succeeds.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::istringstream nothing;
  return run(args, nothing, out, err);
}

}  // namespace lumora_cron
