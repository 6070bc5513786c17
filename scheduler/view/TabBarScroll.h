// Keeps the focus in sight on a tab bar that scrolls: when the focus goes to
// a widget in one of the bar's tab button slots (the "Schedule" button of
// the first tab, the shown task's header) while that slot is scrolled out of
// the bar's view, the bar is scrolled, by its own scroll buttons, until it
// is in view. Qt scrolls a bar only to its current tab, and the first tab
// never is current. Only connects to the application's focus changes, for
// as long as the bar lives; owns nothing. User-interface thread only.
#pragma once

class QTabBar;

namespace tabbarscroll {

void KeepFocusInView(QTabBar* bar);

}  // namespace tabbarscroll
