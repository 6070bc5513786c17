// Puts the scheduler panel's Tab order in the order of its drawing: the tab
// bar, the fixed first tab's button, the tab widget's corner buttons, the
// shown task's header, the page shown below, then the widget under the tabs.
// The headers of the tabs not shown are left out of Tab's way. Only changes
// Qt's focus chain and focus policies; owns nothing. User-interface thread only.
#pragma once

class QTabWidget;
class QWidget;

namespace focusorder {

// Orders the tab bar, the first tab's buttons, the corner widget's, the
// current tab's buttons, the page shown and `last`; for each change of the
// tabs or of the current tab. Tab passes over hidden pages, but the buttons
// of the other tabs are drawn and would take the focus, so that Space could
// start a task whose form is not shown: their widgets keep the focus on a
// click and lose it by Tab until their tab is current again. The pages not
// shown are not placed: each call of Qt's setTabOrder on a page's widget can
// walk much of the window's focus chain, so ordering every page made a
// restore of 1,000 tasks six times slower. Within a page or a button slot,
// the order is that in which the widgets were made.
void Arrange(QTabWidget* tabs, QWidget* last);

}  // namespace focusorder
