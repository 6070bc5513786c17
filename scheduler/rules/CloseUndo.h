// The undo of a close: the last task closed, as its whole stored record, the
// record as it was and the row it had, offered back for a while. One at a time: a later close makes
// the earlier one final. A child of its owner, which shows the offer and puts
// the task back. User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "TaskRecord.h"

class QTimer;

class CloseUndo : public QObject {
  Q_OBJECT

 public:
  // How long a closed task is offered back. Replaceable for the tests; set
  // before one is made.
  static int offer_ms;

  explicit CloseUndo(QObject* parent);

  struct Closed {
    nlohmann::json record;  // as the task file holds it, taken before the close
    int row = 0;
    QString name;
    // What the file does not hold and the task comes back with: its last run
    // and why it failed, and a text typed but not applied.
    TaskRecord as_it_was;
  };

  // Offers `closed` back from now, in place of any earlier offer.
  void Offer(Closed closed_);
  // The offer, which ends with it; none when there is none.
  std::optional<Closed> Take();
  // Ends the offer, if there is one.
  void Withdraw();
  bool Offering() const { return closed_.has_value(); }
  QTimer* Timer() const { return timer_; }

 signals:
  // The offer ended, taken, withdrawn or run out.
  void Ended();

 private:
  QTimer* timer_;  // child; runs while a task is offered back
  std::optional<Closed> closed_;
};
