// The save debounce: every change of what the task file holds marks the list
// as changed, and one save follows within the delay, however many changes come
// first; later changes do not put it off, so a steady stream of runs is still
// saved every delay. A save that fails leaves the list marked, to be tried
// again with the next change or when the panel goes. A child of its owner,
// which does the save on SaveDue. User-interface thread only.
#pragma once

#include <QObject>

class QTimer;

class SaveDebounce : public QObject {
  Q_OBJECT

 public:
  // Soon enough that a crash loses little, late enough that a second's worth
  // of runs of many tasks makes one write of the file rather than one each.
  // Replaceable for the tests; set before one is made.
  static int delay_ms;

  explicit SaveDebounce(QObject* parent);

  // Something the file holds changed: a save is due within the delay.
  void MarkChanged();
  // A change waits for its save, or a save failed.
  bool Pending() const { return pending_; }
  // The list was written (or the writer gave up on it): nothing waits now.
  void Saved();
  // The list could not be written now (it failed, or it must wait for the
  // restore): the change still waits, for the next change or the end.
  void Unsaved() { pending_ = true; }

 signals:
  void SaveDue();

 private:
  QTimer* timer_;  // child; runs while a change waits for its save
  bool pending_ = false;
};
