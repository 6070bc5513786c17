/*
 * Holds at most one closed task until it is taken, withdrawn, replaced or timed out, the timeout
 * going through Withdraw.
 */
#include "CloseUndo.h"

#include <QTimer>
#include <utility>

#include "PluginLog.h"

int CloseUndo::offer_ms = 10000;

CloseUndo::CloseUndo(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { pluginlog::Guarded("Closing a task", [this] { Withdraw(); }); });
}

void CloseUndo::Offer(Closed offered) {
  closed_ = std::move(offered);
  // A later close starts the time again, for the task it offers.
  timer_->start(offer_ms);
}

std::optional<CloseUndo::Closed> CloseUndo::Take() {
  // Emptied before Ended goes out, so its slots find Offering false; a second Take emits nothing.
  std::optional<Closed> taken = std::exchange(closed_, std::nullopt);
  if (taken) {
    timer_->stop();
    emit Ended();
  }
  return taken;
}

void CloseUndo::Withdraw() {
  timer_->stop();
  closed_.reset();
  emit Ended();
}
