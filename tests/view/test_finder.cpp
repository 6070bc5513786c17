// Finding a task among many, as a user does: the corner buttons beside tabs
// that scroll, the finder opened by its button, by Ctrl+F and from the menu,
// narrowed by typing, listed by next run, Enter or a click landing on the
// task's tab, Escape closing it, a failed last run in the error colour, and
// the host's own Ctrl+F left to the host.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExpressionExplainer.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "TaskFinder.h"
#include "TaskListModel.h"
#include "ViewTestAccess.h"

namespace {

constexpr int kDeadlineMs = 15000;

QTabWidget* Tabs(QWidget& view) { return view.findChild<QTabWidget*>("tabs"); }
QToolButton* FindButton(QWidget& view) { return view.findChild<QToolButton*>("find_task"); }
TaskFinder* Finder(QWidget& view) { return view.findChild<TaskFinder*>(); }
QLineEdit* Field(TaskFinder* finder) { return finder->findChild<QLineEdit*>("find_filter"); }
QTreeView* List(TaskFinder* finder) { return finder->findChild<QTreeView*>("find_list"); }

QString Name(const ScheduledTask* task) { return QString::fromStdString(task->GetName()); }

// The names the finder lists, top to bottom.
QStringList Listed(TaskFinder* finder) {
  QStringList names;
  const QAbstractItemModel* rows = List(finder)->model();
  for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, TaskListModel::kName).data().toString();
  return names;
}

// A record as the task file holds it; `hour` makes a daily run at that hour.
nlohmann::json Record(const std::string& name, bool run, int hour = 6, int action = 0) {
  return {{"name", name},
          {"cron_line", "0 0 " + std::to_string(hour) + " * * ?"},
          {"run", run},
          {"action", action},
          {"sub_action", "Evening"},
          {"next_run", 0}};
}

// A desktop's style on which one click activates an item.
class OneClickStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

