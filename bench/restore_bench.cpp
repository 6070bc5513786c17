// Cost of the start-up restore: a settings file of N tasks read by the main
// view in a host like the real one (the host's main window, with the effects
// plugin's actions in its menu and the view as its page, over the host's own
// resource manager and devices) on the offscreen platform, until its tabs are
// built, until the user sees them (the tab bar and the current task painted),
// and until the layout left to the event loop is done (the window answers
// nothing till then). Reports the time per task, which must stay flat as N
// grows, and the resident memory the restored tasks take, per task. A third
// of the tasks trigger one of the host's effects, a third load a profile and
// a third switch the lights off.
//
//   restore_bench [--smoke] [--running] [--focus] [--no-effects] [task counts...]   default: 100 1000 10000
//
// --running restores every task marked to run (each starts its worker; the
// expression runs on 29 February only, so none runs meanwhile). --focus puts
// the keyboard focus on the "Schedule" button first, as a click there does:
// the tab widget then stays shown during the restore. --no-effects makes the
// effects tasks switch the lights off instead.
// Exits 1 when a target is missed, 2 when the restore is not done or not
// painted. --smoke (100 and 1,000 unless given) is the test suite's brief
// run: a missed target is reported, not failed, since the machine may be busy.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchSupport.h"
#include "HostResourceManager.h"
#include "HostWindow.h"
#include "SchedulerMainView.h"
#include "ViewTestAccess.h"

namespace {

constexpr double kSecondsFor1000Target = 0.4;
constexpr double kSecondsFor10000Target = 2.0;  // the host's, offscreen
constexpr double kKiBPerTaskTarget = 40.0;

bool WriteTasks(const QString& config, int count, bool running, bool effects) {
  // Which the host has: its default profiles and its effects.
  const char* const sub_actions[] = {"Evening", "", "Breathing pulse"};
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const int action = (i % 3 == 2 && !effects) ? 1 : i % 3;
    list.push_back({{"action", action},
                    {"cron_line", running ? "0 0 0 29 2 ?" : "0 30 8 * * MON-FRI"},
                    {"name", "Task " + std::to_string(i)},
                    {"next_run", 0},
                    {"run", running},
                    {"sub_action", sub_actions[action]}});
  }
  if (!QDir().mkpath(config + "/plugins/settings")) return false;
  QFile file(config + "/plugins/settings/SchedulerSettings.json");
  const std::string text = list.dump(4);
  return file.open(QIODevice::WriteOnly) &&
         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

struct Figures {
  double built = 0;    // seconds until the tabs are built
  double painted = 0;  // until the tab bar and the current task are first painted
  double settled = 0;  // until the layout deferred to the event loop is done and painted
  double kib_per_task = 0;
};

// Ends `loop` once the tab bar and the current page have been painted with
// the restored tabs in place.
class PaintWatch : public QObject {
 public:
  PaintWatch(QTabWidget* tabs, QEventLoop* loop) : tabs_(tabs), loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only the placeholder tab before the restore.
    if (event->type() == QEvent::Paint && tabs_->count() > 1) {
      if (watched == tabs_->tabBar()) bar_painted_ = true;
      if (watched == tabs_->currentWidget()) page_painted_ = true;
      if (Done()) loop_->quit();
    }
    return false;
  }
  bool Done() const { return bar_painted_ && page_painted_; }

 private:
  QTabWidget* tabs_;
  QEventLoop* loop_;
  bool bar_painted_ = false;
  bool page_painted_ = false;
};

