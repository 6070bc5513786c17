// What assistive technology sees of the scheduler panel's tab bar: each tab
// as an accessible page tab with the widget in its button slot (a task's
// header, the "Schedule" button) as its child, which Qt's own tab-bar
// interface leaves out. The interfaces are made by a factory that answers
// only for the panel's own tab bar and the widgets in its tabs; Qt's cache
// owns every interface it makes. User-interface thread only.
#pragma once

class QTabBar;

namespace tabbaraccessible {

// Installs the factory, once per process; later calls do nothing. Must come
// before the panel's tab bar is made, so that no interface of Qt's own is
// made for it first. It is removed when this library is unloaded.
void Install();

// Tell assistive technology that the tab at `index` of the panel's `bar`
// has come, or is about to go, so that it lists the bar's children anew.
// Qt's tab bar tells it nothing of either. Nothing is sent while no
// assistive technology listens.
void TabAdded(QTabBar* bar, int index);
void TabRemoving(QTabBar* bar, int index);

// True for the tab bar of a scheduler panel: the bar of a tab widget placed
// directly on a SchedulerMainView.
bool IsPanelTabBar(const QTabBar* bar);

}  // namespace tabbaraccessible
