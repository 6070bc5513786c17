// The panel's tasks apart from any widget: the model that owns their records,
// a runner for each task, and the host actions the runs carry out. Adding,
// removing, reading a task from its stored record and every edit of a task go
// through it; the forms and the panel only show the model and report edits
// here. Owns the model (Qt child), the host actions and the runners; the host
// and the clocks are its owner's and must outlive it. User-interface thread
// only.
#pragma once

#include <QObject>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "HostActions.h"
#include "TaskListModel.h"
#include "TaskRecord.h"
#include "TaskRunner.h"
#include "cronkit/clocks.h"

class ResourceManager;

class TaskList : public QObject {
  Q_OBJECT

 public:
  // `host` may be null: the tasks then list nothing and their runs do nothing.
  TaskList(ResourceManager* host, const cronkit::Clocks& clocks, QObject* parent = nullptr);
  // Every task stops, and its runner goes, before the records go.
  ~TaskList() override;

  TaskListModel& Model() { return *model_; }
  const TaskListModel& Model() const { return *model_; }
  const HostActions& Actions() const { return actions_; }
  const cronkit::Clocks& Clocks() const { return clocks_; }
  // The task's runner, for a task in the list.
  TaskRunner& Runner(TaskId id) const { return *runners_.at(id); }

  // A new task at `row` in [0, Count()]: stopped, "Untitled", every second,
  // loading the first profile the host lists.
  TaskId New(int row);
  // A task at `row` from its stored record (TaskRecordJson.h), started when
  // the record says it ran: resumed (TaskRunner::Resume) when the record
  // holds a next run.
  TaskId FromJson(int row, const nlohmann::json& stored);
  // A closed task back at `row`, as FromJson brings `stored` back, with what
  // the file does not hold as `was` had it: the last run and its failure,
  // and the text typed while it ran and not applied.
  TaskId Reopen(int row, const nlohmann::json& stored, const TaskRecord& was);
  // The task's record as the task file holds it.
  nlohmann::json ToJson(TaskId id) const;
  // Takes the task out: it stops (its views hear of it), and a run still on
  // its way is dropped with its runner.
  void Remove(TaskId id);

  // Edits; each tells the views what it set.
  void Rename(TaskId id, std::string name);
  // The expression as typed; what runs changes only when it is applied
  // (TaskRunner::ApplyExpression).
  void SetExpression(TaskId id, std::string text);
  // A new action takes the first sub-action the host lists for it.
  void SetAction(TaskId id, int action);
  // The sub-action of that title, as the host lists it now; `effects_action`
  // is the object name the list gave it (empty for a profile, or for an
  // effects action the host does not list now).
  void SetSubAction(TaskId id, std::string title, std::string effects_action);
  // The host's list for the action, read again: the record keeps its choice
  // and takes the effects action of that title the host lists now; with no
  // choice, the first.
  void ReloadSubActions(TaskId id);
  // The record's sub-action looked up again in `listed`, the host's list as
  // a form made now lists it; no view hears of it, since what the task does
  // is what it did, only found anew.
  void FindSubActionAgain(TaskId id, const std::vector<SubActionChoice>& listed);

 signals:
  // A running task's worker saw the system clock jump forward past the run
  // planned for `missed`, and planned the task from the new time.
  void RunMissedInJump(TaskId id, cronkit::SysTime missed);

 private:
  TaskId Add(int row, TaskRecord record);
  void StopGoing(TaskId id);

  const cronkit::Clocks& clocks_;
  HostActions actions_;
  TaskListModel* model_;  // child of this
  std::unordered_map<TaskId, std::unique_ptr<TaskRunner>> runners_;
};
