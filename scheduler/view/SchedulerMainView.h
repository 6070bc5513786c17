// The panel the plugin hands to the host: one tab per task behind a fixed,
// disabled first tab that carries the "Schedule" menu button. Each task's tab
// shows its form (ScheduledTask) and carries its header; both are views of the
// task's record in the task list, and follow it through one connection to the
// list's model, not per task.
//
// The panel is where the parts meet: it makes the task list (records, runners,
// host actions), the rules that act on it (the save debounce, the settling
// after a jump of the clock, the undo of a close) and the widgets that show it.
// The host owns the view; the view owns the task list and the rules (Qt
// children), the tab widget the forms and the tab bar their headers. The host
// is given by the plugin entry and only used; the clocks are the caller's, go
// to the task list, and must outlive the view. User-interface thread only.
#pragma once

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "SchedulerSettings.h"
#include "TaskListModel.h"
#include "TaskRecord.h"
#include "cronkit/clocks.h"

class CloseUndo;
class ClockJumpSettling;
class MessageBars;
class QAction;
class QLabel;
class QFileSystemWatcher;
class QTimer;
class ResourceManager;
class SaveDebounce;
class ScheduledTask;
class TabHeader;
class TaskFinder;
class TaskList;
namespace Ui {
class SchedulerMainView;
}

class SchedulerMainView : public QWidget {
  Q_OBJECT

 public:
  // Without a host (null) nothing is restored or saved and tasks act on nothing.
  explicit SchedulerMainView(ResourceManager* resource_manager, QWidget* parent = nullptr,
                             const cronkit::Clocks& clock_set = cronkit::Clocks::system());
  ~SchedulerMainView() override;

  // The panel's tasks.
  TaskList& Tasks() const { return *tasks; }

  // Gives the task its tab, last, and a header. The task is a form of this
  // panel's task list, of a task added at the end of it and given no tab
  // yet (TaskList::New); the tab widget takes it over.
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
  // Removes the task and offers its record in the undo bar.
  void CloseTask(TaskId id);
  // Takes the task at `row` off the panel: its tab, its header, its record
  // and runner, without an offer to take it back.
  void DropTask(int row, TaskId id);
  // Opens the finder over the tabs; a task chosen there becomes the current tab.
  void FindSlot();
  // The closed task comes back from its record, in its place, and is shown.
  void UndoClose();
  // Makes current the tab whose header holds `focused`, if it is another's.
  void ShowTabOf(QWidget* focused);
  // The task shown now; null while the fixed first tab is current.
  ScheduledTask* CurrentTask() const;
  // The actions that work on the current task follow whether there is one,
  // and the Tab order and the focus follow the shown tab.
  void FollowCurrentTab();
  // No key reaches a tab that is not shown: a focus left in its header or
  // page goes to the tab bar. After every change of the tabs or of the one
  // shown.
  void KeepFocusOffHiddenTabs();
  // Gives the task tab row + 1 and a header, makes it current, and saves;
  // for a new task and an undone close.
  void InsertTask(ScheduledTask* task, int row);
  // The header on the task's tab; null for a task without a tab.
  TabHeader* HeaderOf(TaskId id) const;
  // Whether the task's tab may show its last run otherwise now: it shows a
  // failure, or the run failed.
  bool FailureShownChanges(TaskId id) const;
  // A header showing the task's name and state, which AddTask, the restore
  // and an undo share; Wire puts its requests through to the task list and
  // notes the task's tab, row + 1.
  TabHeader* NewHeader(const TaskRecord& record);
  void Wire(ScheduledTask* task, TabHeader* header, int row);
  // The panel's share of a change of a record: the header, the tab's name
  // for assistive technology, and the save.
  void FollowRecord(TaskId id, TaskRecord::Fields fields);
  // Something a record holds has changed: one save follows soon, however many
  // changes come first.
  void MarkChanged();
  // The view goes: the last change is saved, before the restore too.
  void SaveBeforeGoing();
  // The file's task records, and the read problem shown in the message bar.
  std::vector<nlohmann::json> ReadStoredTasks();
  // The message bar shows what the settings could not read or write, and a
  // change another program made to the file.
  void ShowProblems();
  // Shows `text` (a failure of the panel's own, such as a restore refused)
  // in the problem bar with what the settings report, until the user
  // dismisses it; an empty text takes it away.
  void ShowFailure(const QString& text);
  // Watches the settings folder and file, for changes by other programs.
  void WatchSettings();
  // The tasks give way to those the file holds now, which another program
  // changed.
  void LoadChangedFile();
  // Writes every task's record, in tab order, at once; over a change another
  // program made only as `over_changes` says.
  void SaveTasks(SchedulerSettings::OverChanges over_changes);

  // Replaceable so that the view's tests need not wait the real delay; set
  // before a view exists, read on the UI thread.
  static int restore_delay_ms;

  ResourceManager* const host;
  SchedulerSettings settings;
  Ui::SchedulerMainView* ui = nullptr;
  // The panel's tasks, in tab order: row n sits in tab n + 1. A child of the
  // view, made first and gone last: the forms and headers show it.
  TaskList* tasks = nullptr;
  QTimer* restore_timer = nullptr;
  // The first tab's page: that the tasks are being loaded until the restore
  // has run, then that there is none (seen only while there is none).
  QLabel* placeholder = nullptr;
  // The rules acting on the tasks; children of the view.
  SaveDebounce* save = nullptr;
  ClockJumpSettling* jumps = nullptr;
  CloseUndo* undo = nullptr;
  // The bars under the tabs and their actions; children of the view.
  MessageBars* bars = nullptr;
  QAction* undo_action = nullptr;     // enabled while a close is offered back
  QAction* dismiss_action = nullptr;  // hides the read problem
  QAction* load_action = nullptr;     // loads a file another program changed
  QAction* keep_action = nullptr;     // saves over it, keeping a copy
  QFileSystemWatcher* watcher = nullptr;  // a child of the view
  // The header Tab reaches: the shown task's, once the tab order followed it.
  QPointer<QWidget> header_in_reach;
  // Children of the view; enabled while a task tab is current.
  QAction* rename_action = nullptr;
  QAction* close_action = nullptr;
  // The header of each task that has a tab; the tab bar owns them.
  QHash<TaskId, TabHeader*> headers;
  // The tasks whose tabs are marked with a failed last run.
  QSet<TaskId> failures_shown;
  TaskFinder* finder = nullptr;  // a child of the view, made when first opened
  // A save before the restore would replace the file the restore is about to
  // read with the few tasks added so far; it waits for the restore instead.
  bool restored = false;
  // The file's records, read by a save that had to come before the restore;
  // written after the tasks until the restore turns them into tasks.
  std::optional<std::vector<nlohmann::json>> unrestored;
  bool read_problem_dismissed = false;  // the user closed the read message
  QString failure;  // ShowFailure's text, until dismissed
  std::uint64_t saves_written = 0;  // for the tests: how often the file was written
};
