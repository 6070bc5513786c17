// After a jump of the system clock (a sleep, the clock set forward), each
// running task's worker reports the run the jump passed over, within a second
// of the wake-up. This waits until they have all reported, then applies the
// missed-run rule to them together, as a restart after the same gap would.
// A child of its owner; points at the task list, which must outlive it.
// User-interface thread only.
#pragma once

#include <QObject>
#include <utility>
#include <vector>

#include "TaskListModel.h"
#include "cronkit/time.h"

class QTimer;
class TaskList;

class ClockJumpSettling : public QObject {
  Q_OBJECT

 public:
  ClockJumpSettling(TaskList& list, QObject* parent);

  // How long after the first report the others have to come in: every worker
  // passes within a second of the wake-up. Replaceable for the tests; set
  // before one is made.
  static int settle_ms;

  QTimer* Timer() const { return timer_; }

 private:
  void Report(TaskId id, cronkit::SysTime missed);
  void Settle();

  TaskList& list_;
  QTimer* timer_;  // child; runs while reports come in
  // The tasks that reported, with the run each missed, in the order they came.
  std::vector<std::pair<TaskId, cronkit::SysTime>> reports_;
};