class TestFinder : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  SchedulerMainViewTestAccess::Seams real_seams{};

  // A shown view of 480 × 360, `width` wide, with `records` restored.
  std::unique_ptr<SchedulerMainView> Restored(const nlohmann::json& records, int width = 900,
                                              QWidget* parent = nullptr) {
    const QString folder = host->TempPath() + "/plugins/settings";
    if (!QDir().mkpath(folder)) return nullptr;
    QFile file(folder + "/SchedulerSettings.json");
    const std::string text = records.dump(4);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
      return nullptr;
    file.close();
    auto view = std::make_unique<SchedulerMainView>(host.get(), parent);
    QSignalSpy restored(SchedulerMainViewTestAccess::RestoreTimer(*view), &QTimer::timeout);
    if (!restored.wait(kDeadlineMs)) return nullptr;
    if (!parent) {
      view->resize(width, 360);
      view->show();
      view->activateWindow();
      if (!QTest::qWaitForWindowActive(view.get(), kDeadlineMs)) return nullptr;
    }
    return view;
  }

  // Six tasks in tab order, three of them running at different hours.
  static nlohmann::json SixTasks() {
    return nlohmann::json::array({Record("Kitchen 1", false), Record("Living room 1", true, 3),
                                  Record("Living room 2", false), Record("Hall", true, 9),
                                  Record("Living room 3", true, 15), Record("Porch", false)});
  }

  // What the finder must list for `filter`: the matching running tasks by
  // their next run, then the stopped ones in tab order.
  static QStringList Expected(SchedulerMainView& view, const QString& filter) {
    std::vector<ScheduledTask*> running, stopped;
    for (int tab = 1; tab < Tabs(view)->count(); ++tab) {
      auto* task = qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
      if (!Name(task).contains(filter, Qt::CaseInsensitive)) continue;
      (task->IsRunning() ? running : stopped).push_back(task);
    }
    std::stable_sort(running.begin(), running.end(),
                     [](ScheduledTask* a, ScheduledTask* b) { return a->GetNextRun() < b->GetNextRun(); });
    QStringList names;
    for (ScheduledTask* task : running) names << Name(task);
    for (ScheduledTask* task : stopped) names << Name(task);
    return names;
  }

  static ScheduledTask* TaskNamed(SchedulerMainView& view, const QString& name) {
    for (int tab = 1; tab < Tabs(view)->count(); ++tab) {
      auto* task = qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
      if (Name(task) == name) return task;
    }
    return nullptr;
  }

  static TaskFinder* OpenByButton(SchedulerMainView& view) {
    QTest::mouseClick(FindButton(view), Qt::LeftButton);
    TaskFinder* finder = Finder(view);
    return finder && finder->isVisible() ? finder : nullptr;
  }

 private slots:
  void initTestCase() {
    // Times in the meanings on a 24-hour clock, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // No wait before the restore; no save while a test runs.
    real_seams = SchedulerMainViewTestAccess::Swap({0, 3'600'000});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->SetProfiles({"Evening"});
  }
  void cleanup() { host.reset(); }

  // However far the tab bar scrolls, the corner buttons stay in the window,
  // clear of the tabs, and answer a click.
  void cornerButtonsStayInReach_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("480 px") << 480;
    QTest::newRow("640 px") << 640;
  }
  void cornerButtonsStayInReach() {
    QFETCH(int, width);
    nlohmann::json records = nlohmann::json::array();
    for (int i = 1; i <= 20; ++i) records.push_back(Record("Living room " + std::to_string(i), i % 2 == 0));
    auto view = Restored(records, width);
    QVERIFY(view);
    QTabBar* bar = Tabs(*view)->tabBar();
    QVERIFY2(bar->sizeHint().width() > bar->width(), "the tab bar does not need to scroll");
    QToolButton* find = FindButton(*view);
    QVERIFY(find);
    QCOMPARE(find->toolTip(), QString("Find a task (Ctrl+F)"));
    auto* corner = view->findChild<QWidget*>("corner_buttons");
    QVERIFY(corner);
    const QList<QToolButton*> buttons = corner->findChildren<QToolButton*>();
    QVERIFY(buttons.contains(find));
    for (int tab : {1, 20, 10}) {
      Tabs(*view)->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      const QRect tabs_place(bar->mapTo(view.get(), QPoint(0, 0)), bar->size());
      for (QToolButton* button : buttons) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        const QRect place(button->mapTo(view.get(), QPoint(0, 0)), button->size());
        QVERIFY2(view->rect().contains(place), qPrintable(QString("tab %1: %2 at %3,%4")
                                                              .arg(tab)
                                                              .arg(button->objectName())
                                                              .arg(place.x())
                                                              .arg(place.y())));
        QVERIFY(!tabs_place.intersects(place));
      }
    }
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QCOMPARE(Listed(finder).size(), 20);
  }

  // Opened any way, the finder lists every task and takes the keys typed.
  void opens_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("corner button") << "button";
    QTest::newRow("Ctrl+F in a task's form") << "key in form";
    QTest::newRow("Ctrl+F on the tab bar") << "key on tabs";
    QTest::newRow("Schedule menu") << "menu";
  }
  void opens() {
    QFETCH(QString, how);
    auto view = Restored(SixTasks());
    QVERIFY(view);
    if (how == "button") {
      QTest::mouseClick(FindButton(*view), Qt::LeftButton);
    } else if (how == "key in form") {
      auto* field = Tabs(*view)->currentWidget()->findChild<QLineEdit*>("cron_line");
      QVERIFY(field);
      field->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), field);
      QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
      QCOMPARE(field->text(), QString("0 0 6 * * ?"));
    } else if (how == "key on tabs") {
      Tabs(*view)->tabBar()->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), Tabs(*view)->tabBar());
      QTest::keyClick(Tabs(*view)->tabBar(), Qt::Key_F, Qt::ControlModifier);
    } else {
      auto* schedule = qobject_cast<QPushButton*>(Tabs(*view)->tabBar()->tabButton(0, QTabBar::RightSide));
      QVERIFY(schedule && schedule->menu());
      const QList<QAction*> actions = schedule->menu()->actions();
      QVERIFY(actions.size() >= 2);
      QCOMPARE(actions[0]->text(), QString("New task"));
      QAction* find = actions[1];
      QCOMPARE(find->text(), QString("Find task\u2026"));
      QCOMPARE(find->shortcut(), QKeySequence(QKeySequence::Find));
      QCOMPARE(find->shortcutContext(), Qt::WidgetWithChildrenShortcut);
      // The menu runs its own loop while open: the click on the item comes from inside it.
      QTimer::singleShot(0, schedule->menu(), [menu = schedule->menu(), find] {
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(find).center());
      });
      QTest::mouseClick(schedule, Qt::LeftButton);
    }
    TaskFinder* finder = Finder(*view);
    QVERIFY(finder);
    QTRY_VERIFY(finder->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), Field(finder));
    QCOMPARE(Field(finder)->accessibleName(), QString("Find a task"));
    QVERIFY(!List(finder)->accessibleName().isEmpty());
    QCOMPARE(Listed(finder), Expected(*view, QString()));
    QCOMPARE(finder->findChild<QLabel*>("find_count")->text(), QString("6 tasks"));
  }

  // Typing narrows the list at each key, by name or by meaning, in any case;
  // a second opening starts from the whole list again.
  void typingFilters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("count");
    QTest::newRow("name, other case") << "LIVING" << QStringList{"Living room 1", "Living room 2", "Living room 3"}
                                      << "3 of 6 tasks";
    QTest::newRow("part of a name") << "room 2" << QStringList{"Living room 2"} << "1 of 6 tasks";
    QTest::newRow("meaning") << "at 09:00" << QStringList{"Hall"} << "1 of 6 tasks";
    QTest::newRow("blanks around") << "  porch " << QStringList{"Porch"} << "1 of 6 tasks";
    QTest::newRow("nothing matches") << "garage" << QStringList{} << "No task matches \u201Cgarage\u201D.";
  }
  void typingFilters() {
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, count);
    auto view = Restored(SixTasks());
    QVERIFY(view);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QTest::keyClicks(Field(finder), typed);
    // The matches, in the order of the whole list.
    QStringList in_order;
    for (const QString& name : Expected(*view, QString()))
      if (listed.contains(name)) in_order << name;
    QCOMPARE(in_order.size(), listed.size());
    listed = in_order;
    QCOMPARE(Listed(finder), listed);
    QCOMPARE(finder->findChild<QLabel*>("find_count")->text(), count);
    if (!listed.isEmpty())
      QCOMPARE(List(finder)->currentIndex().siblingAtColumn(TaskListModel::kName).data().toString(), listed[0]);

    QTest::keyClick(Field(finder), Qt::Key_Escape);
    QVERIFY(!finder->isVisible());
    QVERIFY(OpenByButton(*view));
    QCOMPARE(Field(finder)->text(), QString());
    QCOMPARE(Listed(finder).size(), 6);
  }

  // Ctrl+F in an open finder takes the focus back to its field, with the
  // text selected to be typed over, and keeps what it lists.
  void findKeyInTheFinderSelectsTheText() {
    auto view = Restored(SixTasks());
    QVERIFY(view);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QTest::keyClicks(Field(finder), "living");
    QTest::keyClick(Field(finder), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), List(finder));
    QTest::keyClick(List(finder), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(finder->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), Field(finder));
    QCOMPARE(Field(finder)->selectedText(), QString("living"));
    QCOMPARE(Listed(finder).size(), 3);
    QTest::keyClicks(Field(finder), "porch");
    QCOMPARE(Listed(finder), QStringList({"Porch"}));
  }

  // Enter with nothing listed goes nowhere: the finder stays for another try.
  void enterWithoutMatchStays_data() {
    QTest::addColumn<bool>("anyTask");
    QTest::newRow("no match") << true;
    QTest::newRow("no task yet") << false;
  }
  void enterWithoutMatchStays() {
    QFETCH(bool, anyTask);
    auto view = Restored(anyTask ? SixTasks() : nlohmann::json::array());
    QVERIFY(view);
    const int shown = Tabs(*view)->currentIndex();
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    if (anyTask) QTest::keyClicks(Field(finder), "garage");
    QCOMPARE(finder->findChild<QLabel*>("find_count")->text(),
             anyTask ? QString("No task matches \u201Cgarage\u201D.") : QString("There is no task yet."));
    QTest::keyClick(Field(finder), Qt::Key_Return);
    QVERIFY(finder->isVisible());
    QCOMPARE(Tabs(*view)->currentIndex(), shown);
  }

  // Soonest first, stopped after in tab order, also as tasks start and stop
  // while it is open.
  void orderIsByNextRun() {
    auto view = Restored(SixTasks());
    QVERIFY(view);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    const QStringList first = Listed(finder);
    QCOMPARE(first, Expected(*view, QString()));
    QCOMPARE(first.mid(3), QStringList({"Kitchen 1", "Living room 2", "Porch"}));
    const QAbstractItemModel* rows = List(finder)->model();
    QCOMPARE(rows->index(0, TaskListModel::kState).data().toString(), QString("Running"));
    QCOMPARE(rows->index(5, TaskListModel::kState).data().toString(), QString("Stopped"));
    QVERIFY(rows->index(0, TaskListModel::kNextRun).data().toString() != QString("-"));

    // Hall's tab lies between stopped ones: it goes among them in that order.
    TaskNamed(*view, "Hall")->Stop();
    TaskNamed(*view, "Porch")->Start();
    QCOMPARE(Listed(finder), Expected(*view, QString()));
    QCOMPARE(Listed(finder).mid(3), QStringList({"Kitchen 1", "Living room 2", "Hall"}));
  }

  // What was done in the tabs meanwhile shows at the next opening: a task
  // closed, one renamed, one started from its header.
  void listFollowsTheTabs() {
    auto view = Restored(SixTasks());
    QVERIFY(view);
    QTabBar* bar = Tabs(*view)->tabBar();
    auto header = [&](const QString& name) {
      return bar->tabButton(Tabs(*view)->indexOf(TaskNamed(*view, name)), QTabBar::RightSide);
    };
    QTest::mouseClick(header("Hall")->findChild<QToolButton*>("close"), Qt::LeftButton);
    QVERIFY(!TaskNamed(*view, "Hall"));
    auto* editor = header("Porch")->findChild<QLineEdit*>("editor");
    QVERIFY(editor);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, "Front door");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(header("Kitchen 1")->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
    QVERIFY(TaskNamed(*view, "Kitchen 1")->IsRunning());

    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QCOMPARE(Listed(finder), Expected(*view, QString()));
    QVERIFY(!Listed(finder).contains("Hall"));
    QCOMPARE(Listed(finder).mid(3), QStringList({"Living room 2", "Front door"}));
    QCOMPARE(finder->findChild<QLabel*>("find_count")->text(), QString("5 tasks"));
  }

  // Every way of choosing lands on the task's tab and closes the finder.
  void choosingGoesToTheTask_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::newRow("Enter after typing") << "porch" << "enter" << 0;
    QTest::newRow("arrow down, Enter") << "living" << "down enter" << 1;
    QTest::newRow("arrows down and up, Enter") << "living" << "down down up enter" << 1;
    QTest::newRow("Tab to the list, Enter") << "room" << "tab down enter" << 1;
    QTest::newRow("click on a row") << "living" << "click" << 2;
    QTest::newRow("click, nothing typed") << "" << "click" << 4;
  }
  void choosingGoesToTheTask() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(int, row);
    auto view = Restored(SixTasks());
    QVERIFY(view);
    QCOMPARE(Tabs(*view)->currentIndex(), 6);
    // The focus in the form shown now, which the choice hides.
    auto* form_field = Tabs(*view)->currentWidget()->findChild<QLineEdit*>("cron_line");
    QVERIFY(form_field);
    form_field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form_field);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QTest::keyClicks(Field(finder), typed);
    const QString chosen = Expected(*view, typed.trimmed()).value(row);
    QVERIFY(!chosen.isEmpty());
    QWidget* keys = Field(finder);
    for (const QString& step : how.split(' ')) {
      if (step == "down") {
        QTest::keyClick(keys, Qt::Key_Down);
      } else if (step == "up") {
        QTest::keyClick(keys, Qt::Key_Up);
      } else if (step == "tab") {
        QTest::keyClick(keys, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), List(finder));
        keys = List(finder);
      } else if (step == "enter") {
        QTest::keyClick(keys, Qt::Key_Return);
      } else {
        QTreeView* list = List(finder);
        const QRect cell = list->visualRect(list->model()->index(row, TaskListModel::kMeaning));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
      }
    }
    QTRY_VERIFY(!finder->isVisible());
    QCOMPARE(Name(qobject_cast<ScheduledTask*>(Tabs(*view)->currentWidget())), chosen);
    // On the tab bar, whose arrow keys go on to the neighbouring tasks.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Tabs(*view)->tabBar()));
  }

  // Where the style activates an item with one click, a click on a row both
  // clicks and may activate it: the task is chosen once.
  void singleClickActivationChoosesOnce() {
    auto view = Restored(SixTasks());
    QVERIFY(view);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    OneClickStyle style;
    QTreeView* list = List(finder);
    list->setStyle(&style);
    QSignalSpy chosen(finder, &TaskFinder::TaskChosen);
    const QRect cell = list->visualRect(list->model()->index(1, TaskListModel::kName));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!finder->isVisible());
    QCOMPARE(Name(qobject_cast<ScheduledTask*>(Tabs(*view)->currentWidget())), Expected(*view, QString()).value(1));
    list->setStyle(nullptr);
  }

  void escapeCloses_data() {
    QTest::addColumn<bool>("fromList");
    QTest::newRow("in the field") << false;
    QTest::newRow("in the list") << true;
  }
  void escapeCloses() {
    QFETCH(bool, fromList);
    auto view = Restored(SixTasks());
    QVERIFY(view);
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    QTest::keyClicks(Field(finder), "hall");
    QWidget* keys = Field(finder);
    if (fromList) {
      QTest::keyClick(keys, Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), List(finder));
      keys = List(finder);
    }
    QTest::keyClick(keys, Qt::Key_Escape);
    QVERIFY(!finder->isVisible());
    QCOMPARE(Tabs(*view)->currentIndex(), 6);
  }

  // A run that did nothing shows with its reason, in the error colour; one
  // that did what it was set to do in the list's own colour.
  void failedLastRunShows() {
    auto view = Restored(nlohmann::json::array(
        {Record("Profile", false, 6, 0), Record("Lights off, no devices", false, 7, 1), Record("Never run", false)}));
    QVERIFY(view);
    TaskNamed(*view, "Profile")->TaskFunction();
    TaskNamed(*view, "Lights off, no devices")->TaskFunction();
    TaskFinder* finder = OpenByButton(*view);
    QVERIFY(finder);
    const QAbstractItemModel* rows = List(finder)->model();
    QCOMPARE(Listed(finder), QStringList({"Profile", "Lights off, no devices", "Never run"}));
    const QColor error = ExpressionExplainer::ErrorColour(List(finder)->palette().color(QPalette::Base));
    const QModelIndex ok = rows->index(0, TaskListModel::kLastRun);
    const QModelIndex failed = rows->index(1, TaskListModel::kLastRun);
    const QModelIndex never = rows->index(2, TaskListModel::kLastRun);
    QVERIFY(ok.data().toString() != QString("-"));
    QVERIFY(!ok.data().toString().contains("nothing changed"));
    QVERIFY(!ok.data(Qt::ForegroundRole).isValid());
    QVERIFY2(failed.data().toString().contains("the host has no device to switch off: nothing changed"),
             qPrintable(failed.data().toString()));
    QCOMPARE(failed.data(Qt::ForegroundRole).value<QBrush>().color(), error);
    // The column cuts a long reason short: the tooltip has it whole.
    QCOMPARE(failed.data(Qt::ToolTipRole).toString(), failed.data().toString());
    QCOMPARE(never.data().toString(), QString("-"));
    QVERIFY(!never.data(Qt::ForegroundRole).isValid());
    // Only the last run's column is coloured.
    QVERIFY(!rows->index(1, TaskListModel::kName).data(Qt::ForegroundRole).isValid());
  }

  // Ctrl+F belongs to the panel only while the focus is in it: a host's own
  // Ctrl+F elsewhere in the window still fires, and the finder stays shut.
  void hostKeysUntouched() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* host_field = new QLineEdit(&window);
    layout->addWidget(host_field);
    auto* host_find = new QAction("Host search", host_field);
    host_find->setShortcut(QKeySequence::Find);
    host_find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    host_field->addAction(host_find);
    QSignalSpy host_triggered(host_find, &QAction::triggered);
    auto view = Restored(SixTasks(), 900, &window);
    QVERIFY(view);
    layout->addWidget(view.get());
    window.resize(900, 420);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, kDeadlineMs));

    host_field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), host_field);
    QTest::keyClick(host_field, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(host_triggered.count(), 1);
    QVERIFY(!Finder(*view) || !Finder(*view)->isVisible());

    QWidget* tab_bar = Tabs(*view)->tabBar();
    tab_bar->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tab_bar);
    QTest::keyClick(tab_bar, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Finder(*view));
    QTRY_VERIFY(Finder(*view)->isVisible());
    QCOMPARE(host_triggered.count(), 1);
    QTest::keyClick(Field(Finder(*view)), Qt::Key_Escape);
    view.reset();  // before the window, which holds it as a child
  }
};

QTEST_MAIN(TestFinder)
#include "test_finder.moc"
