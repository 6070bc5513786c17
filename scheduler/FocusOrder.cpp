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

}  // namespace

void Arrange(QTabWidget* tabs, QWidget* last) {
  QTabBar* bar = tabs->tabBar();
  std::vector<QWidget*> order{bar};
  for (int i = 0; i < bar->count(); ++i)
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = bar->tabButton(i, side)) AppendStops(button, order);
  for (int i = 0; i < tabs->count(); ++i) AppendStops(tabs->widget(i), order);
  if (last) order.push_back(last);
  // Each call moves the second widget to just after the first.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace focusorder
