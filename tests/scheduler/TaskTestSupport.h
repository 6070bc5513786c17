// Shared helpers of the task tests: the friends that reach the task's test
// seams (thread factory, hand-over counters, the worker's passes) and its
// explainer's (refresh timer), the recording host and new tasks of the
// fixtures, and waits bounded by a condition. A test that sets the present
// hands the task a cronkit_test::ManualClocks. UI thread only.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EventWaits.h"
#include "ExpressionExplainer.h"
#include "ManualClocks.h"
#include "ScheduledTask.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "cronkit/civil.h"
#include "cronkit/clocks.h"
#include "cronkit/time.h"

Q_DECLARE_METATYPE(std::string)

class ScheduledTaskTestAccess {
 public:
  using WorkerFactory = ScheduledTask::WorkerFactory;

  static WorkerFactory SwapWorkerFactory(WorkerFactory factory) {
    std::swap(ScheduledTask::make_worker, factory);
    return factory;
  }
  static std::uint64_t RunsHandedOver(const ScheduledTask& task) { return task.runs_handed_over.load(); }
  static std::uint64_t RefreshesHandedOver(const ScheduledTask& task) { return task.refreshes_handed_over.load(); }
  static std::size_t JobCount(ScheduledTask& task) {
    std::lock_guard<std::mutex> lock(task.cron_mutex);
    return task.cron.count();
  }
  static bool HasWorker(const ScheduledTask& task) { return task.worker != nullptr; }
  static std::uint64_t PassesMade(const ScheduledTask& task) { return task.passes_made.load(); }
  // The wall-clock second of the run carried out last, if any.
  static std::optional<cronkit::LocalTime> LastRunSecond(const ScheduledTask& task) { return task.last_run_second; }

  // A worker that the test drives pass by pass on its own thread: Start makes
  // a thread that ends at once, and Pass does what one turn of the worker's
  // loop does, returning the wait it would sleep.
  using WorkerState = ScheduledTask::WorkerState;
  static std::unique_ptr<std::thread> IdleWorker(ScheduledTask*) { return std::make_unique<std::thread>([] {}); }
  static WorkerState NewWorkerState(const ScheduledTask& task) {
    WorkerState state;
    state.generation = task.generation;
    return state;
  }
  static std::chrono::microseconds Pass(ScheduledTask& task, WorkerState& state) { return task.WorkerPass(state); }
};

class ExpressionExplainerTestAccess {
 public:
  // Null until the task's form has been shown.
  static QTimer* RefreshTimer(QWidget* task) {
    auto* explainer = task->findChild<ExpressionExplainer*>();
    return explainer ? explainer->refresh : nullptr;
  }
};

namespace tasktest {

// The process's present, in µs since the epoch, UTC: for the tests that run
// on real time.
inline std::int64_t RealNowUs() { return cronkit::Clocks::system().system_now().time_since_epoch().count(); }

// The real instant whose UTC fields these are.
inline cronkit::SysTime At(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                           unsigned second = 0, std::int64_t micros = 0) {
  const std::int64_t days = cronkit::civil::days_from_date(year, month, day);
  const std::int64_t seconds = (std::int64_t{hour} * 60 + minute) * 60 + second;
  return cronkit::SysTime{
      cronkit::Duration{days * cronkit::kMicrosPerDay + seconds * cronkit::kMicrosPerSecond + micros}};
}

template <typename W>
W* Part(QWidget* task, const char* object_name) {
  // Asked for, the form is made, as for any code that needs it.
  if (auto* scheduled = qobject_cast<ScheduledTask*>(task)) scheduled->EnsureForm();
  return task->findChild<W*>(QString::fromLatin1(object_name));
}
inline QLineEdit* CronLine(QWidget* t) { return Part<QLineEdit>(t, "cron_line"); }
inline QLabel* Countdown(QWidget* t) { return Part<QLabel>(t, "next_run"); }
inline QComboBox* Presets(QWidget* t) { return Part<QComboBox>(t, "cron_presets"); }
inline QComboBox* Actions(QWidget* t) { return Part<QComboBox>(t, "action"); }
inline QComboBox* SubActions(QWidget* t) { return Part<QComboBox>(t, "sub_action"); }
inline QToolButton* ReloadButton(QWidget* t) { return Part<QToolButton>(t, "reload_sub_actions"); }
// The explainer's texts: null until the form has been shown.
inline QLabel* Explanation(QWidget* t) { return Part<QLabel>(t, "cron_explanation"); }
inline QLabel* NextRuns(QWidget* t) { return Part<QLabel>(t, "next_runs"); }
inline QLabel* LastRun(QWidget* t) { return Part<QLabel>(t, "last_run"); }

// The fixtures' host; it has no configuration folder.
inline std::unique_ptr<fake::ScopedHost> InstallHost(std::initializer_list<const char*> controllers,
                                                     std::vector<std::string> profiles = {}) {
  auto host = std::make_unique<fake::ScopedHost>(fake::ScopedHost::Config::kNone);
  for (const char* name : controllers) host->AddController(name);
  if (!profiles.empty()) host->SetProfiles(std::move(profiles));
  return host;
}

// A new task on `host` with the action at `action` in the action list (1: lights off).
inline std::unique_ptr<ScheduledTask> TaskWithAction(ResourceManager* host, int action,
                                                     const cronkit::Clocks& clocks = cronkit::Clocks::system()) {
  auto task = std::make_unique<ScheduledTask>(host, nullptr, clocks);
  Actions(task.get())->setCurrentIndex(action);
  return task;
}

// Shows the form and waits until it is on screen.
inline bool Show(QWidget* task) {
  task->show();
  return QTest::qWaitForWindowExposed(task);
}

// Where item `index` of a grid sits.
struct GridCell {
  int row = -1;
  int column = -1;
  int row_span = -1;
  int column_span = -1;
};
inline GridCell CellAt(QGridLayout* grid, int index) {
  GridCell cell;
  grid->getItemPosition(index, &cell.row, &cell.column, &cell.row_span, &cell.column_span);
  return cell;
}

// The task form leaves row 5 and column 1 of its grid empty: what stands
// there instead, empty when nothing does.
inline QString InEmptyCells(QGridLayout* grid) {
  for (int i = 0; i < grid->count(); ++i) {
    const GridCell cell = CellAt(grid, i);
    if (cell.row == 5 || (cell.column <= 1 && 1 <= cell.column + cell.column_span - 1))
      return QStringLiteral("item %1 at row %2, column %3").arg(i).arg(cell.row).arg(cell.column);
  }
  return {};
}

// The first (bool) argument of each signal a spy recorded, in order.
inline QList<bool> States(const QSignalSpy& spy) {
  QList<bool> states;
  for (const auto& arguments : spy) states << arguments.at(0).toBool();
  return states;
}

inline QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

using eventwaits::DrainEvents;
using eventwaits::WaitWithoutEvents;

inline int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace tasktest
