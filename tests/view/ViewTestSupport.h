// Waits the panel's widget tests share: for the start-up restore, and for a
// window to be shown and active. User-interface thread only.
#pragma once

#include <KMessageWidget>
#include <QSignalSpy>
#include <QSize>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "ViewTestAccess.h"

namespace viewtest {

// Waits for the view's start-up restore; a spy connected now sees the
// timeout only after the view's own handler has run. False when no restore
// is pending or it did not come in time.
inline bool WaitForRestore(SchedulerMainView& view, int deadline_ms) {
  QTimer* timer = SchedulerMainViewTestAccess::RestoreTimer(view);
  if (!timer || !timer->isActive()) return false;
  QSignalSpy fired(timer, &QTimer::timeout);
  return fired.wait(deadline_ms);
}

// Shows `window` at `size` and waits until it is the active window, as the
// keyboard needs.
inline bool ShowActive(QWidget* window, QSize size = QSize(900, 600), int deadline_ms = 10000) {
  window->resize(size);
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window, deadline_ms);
}

// Whether a message bar of the panel ("message_bar", "undo_bar") shows: in
// view and not sliding out.
inline bool BarShows(QWidget* bar) {
  auto* message = qobject_cast<KMessageWidget*>(bar);
  return message && message->isVisible() && !message->isHideAnimationRunning();
}

// Waits until no bar of the view slides in or out.
inline bool BarsSettled(QWidget& view) {
  return QTest::qWaitFor([&] {
    for (const char* name : {"message_bar", "undo_bar"}) {
      auto* bar = view.findChild<KMessageWidget*>(QString::fromLatin1(name));
      if (!bar || bar->isShowAnimationRunning() || bar->isHideAnimationRunning()) return false;
    }
    return true;
  }, 10000);
}

// The whole text of a bar, which the bar itself may show shortened.
inline QString BarText(QWidget* bar) { return bar->property("messagebars_full_text").toString(); }

}  // namespace viewtest
