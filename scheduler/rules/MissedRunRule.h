// The missed-run rule: of the running tasks whose planned run passed while
// nothing could make it (the host was closed, the machine slept, the clock was
// set forward), only the one whose latest missed run is the latest of all
// runs, once, since the latest planned state is what the lights should show;
// every missed task is planned again from now. The restore and a jump of the
// clock share it. The scan is a pure function on plain values; CatchUp applies
// it to a task list.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "TaskListModel.h"
#include "cronkit/time.h"

class TaskList;

namespace MissedRuns {

struct TaskRunState {
  cronkit::SysTime next_run{};  // the epoch means none
  bool running = false;
  // The latest run the task missed, from next_run on and before now: a task
  // closed for days missed many. The epoch when not known; next_run then
  // stands for it.
  cronkit::SysTime latest_missed{};
};

struct ScanResult {
  std::vector<std::size_t> missed;    // indexes of every missed task, in order
  std::optional<std::size_t> chosen;  // the one to run: latest missed run, leftmost on ties
};

// A task is missed when it runs and has a next run strictly before now. The
// restore passes the next run each record held, before a start replaced it;
// after a jump of the clock, the run each task's worker saw the jump pass over.
ScanResult Scan(const std::vector<TaskRunState>& tasks, cronkit::SysTime now);

// The rule over `tasks` and what each missed (`states`, in the same order;
// their latest missed runs are found here), at the list's present: every
// missed task publishes its next run again, and the chosen one runs once,
// with the line "Running Missed Task" and its name. A task no longer in the
// list is passed over.
void CatchUp(TaskList& list, const std::vector<TaskId>& tasks, std::vector<TaskRunState> states);

}  // namespace MissedRuns
