#include "BulkTabs.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QtGlobal>
#include <cstring>

#include "BuildInfo.h"

// Qt has no public way to set the buttons of many tabs with one layout, so the
// buttons are put into the tab bar's own records directly, through Qt's private
// header (the Debian package qtbase5-private-dev, which matches the installed
// Qt exactly). Fast() keeps this to the very Qt version and build it was
// compiled against; any other takes the public way.
#include <QtWidgets/private/qtabbar_p.h>

namespace {

QTabBarPrivate* Records(QTabBar* bar) { return static_cast<QTabBarPrivate*>(QObjectPrivate::get(bar)); }

// Puts `child`, the last child of its parent, first, as QWidget::lower()
// does, but without lower()'s search of every sibling for it and its move of
// all of them: then lower() finds it there at once and does the rest of what
// it does. Qt lowers each page of a stack and each tab's button as it is
// added, which made every tab cost as much as the tabs before it.
void LowerLast(QWidget* child) {
  QObjectList& siblings = QObjectPrivate::get(child->parentWidget())->children;
  if (!siblings.isEmpty() && siblings.last() == child) {
    siblings.removeLast();
    siblings.prepend(child);
  }
  child->lower();
}

// Added between two rounds of handling the events posted meanwhile.
constexpr int kTabsPerRound = 1000;

// What QTabBar::insertTab does for a tab appended to a hidden plain tab bar,
// but its pass over every tab, which moves on the tab last current before
// each one at or past the new tab: at the end there is none. Qt's own call
// where it would do more (a first tab, a press under way, hiding itself).
int AppendTab(QTabBar* bar) {
  QTabBarPrivate* d = Records(bar);
  if (d->tabList.isEmpty() || bar->isVisible() || d->autoHide || d->pressedIndex != -1 ||
      d->closeButtonOnTabs || bar->metaObject() != &QTabBar::staticMetaObject)
    return bar->insertTab(bar->count(), QString());
  d->tabList.append(QTabBarPrivate::Tab(QIcon(), QString()));
  const int index = d->tabList.count() - 1;
  d->firstVisible = qMax(qMin(index, d->firstVisible), 0);
  d->lastVisible = index;
  d->layoutDirty = true;
  return index;
}

}  // namespace

bool BulkTabs::Fast() {
  // Decided once: a constructor and its destructor take the same way.
  // LUMORA_BULKTABS=off asks for the public way, so that it is tested too.
  static const bool fast = std::strcmp(qVersion(), QT_VERSION_STR) == 0 && *BuildInfo::kQtBuild != '\0' &&
                           std::strcmp(QLibraryInfo::build(), BuildInfo::kQtBuild) == 0 &&
                           qgetenv("LUMORA_BULKTABS") != "off";
  return fast;
}

