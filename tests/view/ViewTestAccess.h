// Reaches the main view's seams for its tests and benchmarks: the restore,
// save, jump-settle and undo delays, and what the view did. Set the seams
// before a view is made; user-interface thread only. The present is no seam:
// a test hands the view the clocks it wants.
#pragma once

#include <QTimer>
#include <cstdint>
#include <utility>

#include "ClockJumpSettling.h"
#include "CloseUndo.h"
#include "SaveDebounce.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "TaskList.h"

class SchedulerMainViewTestAccess {
 public:
  struct Seams {
    int restore_delay_ms;
    int save_delay_ms;
  };
  // Installs `seams`; returns the ones that were in place.
  static Seams Swap(Seams seams) {
    std::swap(SchedulerMainView::restore_delay_ms, seams.restore_delay_ms);
    std::swap(SaveDebounce::delay_ms, seams.save_delay_ms);
    return seams;
  }
  static QTimer* RestoreTimer(SchedulerMainView& view) { return view.restore_timer; }
  static std::uint64_t SavesWritten(const SchedulerMainView& view) { return view.saves_written; }
  static int SwapJumpSettle(int ms) {
    std::swap(ClockJumpSettling::settle_ms, ms);
    return ms;
  }
  static QTimer* JumpTimer(SchedulerMainView& view) { return view.jumps->Timer(); }
  // How long the undo bar offers a closed task back; returns the one in place.
  static int SwapUndoDelay(int ms) {
    std::swap(CloseUndo::offer_ms, ms);
    return ms;
  }
  static QTimer* UndoTimer(SchedulerMainView& view) { return view.undo->Timer(); }
  static void ShowFailure(SchedulerMainView& view, const QString& text) { view.ShowFailure(text); }
  // A new task at the end of the view's list, with its form but no tab yet,
  // for AddTask.
  static ScheduledTask* NewTask(SchedulerMainView& view) {
    TaskList& list = view.Tasks();
    return new ScheduledTask(list, list.New(list.Model().Count()));
  }
};
