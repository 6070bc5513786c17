// Costs of the cron engine: parsing a text the first time and from the cache,
// the next-run search beside the literal loop it must equal, one tick with a
// due job, and the explanation an editor would show on every keystroke
// (describe, and diagnose of valid and of rejected texts). After the runs a
// summary gives, per expression, the cost of a first create, of a cached
// create and of the search, with geometric means and the search's speed-up
// over the literal loop, and the geometric means of the explanations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cronkit/civil.h"
#include "cronkit/cronkit.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "ManualClock.h"
#include "reference/literal_search.h"

namespace {

using cronkit::CronData;
using cronkit::CronSchedule;
using cronkit::TimePoint;

const std::vector<std::string> kExpressions = {
    "0 0 12 * * MON-FRI", "* * * * * ?",   "0 30 8 * * ?",   "0 0 */12 ? * *",           "0 0 12 1/2 * ?",
    "0 0 22 * * ?",       "0 * * * * ?",   "0 0 0 29 2 ?",   "0 0 0 31 * ?",             "59 59 23 * * ?",
    "0 15,45 9-17 * * MON-FRI",            "*/5 * * * * ?",  "0 0 0 1 1 ?"};

// Rejected texts, one per kind of diagnosis: field count, value, name, the
// day rule, the date rule, and a rejection in the last field.
const std::vector<std::string> kRejected = {"0 23 * * *",      "0 0 24 * * ?",    "0 0 12 * JANUARY ?",
                                            "0 0 12 15 * MON", "0 0 0 31 4,6 ?", "0 0 12 ? * MON-SUNDAY"};

// Sixteen instants spread over 2024 to 2026 at uneven times of day.
std::vector<TimePoint> instants() {
  std::vector<TimePoint> out;
  const std::int64_t first = cronkit::civil::days_from_date(2024, 1, 1);
  for (int i = 0; i < 16; ++i) {
    TimePoint t{};
    const std::int64_t day = first + i * 68 + (i * 7) % 5;               // about every 68 days
    const std::int64_t tod = (i * 4'567'891'234LL + 123'457) % cronkit::kMicrosPerDay;
    cronkit::civil::join(day, tod, t);
    out.push_back(t);
  }
  return out;
}

void BM_CreateUncached(benchmark::State& state) {
  // Distinct texts of one shape, never seen before by this process's cache.
  static long next_text = 0;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(state.max_iterations));
  for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i, ++next_text) {
    const long n = next_text;
    texts.push_back(std::to_string(n % 60) + " " + std::to_string(n / 60 % 60) + " " +
                    std::to_string(n / 3600 % 24) + " " + std::to_string(n / 86400 % 28 + 1) + " " +
                    std::to_string(n / 2419200 % 12 + 1) + "," + std::to_string(n / 29030400 % 12 + 1) + " ?");
  }
  std::size_t i = 0;
  for (auto _ : state) {
    CronData d = CronData::create(texts[i++]);
    benchmark::DoNotOptimize(d);
  }
}

// A text the cache has not seen that parses like `expression`: a run of
// kPrefixLength spaces and tabs spelling `n` in binary goes in front of it.
constexpr int kPrefixLength = 24;

std::string fresh_text(const std::string& expression, long n) {
  std::string text(kPrefixLength, ' ');
  for (int bit = 0; bit < kPrefixLength; ++bit) {
    if ((n >> bit) & 1) text[static_cast<std::size_t>(bit)] = '\t';
  }
  return text + expression;
}

void BM_CreateFresh(benchmark::State& state, const std::string& expression) {
  // One counter per expression, kept across the runs the library makes, so
  // no text repeats within a process.
  static std::map<std::string, long> next_by_expression;
  long& next = next_by_expression[expression];
  if (next + state.max_iterations > (1L << kPrefixLength)) {
    state.SkipWithError("out of distinct prefixes");
    return;
  }
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(state.max_iterations));
  for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i) texts.push_back(fresh_text(expression, next++));
  std::size_t i = 0;
  for (auto _ : state) {
    CronData d = CronData::create(texts[i++]);
    benchmark::DoNotOptimize(d);
  }
  // The prefix must leave the meaning alone, or this would time another parse.
  if (!texts.empty() && !(CronData::create(texts.front()) == CronData::create(expression) &&
                          CronData::create(expression).is_valid())) {
    state.SkipWithError("a prefixed text parses differently");
  }
}

void BM_CreateCached(benchmark::State& state, const std::string& text) {
  CronData::create(text);
  for (auto _ : state) {
    CronData d = CronData::create(text);
    benchmark::DoNotOptimize(d);
  }
}

void BM_CalculateFrom(benchmark::State& state, const std::string& text) {
  const CronSchedule schedule(CronData::create(text));
  const std::vector<TimePoint> from = instants();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = schedule.calculate_from(from[i++ & 15]);
    benchmark::DoNotOptimize(r);
  }
}

void BM_LiteralLoop(benchmark::State& state, const std::string& text) {
  const CronData data = CronData::create(text);
  const std::vector<TimePoint> from = instants();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = cronkit::reference::literal_search(data, from[i++ & 15]);
    benchmark::DoNotOptimize(r);
  }
}

void BM_Describe(benchmark::State& state, const std::string& text) {
  const CronData data = CronData::create(text);
  for (auto _ : state) {
    std::string d = cronkit::describe(data);
    benchmark::DoNotOptimize(d);
  }
  if (cronkit::describe(data).empty()) state.SkipWithError("no description");
}

void BM_Diagnose(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::optional<std::string> d = cronkit::diagnose(text);
    benchmark::DoNotOptimize(d);
  }
  if (cronkit::diagnose(text).has_value() == CronData::create(text).is_valid())
    state.SkipWithError("diagnose disagrees with create");
}

