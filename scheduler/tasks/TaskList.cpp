#include "TaskList.h"

#include <utility>

#include "PluginLog.h"
#include "TaskRecordJson.h"

TaskList::TaskList(ResourceManager* host, const cronkit::Clocks& clocks, QObject* parent)
    : QObject(parent), clocks_(clocks), actions_(host), model_(new TaskListModel(clocks, this)) {}

TaskList::~TaskList() {
  // Each task stops as it goes, as a task taken out does; the workers are
  // joined while the records their last passes read are still there.
  for (int row = 0; row < model_->Count(); ++row) StopGoing(model_->IdAt(row));
  runners_.clear();
}

void TaskList::StopGoing(TaskId id) {
  pluginlog::Guarded("Stopping the task", [&] { Runner(id).Stop(); });
}

TaskId TaskList::Add(int row, TaskRecord record) {
  const TaskId id = model_->Insert(row, std::move(record));
  auto runner = std::make_unique<TaskRunner>(*model_, id, actions_, clocks_);
  connect(runner.get(), &TaskRunner::RunMissedInJump, this,
          [this, id](cronkit::SysTime missed) { emit RunMissedInJump(id, missed); });
  runners_.emplace(id, std::move(runner));
  return id;
}

TaskId TaskList::New(int row) { return Add(row, taskrecordjson::NewRecord(actions_)); }

TaskId TaskList::FromJson(int row, const nlohmann::json& stored) {
  taskrecordjson::Read read = taskrecordjson::FromJson(stored, actions_);
  const TaskId id = Add(row, std::move(read.record));
  // A record with a next run was under way when it was saved: it goes on
  // from there. One without was written by hand, and starts afresh.
  const bool under_way = model_->Record(id).restored_next_run != cronkit::SysTime{};
  if (read.start)
    pluginlog::Guarded("Starting a restored task", [&] { under_way ? Runner(id).Resume() : Runner(id).Start(); });
  return id;
}

TaskId TaskList::Reopen(int row, const nlohmann::json& stored, const TaskRecord& was) {
  const TaskId id = FromJson(row, stored);
  // After the start: what runs is what ran, the text as typed stays beside it.
  model_->Change(id, TaskRecord::kExpression | TaskRecord::kLastRun, [&was](TaskRecord& r) {
    r.expression = was.expression;
    r.last_run = was.last_run;
    r.last_run_failure = was.last_run_failure;
  });
  return id;
}

nlohmann::json TaskList::ToJson(TaskId id) const { return taskrecordjson::ToJson(model_->Record(id)); }

void TaskList::Remove(TaskId id) {
  const int row = model_->Row(id);
  if (row < 0) return;
  // Stopped first, so that its views hear of it, and its worker, which reads
  // the record until it is joined, is gone before the record.
  StopGoing(id);
  runners_.erase(id);
  model_->Remove(row);
}

void TaskList::Rename(TaskId id, std::string name) {
  model_->Change(id, TaskRecord::kName, [&name](TaskRecord& r) { r.name = std::move(name); });
}

void TaskList::SetExpression(TaskId id, std::string text) {
  model_->Change(id, TaskRecord::kExpression, [&text](TaskRecord& r) { r.expression = std::move(text); });
}

void TaskList::SetAction(TaskId id, int action) {
  model_->Change(id, TaskRecord::kAction | TaskRecord::kSubAction,
                [this, action](TaskRecord& r) { actions_.ChooseAction(r, action); });
}

void TaskList::SetSubAction(TaskId id, std::string title, std::string effects_action) {
  model_->Change(id, TaskRecord::kSubAction, [&](TaskRecord& r) {
    r.sub_action = std::move(title);
    r.effects_action = std::move(effects_action);
  });
}

void TaskList::ReloadSubActions(TaskId id) {
  // The action's list is read again: its views list it again.
  model_->Change(id, TaskRecord::kAction | TaskRecord::kSubAction, [this](TaskRecord& r) {
    const std::vector<SubActionChoice> listed = actions_.Choices(r.action);
    const std::string chosen = r.sub_action;
    HostActions::ChooseFirst(r, listed);
    HostActions::ChooseSubAction(r, chosen, listed);
  });
}

void TaskList::FindSubActionAgain(TaskId id, const std::vector<SubActionChoice>& listed) {
  model_->Change(id, TaskRecord::kNoField, [&listed](TaskRecord& r) {
    if (!r.sub_action.empty()) HostActions::ChooseSubAction(r, r.sub_action, listed);
  });
}
