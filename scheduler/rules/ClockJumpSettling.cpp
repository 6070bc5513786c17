/*
 * Gathers the reports of runs passed over by a clock jump and hands them to the missed-run rule as
 * one batch, so that one task is chosen among them all.
 */
#include "ClockJumpSettling.h"

#include <QTimer>
#include <algorithm>

#include "MissedRunRule.h"
#include "PluginLog.h"
#include "TaskList.h"

int ClockJumpSettling::settle_ms = 1500;

ClockJumpSettling::ClockJumpSettling(TaskList& list, QObject* parent)
    : QObject(parent), list_(list), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { pluginlog::Guarded("Running a missed task", [this] { Settle(); }); });
  connect(&list, &TaskList::RunMissedInJump, this, [this](TaskId id, cronkit::SysTime missed) {
    pluginlog::Guarded("Noting a missed run", [&] { Report(id, missed); });
  });
}

void ClockJumpSettling::Report(TaskId id, cronkit::SysTime missed) {
  reports_.emplace_back(id, missed);
  // The first report sets the deadline: with 1500 ms, one arriving at 900 ms still settles at
  // 1500.
  if (!timer_->isActive()) timer_->start(settle_ms);
}

void ClockJumpSettling::Settle() {
  std::vector<TaskId> tasks;
  std::vector<MissedRuns::TaskRunState> states;
  for (const auto& [id, missed] : std::exchange(reports_, {})) {
    // A task closed meanwhile is gone, its runner with it; one that reported
    // twice counts once.
    if (!list_.Model().Contains(id)) continue;
    if (std::find(tasks.begin(), tasks.end(), id) != tasks.end()) continue;
    tasks.push_back(id);
    // Whether it runs is read now, not when it reported: a task stopped meanwhile is not caught
    // up.
    states.push_back({missed, list_.Runner(id).IsRunning()});
  }
  MissedRuns::CatchUp(list_, tasks, states);
}
