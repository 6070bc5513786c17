// The panel's one spoken channel: texts for a screen reader to speak when
// something changes that the focus does not show (a task started, a closed
// task's undo offer, a rejected expression, a message bar, the finder's count).
//
// It is a label shown to assistive technology as a notification and to no one
// else (one pixel, drawn in nothing): for each text it is hidden and shown
// again with the text, which screen readers speak as they speak a desktop
// notification. A change of an accessible name or description, which Qt also
// sends, is not spoken by every screen reader unless the changed object has
// the focus.
//
// The panel owns one (a Qt child); any widget inside the panel reaches it with
// Announcer::Announce(widget, text). Texts given in one turn of the event
// loop are spoken as one, and a text follows the one before it only after a
// short gap, so that a screen reader that reads the notification late still
// reads each text once. User-interface thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

class QTimer;

class Announcer : public QLabel {
  Q_OBJECT

 public:
  // The shortest time between two texts shown; replaceable for the tests,
  // set before one is made.
  static int gap_ms;

  explicit Announcer(QWidget* panel);

  // Speaks `text` soon; an empty text is nothing to say.
  void Say(const QString& text);

  // Speaks `text` through the announcer of the panel that `inside` is in;
  // nothing when it is in none. The one call the panel's parts make.
  static void Announce(const QWidget* inside, const QString& text);

  // The announcer of the panel `inside` is in, or null.
  static Announcer* Of(const QWidget* inside);

 signals:
  // A text was shown for assistive technology to speak.
  void Spoken(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowNext();

  QTimer* timer_;  // child; runs while texts wait
  QStringList waiting_;
  bool recently_shown_ = false;  // a text went out less than gap_ms ago
};
