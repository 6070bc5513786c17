#include "FocusOrder.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <vector>

namespace focusorder {

namespace {

// The widget's focusable descendants in their present Tab order. A widget
// joins the chain with its descendants in one piece, so they follow it.
void AppendDescendants(QWidget* widget, std::vector<QWidget*>& order) {
  for (QWidget* next = widget->nextInFocusChain(); next != widget && widget->isAncestorOf(next);
       next = next->nextInFocusChain())
    if (next->focusPolicy() != Qt::NoFocus) order.push_back(next);
}

void AppendWithDescendants(QWidget* widget, std::vector<QWidget*>& order) {
  if (widget->focusPolicy() != Qt::NoFocus) order.push_back(widget);
  AppendDescendants(widget, order);
}

}  // namespace

void Arrange(QTabWidget* tabs, QWidget* last) {
  QTabBar* bar = tabs->tabBar();
  std::vector<QWidget*> order{bar};
  for (int i = 0; i < bar->count(); ++i)
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = bar->tabButton(i, side)) AppendWithDescendants(button, order);
  for (int i = 0; i < tabs->count(); ++i) AppendDescendants(tabs->widget(i), order);
  if (last) order.push_back(last);
  // Each call moves the second widget to just after the first.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace focusorder
