// Tabs added in bulk end up as Qt's own insertTab and setTabButton leave them:
// the same buttons in the same places, the close buttons setting kept, the
// widgets that were there before untouched. Run with LUMORA_BULKTABS=off too,
// for the way taken with any other Qt.
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "BulkTabs.h"

namespace {

const QString kBarStyle = QStringLiteral("QTabBar::tab:hover {text-decoration: underline;}");

// A tab widget as the main view makes it: closable tabs, a style sheet on the
// tab bar, and a first tab whose button stands in for its close button; or
// closable but without a tab.
std::unique_ptr<QTabWidget> NewTabs(bool shown, bool first_tab) {
  auto tabs = std::make_unique<QTabWidget>();
  tabs->setTabsClosable(true);
  tabs->tabBar()->setStyleSheet(kBarStyle);
  if (first_tab) {
    tabs->addTab(new QLabel("first"), QString());
    tabs->tabBar()->setTabButton(0, QTabBar::RightSide, new QPushButton("Schedule"));
  }
  tabs->resize(800, 300);
  if (shown) {
    tabs->show();
    if (!QTest::qWaitForWindowExposed(tabs.get())) return nullptr;
  }
  return tabs;
}

QWidget* NewButton(int i) {
  auto* button = new QLineEdit(QString("task %1").arg(i));
  button->setFixedWidth(120);
  return button;
}

// The places in `widgets` of those of `children` that are among them, in the
// children's order: bottom to top as they are stacked.
QList<int> Stacking(const QObjectList& children, const std::vector<QWidget*>& widgets) {
  QList<int> order;
  for (QObject* child : children) {
    const auto found = std::find(widgets.begin(), widgets.end(), child);
    if (found != widgets.end()) order << static_cast<int>(found - widgets.begin());
  }
  return order;
}

// Counts the paint events of the widgets it watches.
class PaintCount : public QObject {
 public:
  int Of(QObject* widget) const { return counts.value(widget); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts[watched];
    return false;
  }

 private:
  QHash<QObject*, int> counts;
};

// Asks for its next frame from each paint event, as an animation may.
class Animated : public QWidget {
 public:
  Animated() { setMinimumSize(50, 50); }
  int frames = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++frames;
    update();
  }
};

}  // namespace

class TestBulkTabs : public QObject {
  Q_OBJECT

 private slots:
  // The very Qt it was built against gets the fast way, unless it is turned off.
  void takesTheWayAsked() { QCOMPARE(BulkTabs::Fast(), qgetenv("LUMORA_BULKTABS") != "off"); }

