#include "FocusOrder.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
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

// Each call moves the second widget to just after the first.
void Chain(const std::vector<QWidget*>& order) {
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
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
