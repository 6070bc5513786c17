#include "MissedRunRule.h"

#include "PluginLog.h"
#include "TaskList.h"

namespace MissedRuns {

ScanResult Scan(const std::vector<TaskRunState>& tasks, cronkit::SysTime now) {
  ScanResult result;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TaskRunState& task = tasks[i];
    if (task.next_run == cronkit::SysTime{} || !task.running || !(task.next_run < now)) continue;
    // Strictly greater: of equal next runs the leftmost stays chosen.
    if (!result.chosen || task.next_run > tasks[*result.chosen].next_run) result.chosen = i;
    result.missed.push_back(i);
  }
  return result;
}

void CatchUp(TaskList& list, const std::vector<TaskId>& tasks, const std::vector<TaskRunState>& states) {
  const ScanResult scan = Scan(states, list.Clocks().system_now());
  // One task's update changes no other task's next run or state, so what was
  // scanned stays what each task would report here.
  for (std::size_t index : scan.missed)
    if (list.Model().Contains(tasks[index])) list.Runner(tasks[index]).RecalculateNextRun();
  if (!scan.chosen) return;
  const TaskId chosen = tasks[*scan.chosen];
  if (!list.Model().Contains(chosen)) return;
  pluginlog::PrintLine({"[LumoraSchedulerPlugin] Running Missed Task ", pluginlog::Outside(list.Model().Record(chosen).name)});
  list.Runner(chosen).TaskFunction();
}

}  // namespace MissedRuns
