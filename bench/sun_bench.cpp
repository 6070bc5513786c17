// Costs of the sun tasks. The next run of a sun task, searched from 2,000
// instants over 2026 at Berlin (sunset, 30 minutes before sunset on weekdays,
// dawn) with the sun's positions cached as a running panel has them: the
// search a plan makes after each run and at its start. Then the start-up
// restore of N running sun tasks beside N running cron tasks, each in a shown
// main view on the offscreen platform, until the restore is settled.
//
//   sun_bench [--smoke] [task count]   default: 1000
//
// Targets: a next run in at most 5 µs; the sun restore no more than 20 %
// slower than the cron one. Exits 1 when a target is missed, 2 on a broken
// result (no run found, a task not restored or not running). --smoke (100
// tasks, fewer searches) is the test suite's brief run and fails only on a
// broken result.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "Places.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "SunEvents.h"
#include "SunText.h"
#include "ViewTestAccess.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"

namespace {

constexpr double kMicrosPerRunTarget = 5.0;
constexpr double kRestoreRatioTarget = 1.2;

// Berlin's winter offset, fixed: the search is timed, not the C library.
class FixedZone : public cronkit::ICronClock {
 public:
  cronkit::LocalTime now() const override { return {}; }
  std::chrono::seconds utc_offset(cronkit::SysTime) const override { return std::chrono::seconds{3600}; }
};

double MicrosPerNextRun(int searches) {
  const FixedZone zone;
  const sun::Place berlin{52.52, 13.40};
  const cronkit::SysTime first{std::chrono::seconds{1767225600}};  // 2026-01-01T00:00:00Z
  const cronkit::Duration step = std::chrono::hours{24 * 365} / searches;
  const char* texts[] = {"@sunset", "@sunset-30m MON-FRI", "@dawn"};
  std::vector<sun::SunSpec> specs;
  for (const char* text : texts) specs.push_back(*sun::ReadSunText(text).spec);
  // Warm: the positions of the year in the cache, as a running panel has them.
  for (int i = 0; i < searches; ++i)
    for (const sun::SunSpec& spec : specs) (void)sun::NextRun(spec, berlin, zone, first + i * step);
  long long found = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < searches; ++i)
    for (const sun::SunSpec& spec : specs) found += sun::NextRun(spec, berlin, zone, first + i * step).has_value();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (found != static_cast<long long>(searches) * static_cast<long long>(specs.size())) {
    std::fprintf(stderr, "sun_bench: %lld of %zu searches found a run\n", found, searches * specs.size());
    std::exit(2);
  }
  return 1e6 * seconds / static_cast<double>(searches * static_cast<int>(specs.size()));
}

bool WriteFiles(const QString& config, int count, const char* text) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"action", 1}, {"cron_line", text}, {"name", "Task " + std::to_string(i)}, {"next_run", 0},
                    {"run", true}});
  if (!QDir().mkpath(config + "/plugins/settings")) return false;
  QFile tasks(config + "/plugins/settings/SchedulerSettings.json");
  const std::string bytes = list.dump(4);
  QFile place(config + "/plugins/settings/SchedulerPlace.json");
  const QByteArray berlin = R"({"latitude": 52.52, "longitude": 13.4, "name": "Berlin"})";
  return tasks.open(QIODevice::WriteOnly) &&
         tasks.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
         place.open(QIODevice::WriteOnly) && place.write(berlin) == berlin.size();
}

// Seconds from the restore's start until it is done and the event loop idle.
double Restore(int count, const char* text) {
  QTemporaryDir config;
  if (!config.isValid() || !WriteFiles(config.path(), count, text)) {
    std::fprintf(stderr, "sun_bench: cannot write the settings files\n");
    std::exit(2);
  }
  fake::FakeResourceManager host(config.path().toStdString());
  host.AddController("Desk strip");
  auto view = std::make_unique<SchedulerMainView>(&host);
  view->resize(1000, 500);
  view->show();
  QTimer* restore = SchedulerMainViewTestAccess::RestoreTimer(*view);
  QElapsedTimer elapsed;
  bool done = false;
  QObject::connect(restore, &QTimer::timeout, [&] { done = true; });
  elapsed.start();
  while (!done && elapsed.elapsed() < 600'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  auto* tabs = view->findChild<QTabWidget*>("tabs");
  int running = 0;
  for (int tab = 1; tab < tabs->count(); ++tab)
    if (auto* task = qobject_cast<ScheduledTask*>(tabs->widget(tab)); task && task->IsRunning()) ++running;
  if (!done || running != count) {
    std::fprintf(stderr, "sun_bench: %d of %d '%s' tasks restored running\n", running, count, text);
    std::exit(2);
  }
  view.reset();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SchedulerMainViewTestAccess::Swap({0, 3'600'000});
  bool smoke = false;
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else
      count = std::atoi(argv[i]);
  }
  if (count <= 0) count = smoke ? 100 : 1000;

  const double per_run = MicrosPerNextRun(smoke ? 200 : 2000);
  std::printf("sun_bench: next sun run in %.2f us (target %.0f us)\n", per_run, kMicrosPerRunTarget);
  std::fflush(stdout);
  // Alternately, so that a busy moment of the machine falls on both.
  double cron = 0;
  double sun = 0;
  const int rounds = smoke ? 1 : 3;
  for (int round = 0; round < rounds; ++round) {
    cron += Restore(count, "0 0 0 29 2 ?");
    sun += Restore(count, "@sunset");
  }
  cron /= rounds;
  sun /= rounds;
  std::printf("sun_bench: restore of %d running tasks: cron %.3f s, sun %.3f s, sun/cron %.2f (target %.2f)\n", count,
              cron, sun, sun / cron, kRestoreRatioTarget);
  const bool met = per_run <= kMicrosPerRunTarget && sun / cron <= kRestoreRatioTarget;
  std::printf("sun_bench: targets %s\n", met ? "met" : "missed");
  sun::PlaceBook::Shared().SetUserPlace(std::nullopt);
  return met || smoke ? 0 : 1;
}
