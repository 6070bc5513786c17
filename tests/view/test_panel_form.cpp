// The scheduler panel as it is made: its fixed first tab with the placeholder
// and the "Schedule" menu, the style of headers and forms, a new task's tab
// and header, and the About dialog.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <functional>

#include "PanelTestSupport.h"
#include "PluginInfo.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "TabHeader.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::Tabs;
using paneltest::TaskAt;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::kRestoreDeadlineMs;
using paneltest::kStoppedGlyph;

}  // namespace

// Each slot builds its own SchedulerMainView on the inherited host, drives it through the
// "Schedule" menu and reads the result from child widgets found by object name or tab index. Tab 0
// holds the placeholder, so tasks start at index 1 and n tasks make n + 1 tabs. Settings load
// after construction, so a test that depends on them writes them first and then waits for the
// restore.
class TestPanelForm : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void formAndPlaceholder() {
    SchedulerMainView view(host.get());
    QCOMPARE(view.objectName(), QString("SchedulerMainView"));
    QCOMPARE(view.windowTitle(), QString("Form"));
    QCOMPARE(view.size(), QSize(355, 179));
    auto* save = view.findChild<QPushButton*>("save");
    QVERIFY(save);
    QCOMPARE(save->text(), QString("Save tasks"));

    QTabWidget* tabs = Tabs(view);
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QVERIFY(tabs->tabsClosable());
    // The sheet sits on the tab bar alone; on the tab widget it would cascade into the pages as
    // well.
    QCOMPARE(tabs->styleSheet(), QString());
    QCOMPARE(tabs->tabBar()->styleSheet(), QString("QTabBar::close-button{image:url(:images/close.png);}\n"
                                                   "QTabBar::tab:hover {text-decoration: underline;}"));

    // The designer pages are gone: the only page is the placeholder label.
    auto* placeholder = qobject_cast<QLabel*>(tabs->widget(0));
    QVERIFY(placeholder);
    // The tasks are on their way until the restore has read the file.
    QCOMPARE(placeholder->text(), QString("Loading your tasks\u2026"));
    // The wait lets the restore finish, so the loading text has to be read before it. This test
    // writes no settings, which is why the text then changes to the one for no tasks.
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(placeholder->text(), QString("You have no task.\n You can add one by clicking the Schedule button."));
    QCOMPARE(placeholder->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(tabs->tabText(0), QString());
    // Disabled, yet still current, since there is no other tab to select.
    QVERIFY(!tabs->isTabEnabled(0));
    QCOMPARE(tabs->currentIndex(), 0);

    auto* schedule = qobject_cast<QPushButton*>(tabs->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(schedule);
    QCOMPARE(schedule->text(), QString("Schedule"));
    QMenu* menu = schedule->menu();
    QVERIFY(menu);
    QCOMPARE(menu->parent(), &view);
    QStringList texts;
    // A separator becomes "|", so one list comparison checks texts, order and grouping together.
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "|" : action->text());
    QCOMPARE(texts, QStringList({"New task", "Find task\u2026", "Rename task", "Close task", "Save tasks", "Set place\u2026",
                                 "|", "About"}));
  }

  // The tab bar's style sheet reaches the headers on it, not the tasks' forms,
  // restored or new: they keep the application's own style.
  void styleSheetReachesTheTabBarOnly() {
    QVERIFY(host->WriteSettings(R"([{"name": "Restored"}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->count(), 3);
    for (int tab = 1; tab <= 2; ++tab) {
      // Qt gives a widget under a style sheet a wrapping style of its own, so comparing style
      // pointers shows whether the sheet reaches it.
      QVERIFY(HeaderAt(view, tab)->style() != QApplication::style());
      const QList<QWidget*> form = TaskAt(view, tab)->EnsureForm()->findChildren<QWidget*>();
      // An empty list would let the loop below pass without checking anything.
      QVERIFY(!form.isEmpty());
      for (const QWidget* widget : form) QVERIFY2(widget->style() == QApplication::style(), qPrintable(widget->objectName()));
    }
  }

  // Two triggers beside the placeholder give three tabs, and the newest, index 2, becomes current.
  // The tab's own text stays empty because the name is shown in the header's editor.
  void newTaskGetsLastTabAndStoppedHeader() {
    SchedulerMainView view(host.get());
    QAction* new_task = MenuAction(view, "New task");
    QVERIFY(new_task);
    new_task->trigger();
    new_task->trigger();

    QTabWidget* tabs = Tabs(view);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 2);
    for (int tab = 1; tab <= 2; ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QVERIFY(task);
      QVERIFY(!task->IsRunning());
      QVERIFY(tabs->isAncestorOf(task));
      QCOMPARE(tabs->tabText(tab), QString());
      TabHeader* header = HeaderAt(view, tab);
      QVERIFY(header);
      QCOMPARE(header->parent(), tabs->tabBar());
      QCOMPARE(header->findChild<QLineEdit*>("editor")->text(), QString("Untitled"));
      auto* indicator = header->findChild<QToolButton*>("start_stop");
      QCOMPARE(indicator->text(), kStoppedGlyph);
      QCOMPARE(indicator->toolTip(), QString("Stopped"));
    }
    // Each trigger must make its own task, not show the first one twice.
    QVERIFY(TaskAt(view, 1) != TaskAt(view, 2));
  }

  // The dialog is modal and holds up the trigger, so a timer callback inspects it while it is
  // open. The callback only records what it sees, because a failing QVERIFY inside the lambda
  // would return from the lambda, not from the test.
  void aboutOpensModalDialog() {
    SchedulerMainView view(host.get());
    QString title;
    QSize minimum;
    bool modal = false;
    bool has_panel = false;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRestoreDeadlineMs);
    // A std::function, so that the lambda can name itself when it schedules another try.
    std::function<void()> inspect = [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        // Tries again every 10 ms until the deadline; after that it gives up and seen stays false.
        if (std::chrono::steady_clock::now() < deadline) QTimer::singleShot(10, inspect);
        return;
      }
      seen = true;
      title = dialog->windowTitle();
      minimum = dialog->minimumSize();
      modal = dialog->isModal();
      has_panel = dialog->findChild<PluginInfo*>() != nullptr;
      // Closes the dialog so that the trigger below can return.
      dialog->reject();
    };
    // Queued before the trigger, as nothing after that line runs until the dialog has closed.
    QTimer::singleShot(0, inspect);
    MenuAction(view, "About")->trigger();

    QVERIFY(seen);
    QCOMPARE(title, QString("Scheduler"));
    QCOMPARE(minimum, QSize(300, 320));
    QVERIFY(modal);
    QVERIFY(has_panel);
    // The About view is a dialog, never a tab.
    QCOMPARE(Tabs(view)->count(), 1);
  }
};

QTEST_MAIN(TestPanelForm)
#include "test_panel_form.moc"
