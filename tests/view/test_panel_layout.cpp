// What the shown form's changes cost the rest of the panel: run times that
// change each second repaint their own labels, not the tab bar with every tab
// and header on it; a bar that needs more room still gets it.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <chrono>

#include "ManualClocks.h"
#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "TabHeader.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::HeaderAt;
using paneltest::kRestoreDeadlineMs;
using paneltest::MenuAction;
using paneltest::Tabs;
using paneltest::TaskAt;

constexpr int kTasks = 12;

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  void Watch(QWidget* widget) { widget->installEventFilter(this); }
  int Of(QObject* widget) const { return paints.value(widget, 0); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }

 private:
  QHash<QObject*, int> paints;
};

// Everything posted so far handled: layout requests, then the repaints they bring.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace

class TestPanelLayout : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void runTimesRepaintOnlyTheirForm() {
    cronkit_test::ManualClocks clocks(cronkit::Clocks::system().system_now(), cronkit::SteadyTime{});
    SchedulerMainView view(host.get(), nullptr, clocks);
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QAction* new_task = MenuAction(view, "New task");
    QVERIFY(new_task);
    for (int i = 0; i < kTasks; ++i) new_task->trigger();
    QVERIFY(viewtest::ShowActive(&view));
    QTabWidget* tabs = Tabs(view);
    QCOMPARE(tabs->count(), kTasks + 1);
    ScheduledTask* shown = TaskAt(view, tabs->currentIndex());
    QVERIFY(shown && shown->isVisible());
    auto* last_run = shown->findChild<QLabel*>("last_run");
    auto* next_runs = shown->findChild<QLabel*>("next_runs");
    QVERIFY(last_run && next_runs);
    Settle();

    PaintCounter paints;
    paints.Watch(tabs->tabBar());
    paints.Watch(last_run);
    for (int tab = 1; tab < tabs->count(); ++tab) paints.Watch(HeaderAt(view, tab));
    const QRect bar_at = tabs->tabBar()->geometry();
    for (int second = 1; second <= 3; ++second) {
      const QString before = last_run->text();
      clocks.set_system(clocks.system_now() + std::chrono::seconds{1});
      shown->TaskFunction();  // a run, as each second brings
      Settle();
      QVERIFY(last_run->text() != before);
    }
    QVERIFY(paints.Of(last_run) > 0);
    QCOMPARE(paints.Of(tabs->tabBar()), 0);
    for (int tab = 1; tab < tabs->count(); ++tab) QCOMPARE(paints.Of(HeaderAt(view, tab)), 0);
    QCOMPARE(tabs->tabBar()->geometry(), bar_at);
  }

  void barThatNeedsMoreRoomGetsIt() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QAction* new_task = MenuAction(view, "New task");
    QVERIFY(new_task);
    new_task->trigger();
    QVERIFY(viewtest::ShowActive(&view, QSize(600, 400)));
    Settle();
    QTabWidget* tabs = Tabs(view);
    ScheduledTask* shown = TaskAt(view, 1);
    QVERIFY(shown && shown->isVisible());

    // A larger font makes a taller bar: the page moves down below it.
    const int bar_height = tabs->tabBar()->height();
    QFont larger = tabs->tabBar()->font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    tabs->tabBar()->setFont(larger);
    QTRY_VERIFY_WITH_TIMEOUT(tabs->tabBar()->height() > bar_height, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shown->mapTo(tabs, QPoint(0, 0)).y() > tabs->tabBar()->geometry().bottom(), 10000);
  }
};

QTEST_MAIN(TestPanelLayout)
#include "test_panel_layout.moc"
