// Shared helpers of the task tests that reach a task through its form: the
// runner's seams as the form reaches them, the explainer's refresh timer, new
// tasks of the fixtures and the form's fields; with everything of
// RunnerTestSupport.h. A test that sets the present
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
#include "RunnerTestSupport.h"
#include "ExpressionExplainer.h"
#include "ManualClocks.h"
#include "ScheduledTask.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "TaskList.h"
#include "TaskRunner.h"
#include "cronkit/civil.h"
#include "cronkit/clocks.h"
#include "cronkit/time.h"

Q_DECLARE_METATYPE(std::string)

// The same, reached through a task's form, as the task tests hold a task.
class ScheduledTaskTestAccess {
 public:
  using WorkerFactory = TaskRunnerTestAccess::WorkerFactory;
  using WorkerState = TaskRunnerTestAccess::WorkerState;

  static WorkerFactory SwapWorkerFactory(WorkerFactory factory) { return TaskRunnerTestAccess::SwapWorkerFactory(factory); }
  static std::uint64_t RunsHandedOver(const ScheduledTask& task) { return TaskRunnerTestAccess::RunsHandedOver(Of(task)); }
  static std::uint64_t RefreshesHandedOver(const ScheduledTask& task) {
    return TaskRunnerTestAccess::RefreshesHandedOver(Of(task));
  }
  static std::size_t JobCount(const ScheduledTask& task) { return TaskRunnerTestAccess::JobCount(Of(task)); }
  static bool HasWorker(const ScheduledTask& task) { return TaskRunnerTestAccess::HasWorker(Of(task)); }
  static std::uint64_t PassesMade(const ScheduledTask& task) { return TaskRunnerTestAccess::PassesMade(Of(task)); }
  // The wall-clock second of the run carried out last, if any.
  static std::optional<cronkit::LocalTime> LastRunSecond(const ScheduledTask& task) {
    return TaskRunnerTestAccess::LastRunSecond(Of(task));
  }

  // A worker that the test drives pass by pass on its own thread: Start makes
  // a thread that ends at once, and Pass does what one turn of the worker's
  // loop does, returning the wait it would sleep.
  static std::unique_ptr<std::thread> IdleWorker(TaskRunner* runner) { return tasktest::IdleWorker(runner); }
  static WorkerState NewWorkerState(const ScheduledTask& task) { return TaskRunnerTestAccess::NewWorkerState(Of(task)); }
  static std::chrono::microseconds Pass(ScheduledTask& task, WorkerState& state) {
    return TaskRunnerTestAccess::Pass(Of(task), state);
  }

 private:
  static TaskRunner& Of(const ScheduledTask& task) { return task.Tasks().Runner(task.Id()); }
};

class ExpressionExplainerTestAccess {
 public:
  // Null until the task's form has been shown.
  static QTimer* RefreshTimer(QWidget* task) {
    auto* explainer = task->findChild<ExpressionExplainer*>();
    return explainer ? explainer->refresh_ : nullptr;
  }
};

namespace tasktest {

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
// The first line of a stopped task's run list, before the runs a start would bring.
inline const QString kOnceStarted = QStringLiteral("Once started, it would run at:");
inline QLabel* LastRun(QWidget* t) { return Part<QLabel>(t, "last_run"); }

// A task on its own, as the task tests hold one: a task list of its own, on
// the test's host and clocks, with one task, and that task's form. Used like
// the unique_ptr of the form. Going, it takes the list, whose task stops (the
// form hears of it) and whose runner joins its worker, dropping what was
// still on its way; then the form.
class OwnedTask {
 public:
  OwnedTask() = default;
  OwnedTask(std::unique_ptr<TaskList> list, ScheduledTask* form) : list_(std::move(list)), form_(form) {}
  OwnedTask(OwnedTask&&) = default;
  OwnedTask& operator=(OwnedTask&& other) {
    reset();
    list_ = std::move(other.list_);
    form_ = std::move(other.form_);
    return *this;
  }
  ~OwnedTask() { reset(); }

  ScheduledTask* get() const { return form_.get(); }
  ScheduledTask* operator->() const { return form_.get(); }
  ScheduledTask& operator*() const { return *form_; }
  explicit operator bool() const { return form_ != nullptr; }
  TaskList& List() const { return *list_; }
  void reset() {
    list_.reset();
    form_.reset();
  }
  // Gives the form away, to a parent that owns it from now on; the list
  // stays here.
  ScheduledTask* release() { return form_.release(); }

 private:
  std::unique_ptr<TaskList> list_;
  std::unique_ptr<ScheduledTask> form_;
};

// A new task on `host`, as "New task" makes one.
inline OwnedTask NewTask(ResourceManager* host, const cronkit::Clocks& clocks = cronkit::Clocks::system()) {
  auto list = std::make_unique<TaskList>(host, clocks);
  const TaskId id = list->New(0);
  auto* form = new ScheduledTask(*list, id);
  return OwnedTask(std::move(list), form);
}

// A task read from `record` as the restore reads one, started when it says it ran.
inline OwnedTask TaskFromJson(ResourceManager* host, nlohmann::json record,
                              const cronkit::Clocks& clocks = cronkit::Clocks::system()) {
  auto list = std::make_unique<TaskList>(host, clocks);
  ScheduledTask* form = ScheduledTask::FromJson(*list, nullptr, std::move(record));
  return OwnedTask(std::move(list), form);
}

// A new task on `host` with the action at `action` in the action list (1: lights off).
inline OwnedTask TaskWithAction(ResourceManager* host, int action,
                                const cronkit::Clocks& clocks = cronkit::Clocks::system()) {
  OwnedTask task = NewTask(host, clocks);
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

}  // namespace tasktest
