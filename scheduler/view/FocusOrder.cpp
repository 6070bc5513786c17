#include "FocusOrder.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace focusorder {

namespace {

// The focus policy a widget had before it was taken out of Tab's way; only
// such widgets carry it.
constexpr char kReachablePolicy[] = "focusorder_reachable_policy";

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

// Tab reaches `widget` and its descendants, or passes them by; a click that
// gave one of them the focus still does.
void SetReachable(QWidget* widget, bool reachable) {
  const QVariant kept = widget->property(kReachablePolicy);
  if (reachable && kept.isValid()) {
    widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
    widget->setProperty(kReachablePolicy, QVariant());
  } else if (!reachable && !kept.isValid() && (widget->focusPolicy() & Qt::TabFocus)) {
    const Qt::FocusPolicy policy = widget->focusPolicy();
    widget->setProperty(kReachablePolicy, static_cast<int>(policy));
    widget->setFocusPolicy((policy & Qt::ClickFocus) ? Qt::ClickFocus : Qt::NoFocus);
  }
  for (QObject* child : widget->children()) {
    auto* child_widget = qobject_cast<QWidget*>(child);
    if (child_widget && !child_widget->isWindow()) SetReachable(child_widget, reachable);
  }
}

void SetButtonsReachable(QTabBar* bar, int index, bool reachable) {
  for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
    if (QWidget* button = bar->tabButton(index, side)) SetReachable(button, reachable);
}

// Each call moves the second widget to just after the first.
void Chain(const std::vector<QWidget*>& order) {
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

void Arrange(QTabWidget* tabs, QWidget* last) {
  QTabBar* bar = tabs->tabBar();
  const int current = tabs->currentIndex();
  // Tab 0 is the panel's fixed tab; its button is always in reach.
  for (int i = 1; i < bar->count(); ++i) SetButtonsReachable(bar, i, i == current);

  std::vector<QWidget*> order{bar};
  if (bar->count() > 0) AppendButtons(bar, 0, order);
  if (QWidget* corner = tabs->cornerWidget(Qt::TopRightCorner)) AppendStops(corner, order);
  if (current > 0) AppendButtons(bar, current, order);
  if (QWidget* page = tabs->currentWidget()) AppendStops(page, order);
  if (last) order.push_back(last);
  Chain(order);
}

}  // namespace focusorder
