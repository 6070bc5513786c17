/*
 * Turns a burst of changes into one SaveDue.
 */
#include "SaveDebounce.h"

#include <QTimer>

#include "PluginLog.h"

int SaveDebounce::delay_ms = 500;

SaveDebounce::SaveDebounce(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    // The mark stays set here: only Saved clears it, so a change whose save failed is still
    // pending.
    if (pending_) emit SaveDue();
  });
}

void SaveDebounce::MarkChanged() {
  pending_ = true;
  // Not restarted by later changes.
  if (!timer_->isActive()) timer_->start(delay_ms);
}

void SaveDebounce::Saved() {
  pending_ = false;
  timer_->stop();
}
