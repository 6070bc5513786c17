// The scheduler panel from the keyboard and its corner: the "New task" button
// beside the tabs, the panel's keys (and that they stay inside the panel), the
// menu that lists them, and where the focus goes after a new task or a rename.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "TabHeader.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

constexpr int kDeadlineMs = 10000;

QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }
QTabBar* Bar(SchedulerMainView& view) { return Tabs(view)->tabBar(); }
ScheduledTask* TaskAt(SchedulerMainView& view, int tab) { return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab)); }
TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Bar(view)->tabButton(tab, QTabBar::RightSide));
}
QLineEdit* NameField(SchedulerMainView& view, int tab) { return HeaderAt(view, tab)->findChild<QLineEdit*>("editor"); }
QToolButton* CornerNewTask(SchedulerMainView& view) { return view.findChild<QToolButton*>("new_task"); }
QMenu* ScheduleMenu(SchedulerMainView& view) {
  auto* button = qobject_cast<QPushButton*>(Bar(view)->tabButton(0, QTabBar::RightSide));
  return button ? button->menu() : nullptr;
}
QAction* MenuAction(SchedulerMainView& view, const QString& text) {
  for (QAction* action : ScheduleMenu(view)->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// The panel in a window of the host's, beside a field of the host's own, with
// a key of the host's that the panel also uses.
struct HostWindow {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  SchedulerMainView* view = nullptr;  // the window's child
  QLineEdit* outside = nullptr;       // the window's child
  QAction* host_save = nullptr;       // the window's child

  explicit HostWindow(ResourceManager* host) {
    auto* layout = new QVBoxLayout(window.get());
    outside = new QLineEdit(window.get());
    outside->setObjectName("host_field");
    layout->addWidget(outside);
    view = new SchedulerMainView(host, window.get());
    layout->addWidget(view);
    host_save = new QAction("Host save", window.get());
    host_save->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S));
    host_save->setShortcutContext(Qt::WidgetShortcut);
    outside->addAction(host_save);
  }
};

}  // namespace

