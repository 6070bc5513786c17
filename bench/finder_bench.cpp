// Cost of the finder over many tasks: a view with N restored tasks (every
// third running) on the offscreen platform. Times, each until the list is
// painted: a click on the corner button (the first one, which makes the
// finder, and later ones), and changes of the search text: to a third of the
// tasks, first (every meaning worked out, every text painted for the first
// time) and again, to a few, to none, and back to all. Later figures are the
// best of a few rounds.
//
//   finder_bench [--smoke] [task counts...]   default: 1000 10000
//
// Exits 1 when the target is missed, 2 when the finder does not open or does
// not narrow the list. --smoke (1,000 unless given) is the test suite's brief
// run: a missed target is reported, not failed, since the machine may be busy.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "SchedulerMainView.h"
#include "TaskFinder.h"
#include "ViewTestAccess.h"

namespace {

constexpr double kOpenTargetSeconds = 0.1;  // "at once"
constexpr int kRounds = 3;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "finder_bench: %s\n", what);
  std::exit(2);
}

void WriteTasks(const QString& config, int count) {
  nlohmann::json list = nlohmann::json::array();
  const char* lines[] = {"0 0 0 29 2 ?", "0 30 8 * * MON-FRI", "0 0 23 * * ?", "0 15 */2 * * ?"};
  for (int i = 0; i < count; ++i) {
    // The running ones never run meanwhile: 29 February only.
    const bool running = i % 3 == 0;
    list.push_back({{"action", i % 3},
                    {"cron_line", running ? lines[0] : lines[1 + (i / 3) % 3]},
                    {"name", "Living room " + std::to_string(i)},
                    {"next_run", 0},
                    {"run", running},
                    {"sub_action", "Evening"}});
  }
  if (!QDir().mkpath(config + "/plugins/settings")) Fail("cannot make the settings folder");
  QFile file(config + "/plugins/settings/SchedulerSettings.json");
  const std::string text = list.dump(4);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
    Fail("cannot write the settings file");
}

// Ends its loop at the first paint of `widget` after it is armed.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) loop_.quit();
    return false;
  }
  // Seconds from `act` until the widget has been painted.
  double Time(const std::function<void()>& act) {
    widget_->installEventFilter(this);
    QTimer::singleShot(60'000, &loop_, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    act();
    loop_.exec();
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    widget_->removeEventFilter(this);
    return seconds;
  }

 private:
  QWidget* widget_;
  QEventLoop loop_;
};

struct Figures {
  double first_open = 0, open = 1e9, first_filter = 1e9, again = 1e9, narrow = 1e9, none = 1e9, all = 1e9;
  int many_rows = 0, narrow_rows = 0;
};

Figures Measure(int count) {
  QTemporaryDir config;
  if (!config.isValid()) Fail("cannot make a temporary folder");
  WriteTasks(config.path(), count);
  fake::FakeResourceManager host(config.path().toStdString());
  host.AddController("Desk strip");
  host.SetProfiles({"Daylight", "Evening", "Night"});
  SchedulerMainView view(&host);
  view.resize(1200, 700);
  view.show();
  {
    QEventLoop loop;
    QObject::connect(SchedulerMainViewTestAccess::RestoreTimer(view), &QTimer::timeout, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  auto* tabs = view.findChild<QTabWidget*>("tabs");
  if (tabs->count() - 1 != count) Fail("not every task was restored");
  // What the restore left to the event loop (layout, painting) is done
  // before any figure is taken: it is the restore's, not the finder's.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  auto* button = view.findChild<QAbstractButton*>("find_task");
  if (!button) Fail("no corner button");

  Figures figures;
  for (int round = 0; round < kRounds; ++round) {
    TaskFinder* finder = view.findChild<TaskFinder*>();
    QWidget* viewport = finder ? finder->findChild<QTreeView*>("find_list")->viewport() : nullptr;
    double open = 0;
    if (viewport) {
      PaintWatch watch(viewport);
      open = watch.Time([button] { button->click(); });
    } else {
      // The first opening makes the finder: timed until it shows, then painted.
      QElapsedTimer elapsed;
      elapsed.start();
      button->click();
      finder = view.findChild<TaskFinder*>();
      if (!finder || !finder->isVisible()) Fail("the finder did not open");
      viewport = finder->findChild<QTreeView*>("find_list")->viewport();
      PaintWatch watch(viewport);
      open = static_cast<double>(elapsed.nsecsElapsed()) / 1e9 + watch.Time([] {});
    }
    if (round == 0) figures.first_open = open;
    figures.open = std::min(figures.open, open);
    auto* field = finder->findChild<QLineEdit*>("find_filter");
    auto* list = finder->findChild<QTreeView*>("find_list");
    PaintWatch watch(viewport);
    // Only the first round works out every meaning; later ones find them kept.
    const double first = watch.Time([field] { field->setText("monday"); });
    if (round == 0)
      figures.first_filter = first;
    else
      figures.again = std::min(figures.again, first);
    figures.many_rows = list->model()->rowCount();
    figures.narrow = std::min(figures.narrow, watch.Time([field] { field->setText("room 99"); }));
    figures.narrow_rows = list->model()->rowCount();
    // "monday" names a part of the tasks, "room 99" at least "Living room 99".
    if (figures.many_rows == 0 || figures.many_rows >= count) Fail("\"monday\" did not narrow the list");
    if (figures.narrow_rows == 0 || figures.narrow_rows >= count)
      Fail("\"room 99\" did not narrow the list");
    figures.none = std::min(figures.none, watch.Time([field] { field->setText("garage"); }));
    if (list->model()->rowCount() != 0) Fail("\"garage\" lists tasks");
    figures.all = std::min(figures.all, watch.Time([field] { field->clear(); }));
    if (list->model()->rowCount() != count) Fail("the cleared filter does not list every task");
    finder->close();
    QCoreApplication::processEvents();
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SchedulerMainViewTestAccess::Swap({0, 3'600'000});
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  std::vector<int> counts;
  for (int i = smoke ? 2 : 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = smoke ? std::vector<int>{1000} : std::vector<int>{1000, 10000};
  bool met = true;
  for (int count : counts) {
    const Figures f = Measure(count);
    std::printf(
        "finder_bench: %d tasks: opened and painted in %.1f ms the first time (the finder made), %.1f ms "
        "later; filtered to %d rows in %.1f ms the first time "
        "(every meaning worked out), %.1f ms again; to %d rows in %.1f ms, to none in %.1f ms, back to all in "
        "%.1f ms\n",
        count, 1e3 * f.first_open, 1e3 * f.open, f.many_rows, 1e3 * f.first_filter, 1e3 * f.again, f.narrow_rows, 1e3 * f.narrow,
        1e3 * f.none, 1e3 * f.all);
    std::fflush(stdout);
    if (std::max(f.first_open, f.open) > kOpenTargetSeconds) met = false;
  }
  std::printf("finder_bench: target (opened within %.0f ms) %s\n", 1e3 * kOpenTargetSeconds, met ? "met" : "missed");
  return met || smoke ? 0 : 1;
}
