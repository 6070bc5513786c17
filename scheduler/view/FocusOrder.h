// Puts the scheduler panel's Tab order in the order of its drawing: the tab
// bar, the fixed first tab's button, the tab widget's corner buttons, the
// shown task's header, the page shown below, then the widget under the tabs.
// The headers of the tabs not shown are left out of Tab's way. Only changes
// Qt's focus chain and focus policies; owns nothing. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QTabWidget;

namespace focusorder {

// Takes a tab's button (a task's header), as it is made, out of Tab's way:
// its widgets keep the focus on a click and lose it by Tab until Arrange
// puts it in reach. The buttons of the tabs not shown are drawn and would
// take the focus, so that Space could start a task whose form is not shown.
void LeaveOutOfTab(QWidget* button);

// Orders the tab bar, the first tab's buttons, the corner widget's, the
// current tab's buttons, the page shown and `last`; for each change of the
// tabs or of the current tab. `in_reach` is the right-side button Tab reached
// so far, kept by the caller: it goes out of reach and the current tab's
// comes in, so that a change of tab costs the same with 10 tabs as with
// 10,000. The pages not shown are not placed: Tab passes over hidden
// widgets, and each call of Qt's setTabOrder on a page's widget can walk much
// of the window's focus chain, so ordering every page made a restore of
// 1,000 tasks six times slower. Within a page or a button slot, the order is
// that in which the widgets were made.
void Arrange(QTabWidget* tabs, QWidget* last, QPointer<QWidget>& in_reach);

}  // namespace focusorder
