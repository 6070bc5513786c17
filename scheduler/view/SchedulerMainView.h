// The panel the plugin hands to the host: one tab per task behind a fixed,
// disabled first tab that carries the "Schedule" menu button. The host owns the
// view; the tab widget owns the tasks, the tab bar their headers, and the task
// list model (`tasks`) only points at them. The host is given by the plugin entry and only used; the
// view hands it to its tasks, its settings and its About panel. The clocks are
// its owner's too, handed to every task and to the list model: all of the
// panel reads the present through them. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "SchedulerSettings.h"
#include "cronkit/clocks.h"
#include "cronkit/time.h"

class QAction;
class QMenu;
class QTimer;
class ResourceManager;
class ScheduledTask;
class TabHeader;
class TaskFinder;
class TaskListModel;
namespace Ui {
class SchedulerMainView;
}

// The start-up rule for runs that were missed while the host was not running,
// kept free of widgets so that it can be checked on plain values.
namespace MissedRuns {

struct TaskRunState {
  cronkit::SysTime next_run{};  // the epoch means none
  bool running = false;
};

struct ScanResult {
  std::vector<std::size_t> missed;    // indexes of every missed task, in order
  std::optional<std::size_t> chosen;  // the one to run: latest next run, leftmost on ties
};

// A task is missed when it runs and has a next run strictly before now. The
// restore passes the next run each record held, before a start replaced it;
// after a jump of the clock, the view passes the run each task's worker saw
// the jump pass over.
ScanResult Scan(const std::vector<TaskRunState>& tasks, cronkit::SysTime now);

}  // namespace MissedRuns

class SchedulerMainView : public QWidget {
  Q_OBJECT

 public:
  // Without a host (null) nothing is restored or saved and tasks act on nothing.
  // `clocks` must outlive the view.
  explicit SchedulerMainView(ResourceManager* host, QWidget* parent = nullptr,
                             const cronkit::Clocks& clocks = cronkit::Clocks::system());
  ~SchedulerMainView() override;

  // Gives the task the last tab and a header, and wires the two together. The
  // tab widget takes the task over.
  void AddTask(ScheduledTask* task);

 public slots:
  // Writes every task's record, in tab order, to the settings file, at once.
  void on_save_clicked();
  // Adds a task and puts the focus in its name, ready to be typed over.
  void AddTabSlot();
  // Shows the About panel in a modal dialog; returns when it is closed.
  void AboutSlot();

 private:
  // The tests and benchmarks reach the seams below through it; nothing else does.
  friend class SchedulerMainViewTestAccess;

  void RestoreTasks();
  // The missed-run rule over `candidates` and what each missed: every missed
  // task is planned again, and the one whose missed run is the latest runs
  // once. The restore and a jump of the clock share it.
  void RunLatestMissed(const std::vector<ScheduledTask*>& candidates,
                       const std::vector<MissedRuns::TaskRunState>& states);
  // A task's worker saw the clock jump forward past its run `missed`.
  void NoteRunMissedInJump(ScheduledTask* task, cronkit::SysTime missed);
  void RunMissedInJump();
  // Removes the task and offers its record in the undo bar.
  void CloseTask(ScheduledTask* task, QWidget* header);
  // Opens the finder over the tabs; a task chosen there becomes the current tab.
  void FindSlot();
  // The closed task comes back from its record, in its place, and is shown.
  void UndoClose();
  void HideUndoBar();
  // Makes current the tab whose header holds `focused`, if it is another's.
  void ShowTabOf(QWidget* focused);
  // The task shown now; null while the fixed first tab is current.
  ScheduledTask* CurrentTask() const;
  // The actions that work on the current task follow whether there is one,
  // and the Tab order follows the shown tab.
  void FollowCurrentTab();
  // Gives the task tab row + 1 and a header, makes it current, and saves;
  // for a new task and an undone close.
  void InsertTask(ScheduledTask* task, int row);
  // The header on the task's tab.
  TabHeader* HeaderOf(ScheduledTask* task) const;
  // A header showing the task's name and state, and the connections of the
  // two, which AddTask, the restore and an undo share. Wire puts the task in
  // row `row` of the list, tab row + 1.
  TabHeader* NewHeader(ScheduledTask* task);
  void Wire(ScheduledTask* task, TabHeader* header, int row);
  // Something a record holds has changed: one save follows soon, however many
  // changes come first.
  void MarkChanged();
  void SaveIfChanged();
  // The view goes: the last change is saved, before the restore too.
  void SaveBeforeGoing();
  // The file's task records, and the read problem shown in the message bar.
  std::vector<nlohmann::json> ReadStoredTasks();
  // The message bar shows what the settings could not read or write.
  void ShowProblems();

  // Replaceable so that the view's tests need not wait the real delays; set
  // before a view exists, read on the UI thread.
  static int restore_delay_ms;
  static int save_delay_ms;
  // How long after the first task reports a jump the others have to report
  // theirs: every worker passes within a second of the wake-up.
  static int jump_settle_ms;
  // How long the undo bar offers a closed task back.
  static int undo_delay_ms;

  ResourceManager* const host;
  const cronkit::Clocks& clocks;  // the owner's
  SchedulerSettings settings;
  Ui::SchedulerMainView* ui = nullptr;
  QTimer* restore_timer = nullptr;
  QTimer* save_timer = nullptr;  // runs while a change waits for its save
  QTimer* jump_timer = nullptr;  // runs while reports of a jump come in
  QTimer* undo_timer = nullptr;  // runs while the undo bar shows
  // The header Tab reaches: the shown task's, once the tab order followed it.
  QPointer<QWidget> header_in_reach;
  // Children of the view; enabled while a task tab is current.
  QAction* rename_action = nullptr;
  QAction* close_action = nullptr;
  // The last task closed, while the undo bar offers it: its whole record and
  // its row. One at a time: a later close makes the earlier one final.
  struct ClosedTask {
    nlohmann::json record;
    int row = 0;
  };
  std::optional<ClosedTask> closed;
  // The tasks that reported a jump, with the run each missed; collected until
  // jump_timer fires.
  std::vector<std::pair<ScheduledTask*, cronkit::SysTime>> missed_in_jump;
  // The one list of tasks, in tab order: row n sits in tab n + 1. A child of
  // the view; the tab widget owns the tasks.
  TaskListModel* tasks = nullptr;
  TaskFinder* finder = nullptr;  // a child of the view, made when first opened
  // A save before the restore would replace the file the restore is about to
  // read with the few tasks added so far; it waits for the restore instead.
  bool restored = false;
  // A change, or a save asked for, has not been written yet.
  bool changed = false;
  // The file's records, read by a save that had to come before the restore;
  // written after the tasks until the restore turns them into tasks.
  std::optional<std::vector<nlohmann::json>> unrestored;
  bool read_problem_dismissed = false;  // the user closed the read message
  std::uint64_t saves_written = 0;  // for the tests: how often the file was written
};
