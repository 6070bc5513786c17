// Costs of the cron engine: parsing a text the first time (with 10, 1,000 and
// 100,000 texts cached) and from the cache, the next-run search beside the
// literal loop it must equal, one tick with a due job, and the explanation an
// editor would show on every keystroke (describe, and diagnose of valid and
// of rejected texts). After the runs a summary gives, per expression, the
// cost of a first create at each cache size, of a cached create and of the
// search, with geometric means and the search's speed-up over the literal
// loop, the geometric means of the explanations, and the cost of refusing a
// text past the longest expression, which must not grow with the text. Exits
// 2 when a
// benchmark's check on its result fails or none ran; --benchmark_min_time=0.01
// is the test suite's brief run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cron_data_internal.h"
#include "cronkit/civil.h"
#include "cronkit/cronkit.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "ErrorNotingReporter.h"
#include "ManualClock.h"
#include "reference/literal_search.h"

namespace {

using cronkit::CronData;
using cronkit::CronDataInternals;
using cronkit::CronSchedule;
using cronkit::LocalTime;

// Texts a desktop session might have cached: a few tasks, a heavy user, and
// far more than anyone would type.
constexpr std::array<long, 3> kCacheSizes = {10, 1'000, 100'000};

const std::vector<std::string> kExpressions = {
    "0 0 12 * * MON-FRI", "* * * * * ?",   "0 30 8 * * ?",   "0 0 */12 ? * *",           "0 0 12 1/2 * ?",
    "0 0 22 * * ?",       "0 * * * * ?",   "0 0 0 29 2 ?",   "0 0 0 31 * ?",             "59 59 23 * * ?",
    "0 15,45 9-17 * * MON-FRI",            "*/5 * * * * ?",  "0 0 0 1 1 ?"};

// Rejected texts, one per kind of diagnosis: field count, value, name, the
// day rule, the date rule, and a rejection in the last field; then the ones
// that offer a mended text (the last two mend twice) and a glued name.
const std::vector<std::string> kRejected = {"0 23 * * *",      "0 0 24 * * ?",    "0 0 12 * JANUARY ?",
                                            "0 0 12 15 * MON", "0 0 0 31 4,6 ?", "0 0 12 ? * MON-SUNDAY",
                                            "0 0 12 * * *",    "0 */-5 * * * ?",  "0 0 12\u00A0* * ?",
                                            "0 0 12 * JAN1 ?", "* * * * *",       "0 0 12 ? * \uFF17",
                                            "0 0 8-20/2 * * ?", "0 0 12 ? * M\u041EN", "0 0 12 ? * MON\u00ADFRI"};

// Described besides kExpressions: the windows, lists and wrap-arounds of the
// clock-time wording.
const std::vector<std::string> kDescribedToo = {"0 */5 0-4,6-8 * * ?", "0 * 22-2 * * ?", "0 0 */4,6 * * ?",
                                                "0 0 0 30 * ?", "30-20 * * * * ?", "0 */7 * * * ?"};

std::vector<std::string> described() {
  std::vector<std::string> out = kExpressions;
  out.insert(out.end(), kDescribedToo.begin(), kDescribedToo.end());
  return out;
}

// Sixteen instants spread over 2024 to 2026 at uneven times of day.
std::vector<LocalTime> instants() {
  std::vector<LocalTime> out;
  const std::int64_t first = cronkit::civil::days_from_date(2024, 1, 1);
  for (int i = 0; i < 16; ++i) {
    LocalTime t{};
    const std::int64_t day = first + i * 68 + (i * 7) % 5;               // about every 68 days
    const std::int64_t tod = (i * 4'567'891'234LL + 123'457) % cronkit::kMicrosPerDay;
    cronkit::civil::join(day, tod, t);
    out.push_back(t);
  }
  return out;
}

// A text of its own for each n below 86,400 * 28, with no leading whitespace.
std::string filler_text(long n) {
  return std::to_string(n % 60) + " " + std::to_string(n / 60 % 60) + " " + std::to_string(n / 3600 % 24) + " " +
         std::to_string(n / 86400 % 28 + 1) + " " + std::to_string(n % 12 + 1) + "," +
         std::to_string(n / 12 % 12 + 1) + " ?";
}

// A text that parses like `expression`, told apart by a run of 24 spaces and
// tabs in front of it that spells `n` in binary.
std::string fresh_text(const std::string& expression, long n) {
  std::string text(24, ' ');
  for (int bit = 0; bit < 24; ++bit) {
    if ((n >> bit) & 1) text[static_cast<std::size_t>(bit)] = '\t';
  }
  return text + expression;
}

// First creates of texts like `expression` with `range(0)` texts cached.
// Each round starts from an empty cache, puts that many other texts in
// untimed, then times as many first creates; so the cache grows from N to 2N
// and the one growth of the table inside that span is part of the time. The
// time reported is the round's; the summary divides it by N.
void BM_CreateNew(benchmark::State& state, const std::string& expression) {
  const auto cached = static_cast<long>(state.range(0));
  std::vector<std::string> others;
  std::vector<std::string> texts;
  for (long n = 0; n < cached; ++n) {
    others.push_back(filler_text(n));
    texts.push_back(fresh_text(expression, n));
  }
  for (auto _ : state) {
    CronDataInternals::clear_cache();
    for (const std::string& t : others) benchmark::DoNotOptimize(CronData::create(t));
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& t : texts) {
      CronData d = CronData::create(t);
      benchmark::DoNotOptimize(d);
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  // Every create must have been a first one, and the prefix must leave the
  // meaning alone, or this would time something else.
  if (CronDataInternals::cache_size() != static_cast<std::size_t>(2 * cached)) {
    state.SkipWithError("a text was cached already");
  } else if (!(CronData::create(texts.front()) == CronData::create(expression) &&
               CronData::create(expression).is_valid())) {
    state.SkipWithError("a prefixed text parses differently");
  }
  state.counters["creates"] = static_cast<double>(cached);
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
  const std::vector<LocalTime> from = instants();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = schedule.calculate_from(from[i++ & 15]);
    benchmark::DoNotOptimize(r);
  }
}

void BM_LiteralLoop(benchmark::State& state, const std::string& text) {
  const CronData data = CronData::create(text);
  const std::vector<LocalTime> from = instants();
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

// Texts past the longest expression, refused by their length alone: the
// same cost for one byte too many as for 50 MB.
const std::vector<std::size_t> kPastTheLongest = {cronkit::kLongestExpression + 1, 50'000'000};

const std::string& past_text(std::size_t size) {
  static std::map<std::size_t, std::string> texts;
  auto [at, added] = texts.try_emplace(size);
  if (added) at->second.assign(size, '1');
  return at->second;
}

void BM_CreatePastTheLongest(benchmark::State& state, std::size_t size) {
  const std::string& text = past_text(size);
  for (auto _ : state) benchmark::DoNotOptimize(CronData::create(text));
  if (CronData::create(text).is_valid() || CronDataInternals::cache_contains(text))
    state.SkipWithError("a text past the longest expression was read");
}

void BM_DiagnosePastTheLongest(benchmark::State& state, std::size_t size) {
  const std::string& text = past_text(size);
  for (auto _ : state) {
    std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text);
    benchmark::DoNotOptimize(d);
  }
  const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text);
  if (!d || d->suggestion) state.SkipWithError("a text past the longest expression was mended");
}

