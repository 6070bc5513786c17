#include "TabBarAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <map>
#include <utility>
#include <vector>

namespace tabbaraccessible {

namespace {

// Looks at the direct parent only: a widget set as a tab button is a child of the bar itself,
// while one deeper inside a header gets null. The widget must not be null.
QTabBar* PanelBarOf(const QWidget* widget) {
  auto* bar = qobject_cast<QTabBar*>(widget->parentWidget());
  return bar && IsPanelTabBar(bar) ? bar : nullptr;
}

// The index of the tab whose button slot holds `button`, or -1; `hint` is
// tried first, as the tab is mostly where it was last time.
int TabIndexOf(const QTabBar* bar, const QWidget* button, int hint) {
  auto holds = [bar, button](int i) {
    return bar->tabButton(i, QTabBar::RightSide) == button || bar->tabButton(i, QTabBar::LeftSide) == button;
  };
  if (hint >= 0 && hint < bar->count() && holds(hint)) return hint;
  for (int i = 0; i < bar->count(); ++i)
    if (holds(i)) return i;
  return -1;
}

// One tab. Found again by its button, not by its index, so that it stays the
// same tab while tabs before it are closed; a tab without a button by index.
class TabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabInterface(QTabBar* bar, QWidget* button, int index) : bar_(bar), button_(button), index_(index) {}

  // The tab's present index, or -1 once it is gone; the other methods ask here first. With a
  // button, the last index serves as the hint: if the button was at 3 and tab 1 closes, slot 3 no
  // longer holds it, the scan finds it at 2, and 2 is kept for the next call.
  int Index() const {
    if (!bar_) return -1;
    if (!button_) return index_ < bar_->count() && !bar_->tabButton(index_, QTabBar::RightSide) ? index_ : -1;
    index_ = TabIndexOf(bar_, button_, index_);
    return index_;
  }

