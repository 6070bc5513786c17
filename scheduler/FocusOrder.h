// Puts the scheduler panel's Tab order in the order of its drawing: the tab
// bar, the widgets in each tab's button slot from left to right, the page
// shown below, then the widget under the tabs. Only rearranges Qt's focus
// chain; owns nothing. User-interface thread only.
#pragma once

class QTabWidget;
class QWidget;

namespace focusorder {

// Costs time linear in the number of widgets in `tabs`. Within a page or a
// button slot, the order is that in which the widgets were made.
void Arrange(QTabWidget* tabs, QWidget* last);

}  // namespace focusorder
