// What the real instant of a run costs: the worker asks for it on every pass
// (the countdown and the published next run), the editor for five runs, and
// the offset read goes through the once-a-minute zone refresh. In
// Europe/Berlin's rules, from a winter day, so that a run months away crosses
// the spring change. Exits 2 when a benchmark finds no run or none ran;
// --benchmark_min_time=0.01 is the test suite's brief run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ErrorNotingReporter.h"
#include "cronkit/civil.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/real_time.h"

namespace {

const std::vector<std::string> kExpressions = {"* * * * * ?", "0 0 23 * * ?", "0 30 2 * * ?", "0 0 0 29 2 ?"};

// The present of every search; the zone is the process's, as a task reads it.
cronkit::SysTime g_now{};

void BM_NextRealRun(benchmark::State& state, const std::string& text) {
  const cronkit::CronSchedule schedule(cronkit::CronData::create(text));
  const cronkit::LocalClock zone(cronkit::Clocks::system());
  const cronkit::LocalTime wall = cronkit::to_local(g_now, zone.utc_offset(g_now));
  const auto [found, planned] = schedule.calculate_from(wall);
  if (!found) state.SkipWithError("no run");
  for (auto _ : state) benchmark::DoNotOptimize(cronkit::next_real_run(schedule, planned, g_now, zone));
}

void BM_FiveUpcoming(benchmark::State& state, const std::string& text) {
  const cronkit::CronSchedule schedule(cronkit::CronData::create(text));
  const cronkit::LocalClock zone(cronkit::Clocks::system());
  for (auto _ : state) benchmark::DoNotOptimize(cronkit::upcoming_real_runs(schedule, g_now, zone, 5));
}

void BM_UtcOffset(benchmark::State& state) {
  const cronkit::LocalClock zone(cronkit::Clocks::system());
  for (auto _ : state) benchmark::DoNotOptimize(zone.utc_offset(g_now));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  cronkit::LocalTime noon{};
  cronkit::civil::join(cronkit::civil::days_from_date(2026, 1, 10), 12 * cronkit::kMicrosPerHour, noon);
  g_now = cronkit::to_sys(noon, std::chrono::seconds{0});  // 12:00 UTC
  for (const std::string& e : kExpressions) {
    benchmark::RegisterBenchmark(("next_real_run/" + e).c_str(), BM_NextRealRun, e)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("five_upcoming/" + e).c_str(), BM_FiveUpcoming, e)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("utc_offset", BM_UtcOffset)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::ErrorNotingReporter reporter;
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A filter that matches nothing measures nothing.
  return ran > 0 && !reporter.AnyError() ? 0 : 2;
}