BulkTabs::BulkTabs(QTabWidget* tabs)
    : tabs_(tabs), bar_was_hidden_(tabs->tabBar()->isHidden()), closable_(tabs->tabsClosable()) {
  // Nothing added is painted before the end: the pages are added hidden,
  // and the buttons to a hidden tab bar. (Updates turned off and on again
  // would mark every widget of every tab to be painted, and the painting
  // clips each against all its siblings: n^2 for the buttons on one bar.)
  //
  // A hidden tab bar defers the layout that inserting a tab asks for; a hidden
  // tab widget its own, which would lay out the bar all the same. Not while it
  // holds the focus: hiding it would end an edit under way.
  QWidget* focus = QApplication::focusWidget();
  hid_tabs_ = tabs_->isVisible() && !(focus && tabs_->isAncestorOf(focus));
  if (hid_tabs_) tabs_->hide();
  tabs_->tabBar()->hide();
  // Nor does an inserted tab get a close button of its own: its button is set
  // right after. (setTabsClosable(false) would delete every button.)
  if (Fast()) {
    Records(tabs_->tabBar())->closeButtonOnTabs = false;
    // Its stack of pages, by the name this very Qt gives it, for Add to fill.
    stack_ = tabs_->findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"), Qt::FindDirectChildrenOnly);
  } else {
    // Qt's own way lays out every tab with a button for each button set,
    // asking the style about each; a style sheet's style takes twice as
    // long to answer. Set again at the end, which restyles each widget on
    // the bar once.
    QTabBar* bar = tabs_->tabBar();
    style_sheet_ = bar->styleSheet();
    if (!style_sheet_.isEmpty()) bar->setStyleSheet(QString());
  }
  if (!Fast() && closable_) {
    // Qt's own way gives each tab inserted a close button, and lays out every
    // tab for it. Turned off meanwhile, which deletes the buttons on the
    // close buttons' side: those there are taken off their tabs first and
    // given back after. Where close buttons go on the left, the tabs' own
    // buttons would be replaced by new close buttons at the end, one layout
    // each: those keep theirs.
    QTabBar* bar = tabs_->tabBar();
    if (bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar) == QTabBar::RightSide) {
      std::vector<QWidget*> kept;
      for (int index = 0; index < bar->count(); ++index) {
        kept.push_back(bar->tabButton(index, QTabBar::RightSide));
        if (kept.back()) bar->setTabButton(index, QTabBar::RightSide, nullptr);
      }
      tabs_->setTabsClosable(false);
      for (int index = 0; index < bar->count(); ++index) {
        QWidget* button = kept[static_cast<std::size_t>(index)];
        if (!button) continue;
        const bool was_hidden = button->isHidden();
        bar->setTabButton(index, QTabBar::RightSide, button);
        if (was_hidden) button->hide();
      }
      close_again_ = true;
    }
  }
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
  } else {
    // Hidden bar: only marked for the one layout its showing makes.
    for (int index : kept_out_) bar->setTabVisible(index, true);
    // Every tab has its button on the close buttons' side: none is made.
    if (close_again_) tabs_->setTabsClosable(true);
    if (!style_sheet_.isEmpty()) bar->setStyleSheet(style_sheet_);
  }
  if (!bar_was_hidden_) bar->show();
  if (hid_tabs_) tabs_->show();
  // Each widget shown posts a repaint of itself, and each such repaint is
  // clipped against every sibling above it: for the buttons of n new tabs on
  // one bar, n^2, most of a restore of 10,000 tasks. They are dropped (they
  // are the thread's own; Qt offers no cheaper way to tell them apart), and
  // every window is repainted whole instead, which covers them and any other.
  if (added_ && (hid_tabs_ || !bar_was_hidden_)) {
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->update();
  }
  // The tab widget's one layout for the new tabs, now rather than once the
  // events posted meanwhile are handled: the fast way added them past it, and
  // either way it laid itself out with the tab bar hidden.
  if (added_) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(tabs_, &request);
  }
}

QWidget* BulkTabs::Pages() const {
  if (stack_) return stack_;
  return tabs_->widget(0) ? tabs_->widget(0)->parentWidget() : tabs_;
}

void BulkTabs::HandlePostedEvents() {
  // The tab widget's layout waits for the end; the rest would come all the
  // same once the event loop ran.
  QCoreApplication::removePostedEvents(tabs_, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents();
}

int BulkTabs::Add(QWidget* page, QWidget* button) {
  QTabBar* bar = tabs_->tabBar();
  added_ = true;
  // Posting an event looks through every event posted and not yet handled
  // for one to merge it with, and the widgets made for each tab post theirs:
  // left until the end, each tab cost as much as all the tabs before it.
  if (++added_this_round_ == kTabsPerRound) {
    added_this_round_ = 0;
    HandlePostedEvents();
  }
  int index = 0;
  if (stack_) {
    // What QTabWidget::insertTab does, but its layout, which asks for the
    // current tab's place and so lays out every tab: the tab widget lays
    // itself out that way after each tab while it is shown, that is while it
    // holds the focus (see the constructor). A subclass's tabInserted is not
    // called: the tab widgets here are plain ones.
    if (page->parentWidget() == stack_) LowerLast(page);
    index = stack_->insertWidget(tabs_->count(), page);
    AppendTab(bar);
  } else {
    index = tabs_->insertTab(tabs_->count(), page, QString());
  }
  if (!Fast()) {
    // Each setTabButton lays out every tab, and nothing public defers that:
    // a tab kept out of sight until the end costs it no size of its own,
    // which takes the most of the time (the pass over it stays). A current
    // tab hidden (the first one into an empty bar) stays current: no visible
    // tab could take its place.
    bar->setTabVisible(index, false);
    kept_out_.push_back(index);
    // The close button insertTab gave the tab goes: the fast way makes none.
    QWidget* left = bar->tabButton(index, QTabBar::LeftSide);
    QWidget* right = bar->tabButton(index, QTabBar::RightSide);
    bar->setTabButton(index, QTabBar::RightSide, button);
    delete right;
    if (left) {
      bar->setTabButton(index, QTabBar::LeftSide, nullptr);
      delete left;
    }
    return index;
  }
  // What setTabButton does, but its layout of all tabs, which waits for the end.
  button->setParent(bar);
  LowerLast(button);
  button->show();
  QTabBarPrivate::Tab& tab = Records(bar)->tabList[index];
  if (tab.rightWidget) tab.rightWidget->hide();
  tab.rightWidget = button;
  last_ = index;
  last_button_ = button;
  return index;
}
