// Every-second tasks saved by the main view as the host runs them: N restored
// tasks with "* * * * * ?" doing "Lights Off" on one counting device, for a
// while, with the view's real save delay. Reports the runs against the runs
// expected, the process CPU time per second, and what the saves wrote: how
// often the file was written and how many bytes per minute.
//
//   view_runs_bench [--smoke] [tasks] [seconds]     default: 200 tasks for 60 s
//
// Exits 1 when the target is missed, 2 when no run is made at all. --smoke
// (3 s unless given) is the test suite's brief run: a missed target is
// reported, not failed, since the machine may be busy.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "SchedulerMainView.h"
#include "ViewTestAccess.h"
#include "cronkit/clocks.h"

constexpr double kRunShareTarget = 0.99;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<const char*> args(argv + 1, argv + argc);
  const bool smoke = !args.empty() && std::strcmp(args.front(), "--smoke") == 0;
  if (smoke) args.erase(args.begin());
  const int tasks = !args.empty() ? std::atoi(args[0]) : 200;
  const int seconds = args.size() > 1 ? std::atoi(args[1]) : smoke ? 3 : 60;
  if (tasks < 1 || seconds < 2) {
    std::fprintf(stderr, "usage: view_runs_bench [--smoke] [tasks >= 1] [seconds >= 2]\n");
    return 2;
  }

  QTemporaryDir config;
  const QString folder = config.path() + "/plugins/settings";
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < tasks; ++i)
    list.push_back({{"action", 1}, {"cron_line", "* * * * * ?"}, {"name", "Every second " + std::to_string(i)},
                    {"next_run", 0}, {"run", true}});
  const std::string text = list.dump(4);
  QFile file(folder + "/SchedulerSettings.json");
  if (!config.isValid() || !QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    std::fprintf(stderr, "view_runs_bench: cannot write the settings file\n");
    return 2;
  }
  file.close();

  long all_runs = 0;
  bench::OneDeviceHost host([&all_runs] { ++all_runs; }, config.path().toStdString());
  // The real save delay; only the 2 s wait before the restore is left out.
  auto seams = SchedulerMainViewTestAccess::Swap({0, 0});
  seams.restore_delay_ms = 0;
  SchedulerMainViewTestAccess::Swap(seams);
  auto view = std::make_unique<SchedulerMainView>(&host);
  // The waits before the measurement give up after a minute; the timer
  // wakes them to look.
  QTimer wake;
  wake.start(100);
  QElapsedTimer waited;
  waited.start();
  const auto wait_for = [&waited](const auto& done, const char* what) {
    while (!done()) {
      if (waited.elapsed() > 60'000) {
        std::fprintf(stderr, "view_runs_bench: %s\n", what);
        std::exit(2);
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  };
  bool restored = false;
  QObject::connect(SchedulerMainViewTestAccess::RestoreTimer(*view), &QTimer::timeout, [&] { restored = true; });
  wait_for([&] { return restored; }, "the tasks were not restored within a minute");

  // Once every task has had its first run, measured up to the middle of a
  // second: each second that begins in the window owes one run per task.
  wait_for([&] { return all_runs >= tasks; }, "the tasks did not all run within a minute");
  wake.stop();
  const long runs_before = all_runs;
  const std::uint64_t saves_before = SchedulerMainViewTestAccess::SavesWritten(*view);
  const double cpu_start = bench::CpuSeconds();
  const auto wall_start = std::chrono::steady_clock::now();
  const std::int64_t start_us = cronkit::Clocks::system().system_now().time_since_epoch().count();
  const std::int64_t end_us = (start_us / 1'000'000 + seconds) * 1'000'000 + 500'000;
  QTimer::singleShot(static_cast<int>((end_us - start_us) / 1000), Qt::PreciseTimer, &app, &QCoreApplication::quit);
  app.exec();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const std::int64_t seconds_begun = cronkit::Clocks::system().system_now().time_since_epoch().count() / 1'000'000 - start_us / 1'000'000;
  const double cpu = bench::CpuSeconds() - cpu_start;
  const long runs = all_runs - runs_before;
  const std::uint64_t saves = SchedulerMainViewTestAccess::SavesWritten(*view) - saves_before;
  const double file_bytes = static_cast<double>(QFileInfo(folder + "/SchedulerSettings.json").size());
  view.reset();

  const double expected = static_cast<double>(tasks) * static_cast<double>(seconds_begun);
  const double share = static_cast<double>(runs) / expected;
  std::printf("view_runs_bench: %d every-second task(s), %.1f s: %ld of %.0f expected runs (%.2f %%), "
              "%.1f runs/s; CPU %.2f %% of a core (%.4f %% per task); %llu saves, %.0f bytes each, "
              "%.2f MB written per minute\n",
              tasks, wall, runs, expected, 100.0 * share, static_cast<double>(runs) / wall, 100.0 * cpu / wall,
              100.0 * cpu / wall / tasks, static_cast<unsigned long long>(saves), file_bytes,
              static_cast<double>(saves) * file_bytes * 60.0 / wall / 1e6);
  std::printf("view_runs_bench: target (at least %.0f %% of the expected runs) %s\n", 100.0 * kRunShareTarget,
              share >= kRunShareTarget ? "met" : "missed");
  if (runs == 0) {
    std::fprintf(stderr, "view_runs_bench: no run in the %.1f s measured\n", wall);
    return 2;
  }
  return share >= kRunShareTarget || smoke ? 0 : 1;
}
