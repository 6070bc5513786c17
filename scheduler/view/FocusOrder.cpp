#include "FocusOrder.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace focusorder {

namespace {

// The widget, when the focus can go to it, else its descendants that it can
// go to, in the order of their making: the order a form is drawn in. A
// widget that takes the focus is one stop, whatever it is made of; windows
// (popups) are not part of it.
void AppendStops(QWidget* widget, std::vector<QWidget*>& order) {
  if (widget->focusPolicy() != Qt::NoFocus) {
    order.push_back(widget);
    return;
  }
  for (QObject* child : widget->children()) {
    auto* child_widget = qobject_cast<QWidget*>(child);
    if (child_widget && !child_widget->isWindow()) AppendStops(child_widget, order);
  }
}

void AppendButtons(QTabBar* bar, int index, std::vector<QWidget*>& order) {
  for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
    if (QWidget* button = bar->tabButton(index, side)) AppendStops(button, order);
}

// The next widget along the chain that the focus can go to; itself if none.
QWidget* NextStop(QWidget* widget) {
  for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
    if (next->focusPolicy() != Qt::NoFocus) return next;
  return widget;
}

QWidget* PreviousStop(QWidget* widget) {
  for (QWidget* previous = widget->previousInFocusChain(); previous != widget;
       previous = previous->previousInFocusChain())
    if (previous->focusPolicy() != Qt::NoFocus) return previous;
  return widget;
}

// Qt's setTabOrder(a, b) moves b alone to just after a, and walks back from b
// over the widgets that take no focus first. Moved stop by stop, a run of
// stops that already follow each other (a restore's headers, made in order)
// would leave its pages and headers behind as a gap that grows with every
// call and that each later call walks: n^2 for n tasks. So a run in order
// stays where it is, and the fewer stops move: those before it to just
// before it, or it to just after them.
void Chain(const std::vector<QWidget*>& order) {
  std::size_t joined = 1;  // order[0, joined) follow each other
  while (joined < order.size()) {
    std::size_t end = joined + 1;  // order[joined, end) follow each other
    while (end < order.size() && NextStop(order[end - 1]) == order[end]) ++end;
    if (NextStop(order[joined - 1]) != order[joined]) {
      QWidget* before_run = PreviousStop(order[joined]);
      const auto placed = order.begin() + static_cast<std::ptrdiff_t>(joined);
      if (joined <= end - joined && std::find(order.begin(), placed, before_run) == placed) {
        QWidget::setTabOrder(before_run, order[0]);
        for (std::size_t i = 1; i < joined; ++i) QWidget::setTabOrder(order[i - 1], order[i]);
      } else {
        for (std::size_t i = joined; i < end; ++i) QWidget::setTabOrder(order[i - 1], order[i]);
      }
    }
    joined = end;
  }
}

}  // namespace

void Arrange(QTabWidget* tabs, QWidget* last) {
  QTabBar* bar = tabs->tabBar();
  std::vector<QWidget*> order{bar};
  for (int i = 0; i < bar->count(); ++i) AppendButtons(bar, i, order);
  if (QWidget* page = tabs->currentWidget()) AppendStops(page, order);
  if (last) order.push_back(last);
  Chain(order);
}

void ArrangeShownPage(QTabWidget* tabs, QWidget* last) {
  QTabBar* bar = tabs->tabBar();
  std::vector<QWidget*> order;
  for (int i = bar->count() - 1; i >= 0 && order.empty(); --i) AppendButtons(bar, i, order);
  // Only the last stop of the buttons is wanted: the page goes after it.
  QWidget* after = order.empty() ? bar : order.back();
  order.assign({after});
  if (QWidget* page = tabs->currentWidget()) AppendStops(page, order);
  if (last) order.push_back(last);
  Chain(order);
}

}  // namespace focusorder