using cronkit_test::ManualClock;

void BM_TickOneDueJob(benchmark::State& state) {
  cronkit::Cron<ManualClock, cronkit::NullLock> cron;
  TimePoint t = instants()[3];
  cron.clock().set(t);
  long runs = 0;
  cron.add_schedule("job", "* * * * * ?", [&runs](const cronkit::TaskInformation&) { ++runs; });
  for (auto _ : state) {
    benchmark::DoNotOptimize(cron.tick(t));
    t += std::chrono::seconds{1};
  }
  if (runs != static_cast<long>(state.iterations())) state.SkipWithError("a tick ran no job");
}

// Prints the usual table and keeps each run's CPU time per iteration (ns).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ns_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }
  void summarise() const {
    summarise_create();
    summarise_explain();
    double log_sum = 0;
    double ratio_log_sum = 0;
    int n = 0;
    double worst = 0;
    std::printf("\n%-28s %12s %14s %10s\n", "expression", "search ns", "literal ns", "ratio");
    for (const std::string& e : kExpressions) {
      const auto fast = ns_.find("calculate_from/" + e);
      const auto slow = ns_.find("literal_loop/" + e);
      if (fast == ns_.end()) continue;
      const double literal = slow == ns_.end() ? 0.0 : slow->second;
      std::printf("%-28s %12.1f %14.1f %10.1f\n", e.c_str(), fast->second, literal,
                  literal > 0 ? literal / fast->second : 0.0);
      log_sum += std::log(fast->second);
      if (literal > 0) ratio_log_sum += std::log(literal / fast->second);
      worst = std::max(worst, fast->second);
      ++n;
    }
    if (n > 0) {
      std::printf("geometric mean %.1f ns per search (target < 150), slowest %.1f ns (target < 1000), "
                  "geometric mean speed-up over the literal loop %.0fx\n",
                  std::exp(log_sum / n), worst, std::exp(ratio_log_sum / n));
    }
  }

 private:
  void summarise_create() const {
    double fresh_log_sum = 0;
    double cached_log_sum = 0;
    int fresh_n = 0;
    int cached_n = 0;
    std::printf("\n%-28s %12s %12s\n", "expression", "first ns", "cached ns");
    for (const std::string& e : kExpressions) {
      const auto fresh = ns_.find("create/fresh/" + e);
      const auto cached = ns_.find("create/cached/" + e);
      if (fresh == ns_.end() && cached == ns_.end()) continue;
      const double f = fresh == ns_.end() ? 0.0 : fresh->second;
      const double c = cached == ns_.end() ? 0.0 : cached->second;
      std::printf("%-28s %12.1f %12.1f\n", e.c_str(), f, c);
      if (f > 0) {
        fresh_log_sum += std::log(f);
        ++fresh_n;
      }
      if (c > 0) {
        cached_log_sum += std::log(c);
        ++cached_n;
      }
    }
    if (fresh_n > 0) {
      std::printf("geometric mean %.1f ns per create of a text not yet cached (target < 1000)\n",
                  std::exp(fresh_log_sum / fresh_n));
    }
    if (cached_n > 0) {
      std::printf("geometric mean %.1f ns per create of a cached text\n", std::exp(cached_log_sum / cached_n));
    }
  }

  // Geometric mean of the runs named prefix + text, over `texts`.
  double mean(const std::string& prefix, const std::vector<std::string>& texts, double& worst) const {
    double log_sum = 0;
    int n = 0;
    for (const std::string& t : texts) {
      const auto it = ns_.find(prefix + t);
      if (it == ns_.end()) continue;
      log_sum += std::log(it->second);
      worst = std::max(worst, it->second);
      ++n;
    }
    return n > 0 ? std::exp(log_sum / n) : 0.0;
  }

  void summarise_explain() const {
    const struct {
      const char* what;
      const char* prefix;
      const std::vector<std::string>& texts;
    } lines[] = {{"describe", "describe/", kExpressions},
                 {"diagnose of a valid text", "diagnose/", kExpressions},
                 {"diagnose of a rejected text", "diagnose/", kRejected}};
    for (const auto& line : lines) {
      double worst = 0;
      const double m = mean(line.prefix, line.texts, worst);
      if (m > 0)
        std::printf("geometric mean %.1f ns per %s, slowest %.1f ns (target < 2000)\n", m, line.what, worst);
    }
  }

  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("create/uncached", BM_CreateUncached)->Unit(benchmark::kNanosecond);
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("create/fresh/" + e).c_str(), BM_CreateFresh, e)->Unit(benchmark::kNanosecond);
  }
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("create/cached/" + e).c_str(), BM_CreateCached, e)->Unit(benchmark::kNanosecond);
  }
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("calculate_from/" + e).c_str(), BM_CalculateFrom, e)
        ->Unit(benchmark::kNanosecond);
  }
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("literal_loop/" + e).c_str(), BM_LiteralLoop, e)->Unit(benchmark::kNanosecond);
  }
  benchmark::RegisterBenchmark("tick/one_due_job", BM_TickOneDueJob)->Unit(benchmark::kNanosecond);
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("describe/" + e).c_str(), BM_Describe, e)->Unit(benchmark::kNanosecond);
  }
  for (const std::vector<std::string>* texts : {&kExpressions, &kRejected}) {
    for (const std::string& e : *texts) {
      benchmark::RegisterBenchmark(("diagnose/" + e).c_str(), BM_Diagnose, e)->Unit(benchmark::kNanosecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summarise();
  benchmark::Shutdown();
  return 0;
}
