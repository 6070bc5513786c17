// One task as the user meets it: the editor form of one record of a task list
// (the expression field with its presets and help link, the countdown, the
// action and sub-action lists, the explanation below them), and the task's
// front for code, under the names it has always had: Start, Stop, ToJson,
// FromJson, TaskFunction and the rest forward to the task list and the task's
// runner, and the signals tell of what the record's changes set.
//
// It owns no record and no thread: the task list owns the record (in its
// model) and the runner. The form is made the first time the task is shown or
// asked for it (EnsureForm), shows the record and reports edits to the task
// list; it watches the record, and nothing reads the record back from its
// widgets. Owned by its parent (the panel's tab widget); the task list must
// outlive it. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "TaskList.h"
#include "TaskListModel.h"
#include "TaskRecord.h"

class ExpressionExplainer;
class QComboBox;
class QLabel;
namespace Ui {
class ScheduledTask;
}

class ScheduledTask : public QWidget, private RecordWatcher {
  Q_OBJECT

 public:
  // The form of the task `task_id` of `list`.
  ScheduledTask(TaskList& list, TaskId task_id, QWidget* parent = nullptr);
  ~ScheduledTask() override;

  // Adds a task at the end of `list` from its stored record, started when the
  // record says it ran, and returns its form, a child of `parent`; never
  // throws (a member that cannot be read is reported and skipped, and such a
  // task does not start). Null only if the form could not be made.
  static ScheduledTask* FromJson(TaskList& list, QWidget* parent, nlohmann::json record);

  TaskId Id() const { return id; }
  TaskList& Tasks() const { return tasks; }
  // What the task file holds of the task, and its run state.
  const TaskRecord& Record() const { return tasks.Model().Record(id); }

  // The form, built now if it is not yet: the task itself, with the form's
  // fields as its children. Otherwise it is built when the task is first
  // shown, so that tasks nobody looks at have none.
  QWidget* EnsureForm();
  bool HasForm() const { return ui != nullptr; }
  // Makes the form before a first show.
  void setVisible(bool visible) override;

  void Start();
  void Stop();
  bool IsRunning() const;
  void ReloadCron();
  void RecalculateNextRun();
  void TaskFunction();
  std::string GetName() const;
  void Rename(std::string new_name);
  // The published next run: µs since 1970-01-01 00:00:00 UTC, as the task
  // file holds it; 0 for none.
  std::int64_t GetNextRun() const;
  // Lists the host's sub-actions for the action anew and chooses the first.
  void ReloadSubActions();
  // The real second of the task's last run in this session; the epoch
  // before its first.
  cronkit::SysTime GetLastRun() const;
  // Why that run did nothing; none when it did what it was set to do, or
  // before the first run.
  std::optional<std::string> GetLastRunFailure() const;

  nlohmann::json ToJson() const;

 signals:
  void Renamed(std::string name);
  void TaskState(bool running);
  void NextRunChanged();
  // A run was carried out: GetLastRun and GetLastRunFailure tell of it.
  void LastRunChanged();
  // What the record holds of the user's choice changed: the expression text,
  // the action or the sub-action.
  void Edited();

 private slots:
  void on_reload_sub_actions_clicked();
  void on_cron_line_editingFinished();
  void on_action_currentIndexChanged(int index);
  void on_cron_presets_currentIndexChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RecordChanged(TaskRecord::Fields fields) override;
  TaskRunner& Runner() const { return tasks.Runner(id); }

  // Makes the form and shows the record in it; edits are reported from then on.
  void BuildForm();
  // The form follows the record's `fields`.
  void ShowRecord(TaskRecord::Fields fields);
  void ShowCountdown();
  // Lists the host's sub-actions for `action` in the form's box; returns
  // what it listed.
  std::vector<SubActionChoice> FillSubActions(int action);
  // Selects the item of that text; one the host does not list now is kept as
  // an item marked as not available, so that a stored choice is never lost.
  // Of items of that text, the one whose host action is `object_name`.
  void SelectSubAction(const QString& text, const QString& object_name = QString());
  void ShowSubActionAvailability();
  // The box's accessible description is its value.
  void DescribeValue(QComboBox* box);
  // The expression as typed changed: its border, the presets list and the
  // explanation follow it.
  void FollowExpression();
  void ShowValidity(bool valid);
  // Shows the preset whose expression is `expression`, else the prompt; no
  // preset is applied by it.
  void ShowMatchingPreset(const std::string& expression);

  TaskList& tasks;
  const TaskId id;
  // The same list, to tell whether it is still there when the form goes: a
  // form given to a widget that outlives the list is left with nothing to
  // watch.
  QPointer<TaskList> list_alive;
  // Null until the form is built.
  std::unique_ptr<Ui::ScheduledTask> ui;
  // Made with the form, null before; children of the task.
  ExpressionExplainer* explainer = nullptr;
  QLabel* sub_action_caption = nullptr;  // never shown
  // True while the form shows the record: its widgets' signals then report
  // no edit.
  bool showing_record = false;
  // True while ShowMatchingPreset sets the presets list, whose slot must then
  // not apply what it shows.
  bool showing_preset = false;
};
