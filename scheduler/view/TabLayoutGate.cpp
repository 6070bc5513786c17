/*
 * Weighs each layout request of the tab widget against a stored reading of its parts, and swallows
 * the request when nothing in that reading has changed.
 */
#include "TabLayoutGate.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

// The tab widget is parent as well as target, so it deletes the gate with itself and tabs_ never
// outlives what it points to.
TabLayoutGate::TabLayoutGate(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) { tabs->installEventFilter(this); }

// A null widget gives a default Part with present false, so two readings without a corner widget
// compare equal, and one set later makes them differ.
TabLayoutGate::Part TabLayoutGate::Read(const QWidget* widget) {
  Part part;
  if (!widget) return part;
  part.present = true;
  // isHidden tells whether the widget itself was hidden, not whether an ancestor is, so hiding the
  // whole window does not count as a change.
  part.hidden = widget->isHidden();
  part.hint = widget->sizeHint();
  part.minimum_hint = widget->minimumSizeHint();
  part.minimum = widget->minimumSize();
  part.maximum = widget->maximumSize();
  part.policy = widget->sizePolicy();
  return part;
}

TabLayoutGate::Reading TabLayoutGate::Read() const {
  // The tab widget's own stack of pages, made with it.
  const auto* pages = tabs_->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Parts are compared position by position, so this order must stay the same from one reading to
  // the next.
  return Reading{{Read(tabs_->tabBar()), Read(pages), Read(tabs_->cornerWidget(Qt::TopLeftCorner)),
                  Read(tabs_->cornerWidget(Qt::TopRightCorner))},
                 tabs_->size()};
}

// Returning true ends the event here, before the tab widget handles it; false passes it on. Events
// other than LayoutRequest go through without a reading being taken.
bool TabLayoutGate::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tabs_ || event->type() != QEvent::LayoutRequest) return false;
  Reading now = Read();
  // laid_out_ is empty until the first request, which therefore goes through.
  if (laid_out_ && *laid_out_ == now) return true;  // nothing to lay out anew
  // Stored only when the request goes on, so later requests are measured against the last layout
  // the tab widget was allowed to make, not against the last request seen.
  laid_out_ = std::move(now);
  return false;
}
