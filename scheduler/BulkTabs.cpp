#include "BulkTabs.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QtGlobal>
#include <cstring>

// Qt has no public way to set the buttons of many tabs with one layout, so the
// buttons are put into the tab bar's own records directly, through Qt's private
// header (the Debian package qtbase5-private-dev, which matches the installed
// Qt exactly). Fast() keeps this to the very Qt version it was compiled
// against; any other takes the public way.
#include <QtWidgets/private/qtabbar_p.h>

namespace {

QTabBarPrivate* Records(QTabBar* bar) { return static_cast<QTabBarPrivate*>(QObjectPrivate::get(bar)); }

}  // namespace

bool BulkTabs::Fast() { return std::strcmp(qVersion(), QT_VERSION_STR) == 0; }

BulkTabs::BulkTabs(QTabWidget* tabs)
    : tabs_(tabs), bar_was_hidden_(tabs->tabBar()->isHidden()), closable_(tabs->tabsClosable()) {
  tabs_->setUpdatesEnabled(false);
  // A hidden tab bar defers the layout that inserting a tab asks for; a hidden
  // tab widget its own, which would lay out the bar all the same. Not while it
  // holds the focus: hiding it would end an edit under way.
  QWidget* focus = QApplication::focusWidget();
  hid_tabs_ = tabs_->isVisible() && !(focus && tabs_->isAncestorOf(focus));
  if (hid_tabs_) tabs_->hide();
  tabs_->tabBar()->hide();
  // Nor does an inserted tab get a close button of its own: its button is set
  // right after. (setTabsClosable(false) would delete every button.)
  if (Fast()) Records(tabs_->tabBar())->closeButtonOnTabs = false;
}

BulkTabs::~BulkTabs() {
  QTabBar* bar = tabs_->tabBar();
  if (Fast()) {
    Records(bar)->closeButtonOnTabs = closable_;
    // The one layout of every tab, and the last button set as Qt sets it
    // (which hides the button it replaces, so it must not find it there).
    if (last_ >= 0) {
      Records(bar)->tabList[last_].rightWidget = nullptr;
      bar->setTabButton(last_, QTabBar::RightSide, last_button_);
    }
  }
  if (!bar_was_hidden_) bar->show();
  if (hid_tabs_) tabs_->show();
  tabs_->setUpdatesEnabled(true);
}

QWidget* BulkTabs::Pages() const { return tabs_->widget(0) ? tabs_->widget(0)->parentWidget() : tabs_; }

int BulkTabs::Add(QWidget* page, QWidget* button) {
  const int index = tabs_->insertTab(tabs_->count(), page, QString());
  QTabBar* bar = tabs_->tabBar();
  if (!Fast()) {
    bar->setTabButton(index, QTabBar::RightSide, button);
    return index;
  }
  // What setTabButton does, but its layout of all tabs, which waits for the end.
  button->setParent(bar);
  button->lower();
  button->show();
  QTabBarPrivate::Tab& tab = Records(bar)->tabList[index];
  if (tab.rightWidget) tab.rightWidget->hide();
  tab.rightWidget = button;
  last_ = index;
  last_button_ = button;
  return index;
}