Figures Restore(int count, bool running, bool focus, bool effects) {
  QTemporaryDir config;
  if (!config.isValid() || !WriteTasks(config.path(), count, running, effects)) {
    std::fprintf(stderr, "restore_bench: cannot write the settings file\n");
    std::exit(2);
  }
  // As lumora-host starts: its profiles, its window with the effects
  // actions, then the plugin's page in it.
  HostResourceManager host(config.path());
  host.Profiles().CreateDefaultsOnFirstStart();
  host.Profiles().Reload();
  auto window = std::make_unique<HostWindow>(&host);
  auto* view = new SchedulerMainView(&host);
  window->AddPage(view, QStringLiteral("Scheduler"), QImage());
  window->resize(1000, 700);
  window->show();
  auto* tabs = view->findChild<QTabWidget*>("tabs");
  QTimer* restore = SchedulerMainViewTestAccess::RestoreTimer(*view);
  if (focus) {
    // Not restored while the focus is on its way.
    restore->stop();
    window->activateWindow();
    QWidget* schedule = tabs->tabBar()->tabButton(0, QTabBar::RightSide);
    schedule->setFocus();
    for (int i = 0; i < 100 && QApplication::focusWidget() != schedule; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QApplication::focusWidget() != schedule) {
      std::fprintf(stderr, "restore_bench: the \"Schedule\" button did not take the focus\n");
      std::exit(2);
    }
    restore->start(0);
  }
  QEventLoop loop;
  PaintWatch watch(tabs, &loop);
  qApp->installEventFilter(&watch);
  Figures figures;
  QElapsedTimer elapsed;
  // Connected after the view's own handler, so it sees the restore done.
  QObject::connect(restore, &QTimer::timeout, [&] {
    figures.built = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  });
  // Memory freed by an earlier round goes back first, so that it does not
  // hide what this restore takes.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  const long resident_before = bench::ResidentKiB();
  elapsed.start();
  // A window never painted ends the wait too, and is reported below.
  QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
  loop.exec();
  figures.painted = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  // The user waits for these too: the window answers nothing meanwhile.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  figures.settled = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  figures.kib_per_task = static_cast<double>(bench::ResidentKiB() - resident_before) / count;
  qApp->removeEventFilter(&watch);
  if (!watch.Done()) {
    std::fprintf(stderr, "restore_bench: the restored window was not painted\n");
    std::exit(2);
  }
  const int tabs_restored = tabs->count() - 1;
  if (tabs_restored != count) {
    std::fprintf(stderr, "restore_bench: %d of %d tasks restored\n", tabs_restored, count);
    std::exit(2);
  }
  window.reset();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // No 2 s wait before the restore, and a save window longer than any run.
  SchedulerMainViewTestAccess::Swap({0, 3'600'000});

  bool smoke = false;
  bool running = false;
  bool focus = false;
  bool effects = true;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else if (std::strcmp(argv[i], "--running") == 0)
      running = true;
    else if (std::strcmp(argv[i], "--focus") == 0)
      focus = true;
    else if (std::strcmp(argv[i], "--no-effects") == 0)
      effects = false;
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = smoke ? std::vector<int>{100, 1000} : std::vector<int>{100, 1000, 10000};

  bool met = true;
  for (int count : counts) {
    const Figures figures = Restore(count, running, focus, effects);
    std::printf(
        "restore_bench: %d %s task(s)%s%s: tabs built in %.3f s, painted in %.3f s, settled in %.3f s; %.1f us and "
        "%.1f KiB resident per task\n",
        count, running ? "running" : "stopped", effects ? "" : ", no effects task",
        focus ? ", focus on \"Schedule\"" : "", figures.built, figures.painted, figures.settled,
        1e6 * figures.settled / count, figures.kib_per_task);
    std::fflush(stdout);
    if (count == 1000 && figures.settled > kSecondsFor1000Target) met = false;
    if (count == 10000 && figures.settled > kSecondsFor10000Target) met = false;
    if (!running && count >= 1000 && figures.kib_per_task > kKiBPerTaskTarget) met = false;
  }
  std::printf("restore_bench: targets (1,000 in %.1f s, 10,000 in %.0f s, %.0f KiB per stopped task) %s\n",
              kSecondsFor1000Target, kSecondsFor10000Target, kKiBPerTaskTarget, met ? "met" : "missed");
  return met || smoke ? 0 : 1;
}
