// Cost of the start-up restore: a settings file of N tasks read by a shown
// main view on the offscreen platform, until its tabs are built, then until
// the window has been laid out and painted. Reports the time per task, which
// must stay flat as N grows.
//
//   restore_bench [--running] [task counts...]   default: 100 1000 10000
//
// --running restores every task marked to run (each starts its worker; the
// expression runs on 29 February only, so none runs meanwhile).
// A plain report, not a test: the figures depend on the machine.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "SchedulerMainView.h"
#include "TimeUtils.h"
#include "ViewTestAccess.h"

namespace {

constexpr double kSecondsFor1000Target = 1.0;
constexpr double kSecondsFor10000Target = 15.0;

bool WriteTasks(const QString& config, int count, bool running) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"action", i % 3},
                    {"cron_line", running ? "0 0 0 29 2 ?" : "0 30 8 * * MON-FRI"},
                    {"name", "Task " + std::to_string(i)},
                    {"next_run", 0},
                    {"run", running},
                    {"sub_action", "Evening"}});
  }
  if (!QDir().mkpath(config + "/plugins/settings")) return false;
  QFile file(config + "/plugins/settings/SchedulerSettings.json");
  const std::string text = list.dump(4);
  return file.open(QIODevice::WriteOnly) &&
         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// Seconds until the tabs are built, and until the window is painted.
std::pair<double, double> Restore(int count, bool running) {
  QTemporaryDir config;
  if (!config.isValid() || !WriteTasks(config.path(), count, running)) {
    std::fprintf(stderr, "restore_bench: cannot write the settings file\n");
    std::exit(2);
  }
  fake::FakeResourceManager host(config.path().toStdString());
  host.AddController("Desk strip");
  host.SetProfiles({"Daylight", "Evening", "Night"});

  auto view = std::make_unique<SchedulerMainView>(&host);
  view->resize(1000, 500);
  view->show();
  QTimer* restore = SchedulerMainViewTestAccess::RestoreTimer(*view);
  double built = 0;
  QElapsedTimer elapsed;
  // Connected after the view's own handler, so it sees the restore done.
  QObject::connect(restore, &QTimer::timeout, [&] { built = static_cast<double>(elapsed.nsecsElapsed()) / 1e9; });
  elapsed.start();
  while (built == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The deferred layout and the first paint of all those tabs.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const double painted = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  const int tabs = view->findChild<QTabWidget*>("tabs")->count() - 1;
  if (tabs != count) {
    std::fprintf(stderr, "restore_bench: %d of %d tasks restored\n", tabs, count);
    std::exit(2);
  }
  view.reset();
  return {built, painted};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // No 2 s wait before the restore, and a save window longer than any run.
  SchedulerMainViewTestAccess::Swap({0, 3'600'000, &TimeUtils::system_now_micros});

  bool running = false;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--running") == 0)
      running = true;
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {100, 1000, 10000};

  bool met = true;
  for (int count : counts) {
    const auto [built, painted] = Restore(count, running);
    std::printf("restore_bench: %d %s task(s): tabs built in %.3f s, painted in %.3f s, %.1f us per task\n", count,
                running ? "running" : "stopped", built, painted, 1e6 * painted / count);
    std::fflush(stdout);
    if (count == 1000 && painted > kSecondsFor1000Target) met = false;
    if (count == 10000 && painted > kSecondsFor10000Target) met = false;
  }
  std::printf("restore_bench: targets (1,000 in %.0f s, 10,000 in %.0f s) %s\n", kSecondsFor1000Target,
              kSecondsFor10000Target, met ? "met" : "missed");
  return met ? 0 : 1;
}
