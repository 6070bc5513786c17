#include "MissedRunRule.h"

#include <cstdint>
#include <memory>
#include <string>

#include "PluginLog.h"
#include "TaskList.h"
#include "TriggerText.h"

namespace MissedRuns {

namespace {

using cronkit::SysTime;

bool IsMissed(const TaskRunState& task, SysTime now) {
  return task.next_run != SysTime{} && task.running && task.next_run < now;
}

// The latest missed run as the scan compares it.
SysTime LatestMissed(const TaskRunState& task, SysTime now) {
  return task.latest_missed > task.next_run && task.latest_missed < now ? task.latest_missed : task.next_run;
}

// The latest run before `now` of a task under way on `expression` whose
// next run was `first`, before now; `first` when none later is found. The
// first run under way from an instant on is no earlier than from an earlier
// one, so the stretch from `first` to now is halved down to a second, to the
// latest start whose first run still came before now: some 40 searches for
// a year.
SysTime LatestRunBefore(const std::string& expression, SysTime first, SysTime now, const cronkit::Clocks& clocks) {
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(expression);
  if (!trigger) return first;
  constexpr std::int64_t kSecond = cronkit::kMicrosPerSecond;
  SysTime low = cronkit::start_of_second(first);
  const std::optional<SysTime> at_low = trigger->RunUnderWay(low, clocks);
  if (!at_low || !(*at_low < now)) return first;
  SysTime latest = *at_low;
  // From the second after now's on, every run is at or after now.
  SysTime high = cronkit::start_of_second(now);
  if (!cronkit::checked_add(high, cronkit::Duration{kSecond}, high)) return first;
  while (true) {
    const std::int64_t seconds = cronkit::saturating_difference(high, low).count() / kSecond;
    if (seconds <= 1) break;
    const SysTime middle = low + cronkit::Duration{seconds / 2 * kSecond};
    const std::optional<SysTime> run = trigger->RunUnderWay(middle, clocks);
    if (run && *run < now) {
      low = middle;
      latest = *run;
    } else {
      high = middle;
    }
  }
  return latest > first ? latest : first;
}

}  // namespace

ScanResult Scan(const std::vector<TaskRunState>& tasks, SysTime now) {
  ScanResult result;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TaskRunState& task = tasks[i];
    if (!IsMissed(task, now)) continue;
    // Strictly later: of equal missed runs the leftmost stays chosen.
    if (!result.chosen || LatestMissed(task, now) > LatestMissed(tasks[*result.chosen], now)) result.chosen = i;
    result.missed.push_back(i);
  }
  return result;
}

void CatchUp(TaskList& list, const std::vector<TaskId>& tasks, std::vector<TaskRunState> states) {
  const SysTime now = list.Clocks().system_now();
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    TaskRunState& state = states[i];
    if (!IsMissed(state, now)) continue;
    // Closed since the caller looked (the reports after a wake-up settle
    // for a while): nothing of it is left to run or to plan.
    if (!list.Model().Contains(tasks[i])) {
      state.running = false;
      continue;
    }
    // One task's update changes no other task's next run or state, so what
    // was scanned stays what each task would report here.
    list.Runner(tasks[i]).RecalculateNextRun();
    state.latest_missed = LatestRunBefore(list.Model().Record(tasks[i]).applied, state.next_run, now, list.Clocks());
  }
  const ScanResult scan = Scan(states, now);
  if (!scan.chosen) return;
  const TaskId chosen = tasks[*scan.chosen];
  pluginlog::PrintLine({"[LumoraSchedulerPlugin] Running Missed Task ", pluginlog::Outside(list.Model().Record(chosen).name)});
  list.Runner(chosen).TaskFunction();
}

}  // namespace MissedRuns
