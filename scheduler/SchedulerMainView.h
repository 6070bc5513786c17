// The panel the plugin hands to the host: one tab per task behind a fixed,
// disabled first tab that carries the "Schedule" menu button. The host owns the
// view; the tab widget owns the tasks, the tab bar their headers, and `tasks`
// only points at them. The host is given by the plugin entry and only used; the
// view hands it to its tasks, its settings and its About panel. User-interface
// thread only.
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "SchedulerSettings.h"

class QMenu;
class ResourceManager;
class ScheduledTask;
namespace Ui {
class SchedulerMainView;
}

// The start-up rule for runs that were missed while the host was not running,
// kept free of widgets so that it can be checked on plain values.
namespace MissedRuns {

struct TaskRunState {
  std::int64_t next_run = 0;  // µs since the epoch, UTC; 0 means none
  bool running = false;
};

struct ScanResult {
  std::vector<std::size_t> missed;    // indexes of every missed task, in order
  std::optional<std::size_t> chosen;  // the one to run: latest next run, leftmost on ties
};

// A task is missed when it runs and has a next run strictly before now.
ScanResult Scan(const std::vector<TaskRunState>& tasks, std::int64_t now);

}  // namespace MissedRuns

class SchedulerMainView : public QWidget {
  Q_OBJECT

 public:
  // Without a host (null) nothing is restored or saved and tasks act on nothing.
  explicit SchedulerMainView(ResourceManager* host, QWidget* parent = nullptr);
  ~SchedulerMainView() override;

  // Gives the task the last tab and a header, and wires the two together. The
  // tab widget takes the task over.
  void AddTask(ScheduledTask* task);

 public slots:
  // Writes every task's record, in tab order, to the settings file.
  void on_save_clicked();
  void AddTabSlot();
  // Shows the About panel in a modal dialog; returns when it is closed.
  void AboutSlot();

 private:
  void RestoreTasks();
  void CloseTask(ScheduledTask* task, QWidget* header);

  ResourceManager* const host;
  SchedulerSettings settings;
  Ui::SchedulerMainView* ui = nullptr;
  std::vector<ScheduledTask*> tasks;  // not owned; entry n sits in tab n + 1
  // A save before the restore would replace the file the restore is about to
  // read with the few tasks added so far; it waits for the restore instead.
  bool restored = false;
  bool save_pending = false;
};
