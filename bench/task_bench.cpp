// Cost of running tasks: 100 started tasks due every second, left to run for
// 10 s on the offscreen platform. Reports the process CPU time per second of
// wall time and the resident memory each task adds. A plain report, not a
// test: the figures depend on the machine; it exits 2 only when a task does
// not start.
//
//   task_bench [--smoke] [expression]   default: "* * * * * ?"
//
// --smoke runs for 2 s: the test suite's brief run.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ScheduledTask.h"
#include "TaskList.h"
#include "cronkit/clocks.h"

namespace {

constexpr int kTasks = 100;
constexpr int kSeconds = 10;
constexpr int kSmokeSeconds = 2;
constexpr double kCpuShareTarget = 0.01;  // of one core, for all tasks together
constexpr double kKiBPerTaskTarget = 200.0;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int first_arg = smoke ? 2 : 1;
  const int seconds = smoke ? kSmokeSeconds : kSeconds;
  const QString expression =
      argc > first_arg ? QString::fromLocal8Bit(argv[first_arg]) : QStringLiteral("* * * * * ?");

  // One task outside the measurement pays the one-time costs: form classes,
  // styles, the allocator's first thread arenas.
  {
    TaskList warm_up_list(nullptr, cronkit::Clocks::system());
    ScheduledTask warm_up(warm_up_list, warm_up_list.New(0));
    warm_up.EnsureForm();
    warm_up.Start();
    warm_up.Stop();
  }
  QCoreApplication::processEvents();

  const long resident_before = bench::ResidentKiB();
  // One list for all, as the panel has; the forms go before it.
  auto list = std::make_unique<TaskList>(nullptr, cronkit::Clocks::system());
  std::vector<std::unique_ptr<ScheduledTask>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    auto task = std::make_unique<ScheduledTask>(*list, list->New(list->Model().Count()));
    // The expression is typed into the form, which a first show would make.
    task->EnsureForm();
    task->findChild<QWidget*>("cron_line")->setProperty("text", expression);
    task->Start();
    tasks.push_back(std::move(task));
  }
  QCoreApplication::processEvents();
  const long resident_after = bench::ResidentKiB();

  int running = 0;
  for (const auto& task : tasks) running += task->IsRunning() ? 1 : 0;
  // Idle tasks would make any figure look good: measure running ones only.
  if (running != kTasks) {
    std::fprintf(stderr, "task_bench: only %d of %d tasks started; is \"%s\" a valid expression?\n", running,
                 kTasks, expression.toUtf8().constData());
    return 2;
  }

  const double cpu_start = bench::CpuSeconds();
  const auto wall_start = std::chrono::steady_clock::now();
  QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
  app.exec();
  const double cpu = bench::CpuSeconds() - cpu_start;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  tasks.clear();

  const double share = cpu / wall;
  const double kib_per_task = static_cast<double>(resident_after - resident_before) / kTasks;
  std::printf("task_bench: %d of %d tasks running, expression \"%s\", %.1f s\n", running, kTasks,
              expression.toUtf8().constData(), wall);
  std::printf("  CPU: %.2f ms per second = %.3f %% of one core (target < %.1f %%): %s\n", cpu * 1000.0 / wall,
              share * 100.0, kCpuShareTarget * 100.0, share < kCpuShareTarget ? "met" : "MISSED");
  std::printf("  memory: %.1f KiB resident per task (target < %.0f KiB): %s\n", kib_per_task, kKiBPerTaskTarget,
              kib_per_task < kKiBPerTaskTarget ? "met" : "MISSED");
  return 0;
}