class TestPanelKeys : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  SchedulerMainViewTestAccess::Seams real_seams{};

  // A window with the panel holding tasks "Task 1" .. "Task n", restored.
  std::unique_ptr<HostWindow> WindowWithTasks(int n, QSize size = QSize(900, 600)) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= n; ++i) list.push_back({{"name", "Task " + std::to_string(i)}, {"action", 0}});
    if (n > 0 && !host->WriteSettings(QByteArray::fromStdString(list.dump()))) return nullptr;
    auto window = std::make_unique<HostWindow>(host.get());
    if (!viewtest::WaitForRestore(*window->view, kDeadlineMs) ||
        !viewtest::ShowActive(window->window.get(), size))
      return nullptr;
    return window;
  }

 private slots:
  void initTestCase() { real_seams = SchedulerMainViewTestAccess::Swap({0, 0}); }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
  }
  void cleanup() { host.reset(); }

  // However far the tab bar is scrolled, the button stays beside it, in the
  // window and clear of the tabs.
  void cornerNewTaskStaysInReachWithManyTasks() {
    auto window = WindowWithTasks(20, QSize(420, 400));
    QVERIFY(window);
    SchedulerMainView& view = *window->view;
    QToolButton* button = CornerNewTask(view);
    QVERIFY(button);
    QVERIFY(button->toolTip().contains("New task"));
    QVERIFY2(button->toolTip().contains(QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText)),
             qPrintable(button->toolTip()));

    auto placed = [&] {
      const QRect in_view(button->mapTo(&view, QPoint(0, 0)), button->size());
      const QRect bar(Bar(view)->mapTo(&view, QPoint(0, 0)), Bar(view)->size());
      return button->isVisible() && view.rect().contains(in_view) && !bar.intersects(in_view);
    };
    for (int tab : {20, 1, 10}) {
      Tabs(view)->setCurrentIndex(tab);
      QVERIFY2(placed(), qPrintable(QString("with tab %1 current").arg(tab)));
    }
    const QPoint at = button->mapTo(&view, QPoint(0, 0));
    Tabs(view)->setCurrentIndex(20);
    QCOMPARE(button->mapTo(&view, QPoint(0, 0)), at);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(Tabs(view)->count(), 22);
    QCOMPARE(Tabs(view)->currentIndex(), 21);
    QVERIFY(placed());
  }

  // However the new task comes, the focus is in its name, the whole name
  // selected: what the user types is its name.
  void focusAfterNewTaskIsInItsName_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("corner button") << "corner";
    QTest::newRow("Ctrl+N in the form") << "key";
    QTest::newRow("Schedule menu") << "menu";
  }
  void focusAfterNewTaskIsInItsName() {
    QFETCH(QString, how);
    auto window = WindowWithTasks(2);
    QVERIFY(window);
    SchedulerMainView& view = *window->view;
    if (how == "corner") {
      QTest::mouseClick(CornerNewTask(view), Qt::LeftButton);
    } else if (how == "key") {
      auto* field = TaskAt(view, 2)->findChild<QLineEdit*>("cron_line");
      field->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    } else {
      MenuAction(view, "New task")->trigger();
    }
    QCOMPARE(Tabs(view)->count(), 4);
    QCOMPARE(Tabs(view)->currentIndex(), 3);
    QLineEdit* name = NameField(view, 3);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(name), kDeadlineMs);
    QCOMPARE(name->selectedText(), QString("Untitled"));

    QTest::keyClicks(name, "Evening");
    QCOMPARE(name->text(), QString("Evening"));
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("Evening"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("Evening"));
    // The other tasks keep their names.
    QCOMPARE(TaskAt(view, 2)->GetName(), std::string("Task 2"));
  }

  void renameKeyEditsTheShownTasksName() {
    auto window = WindowWithTasks(3);
    QVERIFY(window);
    SchedulerMainView& view = *window->view;
    Bar(view)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Bar(view), Qt::Key_Left);
    QCOMPARE(Tabs(view)->currentIndex(), 2);
    QTest::keyClick(Bar(view), Qt::Key_F2);
    QLineEdit* name = NameField(view, 2);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(name), kDeadlineMs);
    QCOMPARE(name->selectedText(), QString("Task 2"));
    QTest::keyClicks(name, "Night");
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(TaskAt(view, 2)->GetName(), std::string("Night"));
    QCOMPARE(TaskAt(view, 3)->GetName(), std::string("Task 3"));
  }

  // Each key, pressed with the focus in the shown task's form, on the tab bar
  // or in the host's field beside the panel: only the panel's focus makes it
  // work, and the host's own key on its field is left to the host.
  void keysWorkInsideThePanelOnly_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("focus");
    struct Key {
      const char* name;
      int key;
      int modifiers;
      const char* effect;
    };
    for (const Key& k : {Key{"Ctrl+N", Qt::Key_N, Qt::ControlModifier, "new"},
                         Key{"F2", Qt::Key_F2, Qt::NoModifier, "rename"},
                         Key{"Ctrl+W", Qt::Key_W, Qt::ControlModifier, "close"},
                         Key{"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "save"}})
      for (const char* focus : {"form", "tab bar", "outside"})
        QTest::newRow(qPrintable(QString("%1, focus %2").arg(k.name, focus))) << k.key << k.modifiers << k.effect << focus;
  }
  void keysWorkInsideThePanelOnly() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    QFETCH(QString, focus);
    auto window = WindowWithTasks(2);
    QVERIFY(window);
    SchedulerMainView& view = *window->view;
    QWidget* target = focus == "form"      ? static_cast<QWidget*>(TaskAt(view, 2)->findChild<QLineEdit*>("cron_line"))
                      : focus == "tab bar" ? static_cast<QWidget*>(Bar(view))
                                           : static_cast<QWidget*>(window->outside);
    target->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, kDeadlineMs);
    QSignalSpy host_saves(window->host_save, &QAction::triggered);
    const std::uint64_t saves = SchedulerMainViewTestAccess::SavesWritten(view);
    QPointer<ScheduledTask> shown = TaskAt(view, 2);

    QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));

    const bool inside = focus != "outside";
    // Read at once: the save of a change comes only later, from the event loop.
    if (effect == "save") {
      QCOMPARE(SchedulerMainViewTestAccess::SavesWritten(view), saves + (inside ? 1 : 0));
      QCOMPARE(host_saves.count(), inside ? 0 : 1);
    } else {
      QCOMPARE(host_saves.count(), 0);
    }
    if (effect == "new") {
      QCOMPARE(Tabs(view)->count(), inside ? 4 : 3);
    } else if (effect == "close") {
      QCOMPARE(shown.isNull(), inside);
      QCOMPARE(Tabs(view)->count(), inside ? 2 : 3);
      // The panel keeps the focus, so that its keys go on working.
      if (inside) QVERIFY(view.isAncestorOf(QApplication::focusWidget()));
    } else {
      QCOMPARE(Tabs(view)->count(), 3);
    }
    if (effect == "rename") {
      QCOMPARE(QApplication::focusWidget() == NameField(view, 2), inside);
    }
    if (!inside) QCOMPARE(QApplication::focusWidget(), target);
  }

  // Listed in the menu, each with its key and working only while the panel
  // has the focus.
  void menuListsTheKeys() {
    SchedulerMainView view(host.get());
    struct Entry {
      QString text;
      QKeySequence key;
    };
    const std::vector<Entry> expected{{"New task", QKeySequence(QKeySequence::New)},
                                      {"Rename task", QKeySequence(Qt::Key_F2)},
                                      {"Close task", QKeySequence(QKeySequence::Close)},
                                      {"Save tasks", QKeySequence(QKeySequence::Save)}};
    for (const Entry& entry : expected) {
      QAction* action = MenuAction(view, entry.text);
      QVERIFY2(action, qPrintable(entry.text));
      QCOMPARE(action->shortcut(), entry.key);
      QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
      QVERIFY(view.actions().contains(action));
    }
  }

  // Without a task tab shown there is nothing to rename or close.
  void renameAndCloseNeedAShownTask() {
    auto window = WindowWithTasks(1);
    QVERIFY(window);
    SchedulerMainView& view = *window->view;
    QVERIFY(MenuAction(view, "Rename task")->isEnabled());
    QVERIFY(MenuAction(view, "Close task")->isEnabled());
    Bar(view)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Bar(view), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(Tabs(view)->count(), 1);
    QVERIFY(!MenuAction(view, "Rename task")->isEnabled());
    QVERIFY(!MenuAction(view, "Close task")->isEnabled());
    QVERIFY(MenuAction(view, "New task")->isEnabled());
    // Pressed anyway: nothing happens, and the placeholder stays.
    QTest::keyClick(Bar(view), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(Bar(view), Qt::Key_F2);
    QCOMPARE(Tabs(view)->count(), 1);

    QTest::mouseClick(CornerNewTask(view), Qt::LeftButton);
    QVERIFY(MenuAction(view, "Rename task")->isEnabled());
    QVERIFY(MenuAction(view, "Close task")->isEnabled());
  }
};

QTEST_MAIN(TestPanelKeys)
#include "test_panel_keys.moc"
