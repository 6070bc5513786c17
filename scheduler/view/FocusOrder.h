// Puts the scheduler panel's Tab order in the order of its drawing: the tab
// bar, the widgets in each tab's button slot from left to right, the page
// shown below, then the widget under the tabs. Only rearranges Qt's focus
// chain; owns nothing. User-interface thread only.
#pragma once

class QTabWidget;
class QWidget;

namespace focusorder {

// Orders the tab bar, every tab's buttons, the page shown and `last`. The
// pages not shown are left where they are: Tab passes over hidden widgets,
// and each call of Qt's setTabOrder on a page's widget can walk much of the
// window's focus chain, so ordering every page made a restore of 1,000 tasks
// six times slower. Within a page or a button slot, the order is that in
// which the widgets were made.
void Arrange(QTabWidget* tabs, QWidget* last);

// Moves the page shown now between the tab bar's last button and `last`; for
// each change of the current tab.
void ArrangeShownPage(QTabWidget* tabs, QWidget* last);

}  // namespace focusorder
