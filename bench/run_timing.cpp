// How close to their second the runs of every-second tasks land: N started
// tasks with "* * * * * ?" for a while on the offscreen platform, each on a
// host of its own whose one device notes when "Lights Off" reaches it (on the
// user-interface thread, where a run acts). Reports the lateness of the runs
// after each task's first (time past the start of their second), the seconds
// a task skipped or ran twice in, and the process CPU time per second.
//
//   run_timing [--smoke] [seconds] [task counts...]   default: 60 s, for 1 and 100 tasks
//
// Exits 1 when a target is missed, 2 when a task does not start or never
// runs. --smoke (3 s unless given) is the test suite's brief run: a missed
// target is reported, not failed, since the machine may be busy.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ScheduledTask.h"
#include "TaskList.h"
#include "cronkit/clocks.h"

namespace {

constexpr double kP99TargetMs = 20.0;
constexpr double kMaxTargetMs = 100.0;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

enum class Outcome { kMet, kMissed, kBroken };

Outcome Measure(QApplication& app, int task_count, int seconds) {
  // Each task on a host of its own, which notes the times of its runs.
  std::vector<std::vector<std::int64_t>> runs_of(task_count);  // µs since the epoch, UTC
  std::vector<std::unique_ptr<bench::OneDeviceHost>> hosts;
  // Each on a task list of its own, on its host; the forms go before them.
  std::vector<std::unique_ptr<TaskList>> lists;
  std::vector<std::unique_ptr<ScheduledTask>> tasks;
  for (int i = 0; i < task_count; ++i) {
    hosts.push_back(std::make_unique<bench::OneDeviceHost>(
        [&runs = runs_of[i]] { runs.push_back(cronkit::Clocks::system().system_now().time_since_epoch().count()); }));
    lists.push_back(std::make_unique<TaskList>(hosts.back().get(), cronkit::Clocks::system()));
    auto task = std::make_unique<ScheduledTask>(*lists.back(), lists.back()->New(0));
    // Set up through the form, which a first show would make.
    task->EnsureForm();
    task->findChild<QComboBox*>("action")->setCurrentIndex(1);  // Lights Off
    task->findChild<QLineEdit*>("cron_line")->setText("* * * * * ?");
    tasks.push_back(std::move(task));
  }
  const double cpu_start = bench::CpuSeconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto& task : tasks) task->Start();
  for (auto& task : tasks) {
    if (!task->IsRunning()) {
      std::fprintf(stderr, "run_timing: a task did not start\n");
      return Outcome::kBroken;
    }
  }
  QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
  app.exec();
  const double cpu = bench::CpuSeconds() - cpu_start;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  tasks.clear();
  lists.clear();

  std::vector<double> lateness_ms;
  long skipped = 0;
  long doubled = 0;
  long runs = 0;
  int never_ran = 0;
  for (const std::vector<std::int64_t>& at : runs_of) {
    runs += static_cast<long>(at.size());
    if (at.empty()) ++never_ran;
    for (std::size_t i = 1; i < at.size(); ++i) {
      const std::int64_t second = at[i] / 1'000'000;
      const std::int64_t previous = at[i - 1] / 1'000'000;
      if (second == previous) ++doubled;
      if (second > previous + 1) skipped += static_cast<long>(second - previous - 1);
      lateness_ms.push_back(static_cast<double>(at[i] % 1'000'000) / 1000.0);
    }
  }
  const double p50 = Percentile(lateness_ms, 0.50);
  const double p99 = Percentile(lateness_ms, 0.99);
  const double max = lateness_ms.empty() ? 0.0 : *std::max_element(lateness_ms.begin(), lateness_ms.end());
  std::printf("run_timing: %d task(s), %d s: %ld runs; lateness after the first run p50 %.2f ms, p99 %.2f ms, "
              "max %.2f ms; %ld second(s) skipped, %ld run twice; CPU %.3f %% of a core\n",
              task_count, seconds, runs, p50, p99, max, skipped, doubled, 100.0 * cpu / wall);
  std::fflush(stdout);
  // Each task had a second begin after its start at least once.
  if (never_ran > 0) {
    std::fprintf(stderr, "run_timing: %d of %d task(s) never ran\n", never_ran, task_count);
    return Outcome::kBroken;
  }
  return p99 <= kP99TargetMs && max <= kMaxTargetMs && skipped == 0 && doubled == 0 ? Outcome::kMet
                                                                                   : Outcome::kMissed;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<const char*> args(argv + 1, argv + argc);
  const bool smoke = !args.empty() && std::strcmp(args.front(), "--smoke") == 0;
  if (smoke) args.erase(args.begin());
  int seconds = smoke ? 3 : 60;
  std::vector<int> counts{1, 100};
  if (!args.empty()) seconds = std::atoi(args.front());
  if (args.size() > 1) {
    counts.clear();
    for (std::size_t i = 1; i < args.size(); ++i) counts.push_back(std::atoi(args[i]));
  }
  if (seconds < 2) {
    std::fprintf(stderr, "usage: run_timing [--smoke] [seconds >= 2] [task counts...]\n");
    return 2;
  }
  bool met = true;
  for (int count : counts) {
    const Outcome outcome = Measure(app, count, seconds);
    if (outcome == Outcome::kBroken) return 2;
    met = met && outcome == Outcome::kMet;
  }
  std::printf("run_timing: targets (p99 <= %.0f ms, max <= %.0f ms, nothing skipped or doubled) %s\n",
              kP99TargetMs, kMaxTargetMs, met ? "met" : "missed");
  return met || smoke ? 0 : 1;
}