  void sameResultAsOneByOne_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("focus_inside");
    QTest::addColumn<bool>("first_tab");
    QTest::addColumn<int>("count");
    QTest::newRow("hidden widget") << false << false << true << 5;
    QTest::newRow("shown widget") << true << false << true << 40;
    QTest::newRow("shown, an edit under way") << true << true << true << 40;
    QTest::newRow("nothing added") << true << false << true << 0;
    QTest::newRow("shown widget without tabs") << true << false << false << 6;
    // Past the tabs added between two rounds of the events posted meanwhile.
    QTest::newRow("many tabs, shown") << true << false << true << 1050;
    QTest::newRow("many tabs, an edit under way") << true << true << true << 1050;
  }

  void sameResultAsOneByOne() {
    QFETCH(bool, shown);
    QFETCH(bool, focus_inside);
    QFETCH(bool, first_tab);
    QFETCH(int, count);
    auto bulk_tabs = NewTabs(shown, first_tab);
    auto single_tabs = NewTabs(shown, first_tab);
    QVERIFY(bulk_tabs && single_tabs);
    QPointer<QWidget> first_button = bulk_tabs->tabBar()->tabButton(0, QTabBar::RightSide);
    QPointer<QLineEdit> editing;
    if (focus_inside) {
      editing = new QLineEdit;
      bulk_tabs->addTab(editing, QString());
      bulk_tabs->setCurrentIndex(1);
      single_tabs->addTab(new QLineEdit, QString());
      single_tabs->setCurrentIndex(1);
      bulk_tabs->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(bulk_tabs.get()));
      editing->setFocus();
      QTRY_VERIFY(editing->hasFocus());
    }
    std::unique_ptr<QSignalSpy> finished;
    if (editing) finished = std::make_unique<QSignalSpy>(editing.data(), &QLineEdit::editingFinished);

    std::vector<QWidget*> buttons;
    std::vector<QWidget*> pages;
    {
      BulkTabs bulk(bulk_tabs.get());
      for (int i = 0; i < count; ++i) {
        pages.push_back(new QWidget(bulk.Pages()));
        buttons.push_back(NewButton(i));
        const int index = bulk.Add(pages.back(), buttons.back());
        QCOMPARE(index, bulk_tabs->count() - 1);
      }
    }
    std::vector<QWidget*> single_buttons;
    std::vector<QWidget*> single_pages;
    for (int i = 0; i < count; ++i) {
      single_pages.push_back(new QWidget);
      single_buttons.push_back(NewButton(i));
      const int index = single_tabs->insertTab(single_tabs->count(), single_pages.back(), QString());
      single_tabs->tabBar()->setTabButton(index, QTabBar::RightSide, single_buttons.back());
    }
    // Laid out at once, not only once the events posted meanwhile have been
    // handled: the tab bar in its place, the current page in its own.
    const QRect bar_at_once = bulk_tabs->tabBar()->geometry();
    const QRect page_at_once = bulk_tabs->currentWidget() ? bulk_tabs->currentWidget()->geometry() : QRect();
    QCoreApplication::processEvents();
    if (shown) {
      QCOMPARE(bar_at_once, single_tabs->tabBar()->geometry());
      QCOMPARE(page_at_once, single_tabs->currentWidget() ? single_tabs->currentWidget()->geometry() : QRect());
    }

    QTabBar* bar = bulk_tabs->tabBar();
    QCOMPARE(bulk_tabs->count(), single_tabs->count());
    QVERIFY(bulk_tabs->tabsClosable());
    QCOMPARE(bulk_tabs->tabBar()->styleSheet(), kBarStyle);
    QCOMPARE(bar->isVisible(), shown);
    QCOMPARE(bulk_tabs->isVisible(), shown);
    if (first_tab) QCOMPARE(bar->tabButton(0, QTabBar::RightSide), first_button.data());
    QCOMPARE(bulk_tabs->currentIndex(), single_tabs->currentIndex());
    const int offset = bulk_tabs->count() - count;
    for (int i = 0; i < count; ++i) {
      QWidget* button = bar->tabButton(offset + i, QTabBar::RightSide);
      const QWidget* single = single_tabs->tabBar()->tabButton(offset + i, QTabBar::RightSide);
      QCOMPARE(button, buttons[i]);
      QCOMPARE(button->parentWidget(), static_cast<QWidget*>(bar));
      QCOMPARE(button->isVisible(), single->isVisible());
      QCOMPARE(button->isHidden(), single->isHidden());
      QCOMPARE(bar->tabRect(offset + i), single_tabs->tabBar()->tabRect(offset + i));
      QCOMPARE(button->geometry(), single->geometry());
      QCOMPARE(bulk_tabs->widget(offset + i)->parentWidget(), bulk_tabs->widget(0)->parentWidget());
      QVERIFY(bar->isTabVisible(offset + i));
    }
    // Stacked as Qt stacks them: each new button and page below those before.
    QCOMPARE(Stacking(bar->children(), buttons), Stacking(single_tabs->tabBar()->children(), single_buttons));
    if (count > 0)
      QCOMPARE(Stacking(pages.front()->parentWidget()->children(), pages),
               Stacking(single_pages.front()->parentWidget()->children(), single_pages));
    // No close button of its own was made for a new tab: its button is all it has.
    QCOMPARE(bar->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly).size(),
             single_tabs->tabBar()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly).size() -
                 count);
    if (focus_inside) {
      QVERIFY(editing->hasFocus());
      QCOMPARE(finished->count(), 0);
    }
  }

  // The repaints widgets asked for meanwhile are dropped with those of the
  // new buttons: the window is painted all the same, and a widget that asks
  // for its next frame from its paint event goes on.
  void repaintsAskedForMeanwhileAreMade() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    auto* animated = new Animated;
    layout->addWidget(tabs);
    layout->addWidget(animated);
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(animated->frames > 0);
    PaintCount paints;
    tabs->tabBar()->installEventFilter(&paints);
    {
      BulkTabs bulk(tabs);
      for (int i = 0; i < 3; ++i) bulk.Add(new QWidget(bulk.Pages()), NewButton(i));
      // Its request for the next frame is pending now.
      animated->repaint();
    }
    const int frames = animated->frames;
    QTRY_VERIFY(paints.Of(tabs->tabBar()) > 0);
    QTRY_VERIFY(animated->frames > frames + 2);
  }
};

QTEST_MAIN(TestBulkTabs)
#include "test_bulktabs.moc"