using cronkit_test::ManualClock;

void BM_TickOneDueJob(benchmark::State& state) {
  cronkit::Cron<ManualClock, cronkit::NullLock> cron;
  LocalTime t = instants()[3];
  cron.clock().set(t);
  long runs = 0;
  cron.add_schedule("job", "* * * * * ?", [&runs](const cronkit::TaskInformation&) { ++runs; });
  for (auto _ : state) {
    benchmark::DoNotOptimize(cron.tick(t));
    t += std::chrono::seconds{1};
  }
  if (runs != static_cast<long>(state.iterations())) state.SkipWithError("a tick ran no job");
}

// Prints the usual table and keeps each benchmark's CPU time per iteration
// (ns); with --benchmark_repetitions, the least of the repetitions, since a
// shared machine only ever adds time.
class SummaryReporter : public bench::ErrorNotingReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ErrorNotingReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      // A manually timed run reports its own time as real time.
      const std::string name = r.benchmark_name();
      const bool manual = name.size() >= 12 && name.compare(name.size() - 12, 12, "/manual_time") == 0;
      const double ns = manual ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      const auto [it, added] = ns_.try_emplace(name, ns);
      if (!added) it->second = std::min(it->second, ns);
    }
  }
  void summarise_past_the_longest() const {
    for (const char* what : {"create", "diagnosis"}) {
      for (const std::size_t size : kPastTheLongest) {
        const auto it = ns_.find(std::string(what) + "/past_the_longest/" + std::to_string(size));
        if (it != ns_.end())
          std::printf("%s of a %zu-byte text: %.1f ns (target < 1000, whatever the length)\n", what, size, it->second);
      }
    }
  }

  void summarise() const {
    summarise_create();
    summarise_explain();
    summarise_past_the_longest();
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
  // Nanoseconds per first create at one cache size, or 0 when it did not run.
  double first_create(const std::string& expression, long cached) const {
    const auto it = ns_.find("create/new/" + expression + "/" + std::to_string(cached) + "/manual_time");
    return it == ns_.end() ? 0.0 : it->second / static_cast<double>(cached);
  }

  void summarise_create() const {
    double log_sum[kCacheSizes.size() + 1] = {};
    int n[kCacheSizes.size() + 1] = {};
    std::printf("\n%-28s %28s %12s\n", "", "first create ns, cache of", "");
    std::printf("%-28s", "expression");
    for (long size : kCacheSizes) std::printf(" %9ld", size);
    std::printf(" %12s\n", "cached ns");
    for (const std::string& e : kExpressions) {
      double ns[kCacheSizes.size() + 1] = {};
      bool any = false;
      for (std::size_t i = 0; i < kCacheSizes.size(); ++i) ns[i] = first_create(e, kCacheSizes[i]);
      if (const auto it = ns_.find("create/cached/" + e); it != ns_.end()) ns[kCacheSizes.size()] = it->second;
      for (std::size_t i = 0; i <= kCacheSizes.size(); ++i) {
        if (ns[i] <= 0) continue;
        log_sum[i] += std::log(ns[i]);
        ++n[i];
        any = true;
      }
      if (!any) continue;
      std::printf("%-28s", e.c_str());
      for (std::size_t i = 0; i < kCacheSizes.size(); ++i) std::printf(" %9.1f", ns[i]);
      std::printf(" %12.1f\n", ns[kCacheSizes.size()]);
    }
    for (std::size_t i = 0; i < kCacheSizes.size(); ++i) {
      if (n[i] == 0) continue;
      std::printf("geometric mean %.1f ns per first create with %ld texts cached (target < 1000)\n",
                  std::exp(log_sum[i] / n[i]), kCacheSizes[i]);
    }
    if (n[kCacheSizes.size()] > 0) {
      std::printf("geometric mean %.1f ns per create of a cached text\n",
                  std::exp(log_sum[kCacheSizes.size()] / n[kCacheSizes.size()]));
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
    const std::vector<std::string> all_described = described();
    const struct {
      const char* what;
      const char* prefix;
      const std::vector<std::string>& texts;
    } lines[] = {{"describe", "describe/", all_described},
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
  for (const std::string& e : kExpressions) {
    auto* b = benchmark::RegisterBenchmark(("create/new/" + e).c_str(), BM_CreateNew, e);
    for (long size : kCacheSizes) b->Arg(size);
    b->UseManualTime()->Unit(benchmark::kNanosecond);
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
  for (const std::string& e : described()) {
    benchmark::RegisterBenchmark(("describe/" + e).c_str(), BM_Describe, e)->Unit(benchmark::kNanosecond);
  }
  for (const std::vector<std::string>* texts : {&kExpressions, &kRejected}) {
    for (const std::string& e : *texts) {
      benchmark::RegisterBenchmark(("diagnose/" + e).c_str(), BM_Diagnose, e)->Unit(benchmark::kNanosecond);
    }
  }

  for (const std::size_t size : kPastTheLongest) {
    const std::string name = "/past_the_longest/" + std::to_string(size);
    benchmark::RegisterBenchmark(("create" + name).c_str(), BM_CreatePastTheLongest, size)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("diagnosis" + name).c_str(), BM_DiagnosePastTheLongest, size)
        ->Unit(benchmark::kNanosecond);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summarise();
  benchmark::Shutdown();
  // A filter that matches nothing measures nothing.
  return ran > 0 && !reporter.AnyError() ? 0 : 2;
}
