// Reaches the main view's seams for its tests and benchmarks: the restore,
// save, jump-settle and undo delays, and what the view did. Set the seams
// before a view is made; user-interface thread only. The present is no seam:
// a test hands the view the clocks it wants.
#pragma once

#include <QTimer>
#include <cstdint>
#include <utility>

#include "SchedulerMainView.h"

class SchedulerMainViewTestAccess {
 public:
  struct Seams {
    int restore_delay_ms;
    int save_delay_ms;
  };
  // Installs `seams`; returns the ones that were in place.
  static Seams Swap(Seams seams) {
    std::swap(SchedulerMainView::restore_delay_ms, seams.restore_delay_ms);
    std::swap(SchedulerMainView::save_delay_ms, seams.save_delay_ms);
    return seams;
  }
  static QTimer* RestoreTimer(SchedulerMainView& view) { return view.restore_timer; }
  static std::uint64_t SavesWritten(const SchedulerMainView& view) { return view.saves_written; }
  static int SwapJumpSettle(int ms) {
    std::swap(SchedulerMainView::jump_settle_ms, ms);
    return ms;
  }
  static QTimer* JumpTimer(SchedulerMainView& view) { return view.jump_timer; }
  // How long the undo bar offers a closed task back; returns the one in place.
  static int SwapUndoDelay(int ms) {
    std::swap(SchedulerMainView::undo_delay_ms, ms);
    return ms;
  }
  static QTimer* UndoTimer(SchedulerMainView& view) { return view.undo_timer; }
};
