#include "TabBarScroll.h"

#include <QApplication>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>

namespace tabbarscroll {

namespace {

// The tab button slot widget of `bar` that holds `focused`, or null.
QWidget* SlotHolding(QTabBar* bar, QWidget* focused) {
  QWidget* held = focused;
  while (held && held->parentWidget() != bar) held = held->parentWidget();
  if (!held) return nullptr;
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabButton(i, QTabBar::RightSide) == held || bar->tabButton(i, QTabBar::LeftSide) == held) return held;
  return nullptr;
}

// The part of the bar that shows tabs: the scroll buttons, when shown, lie
// over its end.
QRect TabsShown(QTabBar* bar) {
  QRect shown = bar->rect();
  for (QToolButton* arrow : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!arrow->isVisible() || SlotHolding(bar, arrow)) continue;
    const QRect over = arrow->geometry();
    if (over.left() > shown.center().x())
      shown.setRight(std::min(shown.right(), over.left() - 1));
    else
      shown.setLeft(std::max(shown.left(), over.right() + 1));
  }
  return shown;
}

void ScrollTo(QTabBar* bar, QWidget* slot) {
  // Each press scrolls by at most one tab; a press that brings it no closer
  // ends it, whatever the bar's direction.
  for (int presses = 0; presses <= bar->count(); ++presses) {
    const QRect shown = TabsShown(bar);
    const QRect at = slot->geometry();
    if (shown.contains(at)) return;
    const bool before = at.left() < shown.left();
    auto* arrow = bar->findChild<QToolButton*>(before ? QStringLiteral("ScrollLeftButton")
                                                      : QStringLiteral("ScrollRightButton"),
                                               Qt::FindDirectChildrenOnly);
    if (!arrow || !arrow->isEnabled() || !arrow->isVisible()) return;
    const int off = before ? shown.left() - at.left() : at.right() - shown.right();
    arrow->click();
    const QRect moved = slot->geometry();
    const int now_off = before ? shown.left() - moved.left() : moved.right() - shown.right();
    if (now_off >= off) return;
  }
}

}  // namespace

void KeepFocusInView(QTabBar* bar) {
  QObject::connect(qApp, &QApplication::focusChanged, bar, [bar](QWidget*, QWidget* now) {
    if (!now || !bar->isVisible()) return;
    if (QWidget* slot = SlotHolding(bar, now)) ScrollTo(bar, slot);
  });
}

}  // namespace tabbarscroll