  bool isValid() const override { return Index() >= 0; }
  // A tab is no QObject. The bar's indexOfChild relies on this null, together with the role, to
  // tell tabs from scroll buttons.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QString text(QAccessible::Text t) const override {
    const int i = Index();
    if (i < 0) return QString();
    switch (t) {
      case QAccessible::Name: {
        // An accessible name set on the tab wins; otherwise the visible text is used without its
        // mnemonic mark, so "&Tasks" is read as "Tasks".
        const QString name = bar_->accessibleTabName(i);
        return name.isEmpty() ? bar_->tabText(i).remove(QLatin1Char('&')) : name;
      }
      case QAccessible::Description:
        return bar_->tabToolTip(i);
      case QAccessible::Help:
        return bar_->tabWhatsThis(i);
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QAccessible::State state() const override {
    QAccessible::State s;
    const int i = Index();
    if (i < 0) {
      s.invalid = true;
      return s;
    }
    const bool current = bar_->currentIndex() == i;
    s.focusable = bar_->focusPolicy() != Qt::NoFocus;
    s.selectable = true;
    s.selected = current;
    // Keyboard focus is held by the bar, never by a tab, so the current tab reports it on the
    // bar's behalf.
    s.focused = current && bar_->hasFocus();
    s.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(i);
    s.invisible = !bar_->isVisible() || !bar_->isTabVisible(i);
    // True for a tab scrolled wholly out of the bar's visible area.
    s.offscreen = !bar_->rect().intersects(bar_->tabRect(i));
    return s;
  }

  QRect rect() const override {
    const int i = Index();
    if (i < 0) return QRect();
    const QRect tab = bar_->tabRect(i);
    // Accessible rectangles are in screen coordinates, tabRect in the bar's.
    return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
  }

  QAccessibleInterface* parent() const override { return bar_ ? QAccessible::queryAccessibleInterface(bar_) : nullptr; }

  int childCount() const override { return static_cast<int>(Buttons().size()); }
  // Positions count filled slots only: a tab with just a right button has it as child 0.
  QAccessibleInterface* child(int index) const override {
    const std::vector<QWidget*> buttons = Buttons();
    if (index < 0 || index >= static_cast<int>(buttons.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(buttons[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const std::vector<QWidget*> buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (child->object() == buttons[i]) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }

  // The cast moves the pointer to the second base class before it turns into void*; a plain "this"
  // would point at the wrong base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    const int i = Index();
    // Pressing a tab means selecting it. A closed or disabled tab ignores the request.
    if (action == pressAction() && i >= 0 && bar_->isTabEnabled(i)) bar_->setCurrentIndex(i);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Left, then right, as they are drawn.
  std::vector<QWidget*> Buttons() const {
    std::vector<QWidget*> buttons;
    const int i = Index();
    if (i < 0) return buttons;
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = bar_->tabButton(i, side)) buttons.push_back(button);
    return buttons;
  }

  // Guarded pointers, since an assistive technology may still ask about a tab after its bar or
  // button was deleted.
  QPointer<QTabBar> bar_;
  QPointer<QWidget> button_;
  mutable int index_;
};

// The panel's tab bar: its tabs, then the buttons it scrolls with.
class TabBarInterface : public QAccessibleWidget {
 public:
  explicit TabBarInterface(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  // Qt's cache drops an interface by itself when its QObject dies. The tabs have none, so their
  // entries must be deleted here by id.
  ~TabBarInterface() override {
    for (const auto& entry : tabs_) QAccessible::deleteAccessibleInterface(entry.second);
  }

  // The interface of the tab whose button slot holds `button`, or null.
  QAccessibleInterface* TabHolding(QWidget* button) const {
    const int index = TabIndexOf(Bar(), button, -1);
    return index >= 0 ? Tab(index) : nullptr;
  }

  // Tabs come first, then scroll buttons; child and indexOfChild must keep that order. With 3 tabs
  // and 2 scroll buttons the count is 5, and child 4 is the second scroll button.
  int childCount() const override { return Bar()->count() + static_cast<int>(Scrollers().size()); }

  // Named by the task it shows: the focus that comes to the bar with Tab is
  // the bar's, not its current tab's, and a screen reader reads the bar.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !Bar()->accessibleName().isEmpty()) return QAccessibleWidget::text(t);
    const int current = Bar()->currentIndex();
    if (current <= 0) return QStringLiteral("Tasks, none shown");
    QAccessibleInterface* tab = Tab(current);
    return QStringLiteral("Tasks, shown: %1").arg(tab ? tab->text(QAccessible::Name) : QString());
  }

  QAccessibleInterface* child(int index) const override {
    const int tabs = Bar()->count();
    if (index < 0) return nullptr;
    if (index < tabs) return Tab(index);
    const std::vector<QWidget*> scrollers = Scrollers();
    const auto extra = static_cast<std::size_t>(index - tabs);
    return extra < scrollers.size() ? QAccessible::queryAccessibleInterface(scrollers[extra]) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // The downcast is made only after the pointer was found among tabs_, which holds nothing but
    // TabInterface objects.
    if (child->role() == QAccessible::PageTab && !child->object()) {
      for (const auto& entry : tabs_)
        if (QAccessible::accessibleInterface(entry.second) == child)
          return static_cast<const TabInterface*>(child)->Index();
      return -1;
    }
    const std::vector<QWidget*> scrollers = Scrollers();
    for (std::size_t i = 0; i < scrollers.size(); ++i)
      if (child->object() == scrollers[i]) return Bar()->count() + static_cast<int>(i);
    return -1;
  }

  // With the focus on the bar, the current tab is named as the focused child, in line with the
  // tab's own state.
  QAccessibleInterface* focusChild() const override {
    if (Bar()->hasFocus() && Bar()->currentIndex() >= 0) return Tab(Bar()->currentIndex());
    return QAccessibleWidget::focusChild();
  }

 private:
  QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }

  // Returns the kept interface of a tab or makes one. The key is (button, -1) for a tab with a
  // button, so it survives a change of index, and (null, index) for one without, such as (null, 2)
  // for the third tab.
  QAccessibleInterface* Tab(int index) const {
    QWidget* button = Bar()->tabButton(index, QTabBar::RightSide);
    if (!button) button = Bar()->tabButton(index, QTabBar::LeftSide);
    const std::pair<const QWidget*, int> key(button, button ? -1 : index);
    const auto found = tabs_.find(key);
    if (found != tabs_.end()) {
      // A matching key is not enough: the id may no longer resolve, or the tab behind it may be
      // gone. The stale entry must be erased, since emplace would not replace it.
      if (QAccessibleInterface* tab = QAccessible::accessibleInterface(found->second)) {
        if (tab->isValid()) return tab;
      }
      QAccessible::deleteAccessibleInterface(found->second);
      tabs_.erase(found);
    }
    Forget();
    auto* tab = new TabInterface(Bar(), button, index);
    // Registering hands ownership to Qt's cache; only the id is kept here.
    tabs_.emplace(key, QAccessible::registerAccessibleInterface(tab));
    return tab;
  }

  // Drops the tabs that were closed, now and then: their buttons are gone.
  void Forget() const {
    // The limit grows with the bar, so sweeps stay rare: with 10 tabs, nothing is dropped until 36
    // entries are held.
    if (tabs_.size() < 2 * static_cast<std::size_t>(Bar()->count()) + 16) return;
    for (auto it = tabs_.begin(); it != tabs_.end();) {
      QAccessibleInterface* tab = QAccessible::accessibleInterface(it->second);
      if (tab && tab->isValid()) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it->second);
      it = tabs_.erase(it);
    }
  }

  // The bar's own scroll buttons, made with it; they hold no tab.
  std::vector<QWidget*> Scrollers() const {
    // Searched once and remembered; a tool button sitting in a tab's slot is left out, because it
    // is that tab's child.
    if (!scrollers_found_) {
      for (QToolButton* button : Bar()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (TabIndexOf(Bar(), button, -1) < 0) scrollers_.emplace_back(button);
      scrollers_found_ = true;
    }
    std::vector<QWidget*> shown;
    for (const QPointer<QWidget>& button : scrollers_)
      if (button) shown.push_back(button);
    return shown;
  }

  // Changed from const queries, hence mutable. The button pointer in the key serves for comparison
  // only and is never followed.
  mutable std::map<std::pair<const QWidget*, int>, QAccessible::Id> tabs_;
  mutable std::vector<QPointer<QWidget>> scrollers_;
  mutable bool scrollers_found_ = false;
};

// The tab's interface for a widget in the panel's tab button slot, else the
// widget's own parent.
QAccessibleInterface* TabOrParent(QWidget* widget) {
  if (QTabBar* bar = PanelBarOf(widget)) {
    if (auto* bar_interface = dynamic_cast<TabBarInterface*>(QAccessible::queryAccessibleInterface(bar))) {
      if (QAccessibleInterface* tab = bar_interface->TabHolding(widget)) return tab;
    }
  }
  return widget->parentWidget() ? QAccessible::queryAccessibleInterface(widget->parentWidget()) : nullptr;
}

// A task's header: a plain container, under its tab.
class HeaderInterface : public QAccessibleWidget {
 public:
  explicit HeaderInterface(QWidget* header) : QAccessibleWidget(header, QAccessible::Client) {}
  QAccessibleInterface* parent() const override { return TabOrParent(widget()); }
};

// The "Schedule" button: a push button that opens its menu, under its tab.
class TabButtonInterface : public QAccessibleWidget {
 public:
  explicit TabButtonInterface(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessibleInterface* parent() const override { return TabOrParent(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && Button()->accessibleName().isEmpty())
      return Button()->text().remove(QLatin1Char('&'));
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.hasPopup = Button()->menu() != nullptr;
    s.pressed = Button()->isDown();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    // The action offered matches what a press does: with a menu it opens the menu, without one it
    // clicks.
    if (Button()->isEnabled()) names << (Button()->menu() ? showMenuAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!Button()->isEnabled()) return;
    // Both names are accepted whichever was offered, so a client that simply presses still opens
    // the menu.
    if (action == showMenuAction() || action == pressAction()) {
      // Queued: a menu runs its own event loop, which must not run inside the
      // request of the assistive technology.
      if (Button()->menu())
        QMetaObject::invokeMethod(Button(), "showMenu", Qt::QueuedConnection);
      else
        Button()->animateClick();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  QPushButton* Button() const { return static_cast<QPushButton*>(widget()); }
};

// Qt calls this with the object's class name and then with those of its base classes, so
// subclasses arrive here too. Null lets Qt go on to its other factories, which is why push buttons
// outside the panel's tabs keep their usual interface.
QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == QLatin1String("QTabBar")) {
    auto* bar = qobject_cast<QTabBar*>(widget);
    return bar && IsPanelTabBar(bar) ? new TabBarInterface(bar) : nullptr;
  }
  if (class_name == QLatin1String("TabHeader")) return new HeaderInterface(widget);
  if (class_name == QLatin1String("QPushButton") && PanelBarOf(widget))
    return new TabButtonInterface(static_cast<QPushButton*>(widget));
  return nullptr;
}

}  // namespace

void Install() {
  // Removed again when the library's static data goes: a host that unloads
  // the plugin must not call code that is gone.
  struct Installed {
    Installed() { QAccessible::installFactory(&Factory); }
    ~Installed() { QAccessible::removeFactory(&Factory); }
  };
  static const Installed installed;
}

namespace {

void SendForTab(QTabBar* bar, int index, QAccessible::Event type) {
  if (!QAccessible::isActive()) return;
  auto* bar_interface = dynamic_cast<TabBarInterface*>(QAccessible::queryAccessibleInterface(bar));
  // The range check is needed because child accepts indexes past the tabs: with 3 tabs, index 3
  // would announce a scroll button.
  QAccessibleInterface* tab = bar_interface && index >= 0 && index < bar->count() ? bar_interface->child(index) : nullptr;
  if (!tab) return;
  QAccessibleEvent event(tab, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

// Call it once the tab has its button: the interface is keyed by the button, and one made earlier
// would be keyed by index and replaced later.
void TabAdded(QTabBar* bar, int index) { SendForTab(bar, index, QAccessible::ObjectCreated); }

// Call it before the removal, while the index still means this tab and its button is in the slot.
void TabRemoving(QTabBar* bar, int index) { SendForTab(bar, index, QAccessible::ObjectDestroyed); }

// Goes by the bar's parents, so it is false until the bar's tab widget has been placed on the
// view. The view is matched by class name, subclasses included; the bar must not be null.
bool IsPanelTabBar(const QTabBar* bar) {
  const auto* tabs = qobject_cast<const QTabWidget*>(bar->parentWidget());
  return tabs && tabs->parentWidget() && tabs->parentWidget()->inherits("SchedulerMainView");
}

}  // namespace tabbaraccessible
