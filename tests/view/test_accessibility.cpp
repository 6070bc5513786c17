// The scheduler panel as assistive technology reads it, through Qt's
// accessible interfaces: the tab bar's tree with each tab's header controls
// and the "Schedule" button, the names and roles of the controls, the tabs'
// names and states, the labels tied to the form's fields, the reason for a
// rejected expression, the help link and the Tab order. The accessible
// events are checked where Qt sends them, with an accessibility bus running
// (scripts/with-a11y-bus.sh); on the offscreen platform those cases skip.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "DocsLink.h"
#include "LinkClicks.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "TabHeader.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }
QTabBar* Bar(SchedulerMainView& view) { return Tabs(view)->tabBar(); }

ScheduledTask* TaskAt(SchedulerMainView& view, int tab) {
  return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
}
TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Bar(view)->tabButton(tab, QTabBar::RightSide));
}
QPushButton* ScheduleButton(SchedulerMainView& view) {
  return qobject_cast<QPushButton*>(Bar(view)->tabButton(0, QTabBar::RightSide));
}

template <typename W>
W* Part(QWidget* parent, const char* name) {
  // A task's form is made when something asks for it.
  if (auto* task = qobject_cast<ScheduledTask*>(parent)) task->EnsureForm();
  return parent->findChild<W*>(QString::fromLatin1(name));
}

// What a user gets from "Schedule", then "New task".
bool AddTaskFromMenu(SchedulerMainView& view) {
  QPushButton* schedule = ScheduleButton(view);
  if (!schedule || !schedule->menu()) return false;
  for (QAction* action : schedule->menu()->actions())
    if (action->text() == QStringLiteral("New task")) {
      action->trigger();
      return true;
    }
  return false;
}

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The path of child indexes from `root` down to the interface of `object`,
// following child() only, as assistive technology walks the tree; empty
// when it is not reached.
QList<int> PathTo(QAccessibleInterface* root, QObject* object, int depth = 0) {
  if (!root || depth > 30) return {};
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (!child) continue;
    if (child->object() == object) return {i};
    QList<int> below = PathTo(child, object, depth + 1);
    if (!below.isEmpty()) {
      below.prepend(i);
      return below;
    }
  }
  return {};
}

// Every accessible event Qt sends while one lives. Qt sends events only while
// its accessibility is active, which needs an accessibility bus.
class EventLog {
 public:
  struct Event {
    QPointer<QObject> object;
    QAccessible::Event type;
    int child;
    QString name;  // what the interface's name was when the event went out
    QAccessible::Role role;
  };

  EventLog() {
    log_ = this;
    QAccessible::installUpdateHandler(&Record);
  }
  ~EventLog() {
    QAccessible::installUpdateHandler(nullptr);
    log_ = nullptr;
  }

  int Count(QObject* object, QAccessible::Event type, int child = -1) const { return Names(object, type, child).size(); }
  // The names of the tabs that events of that kind were about, in order.
  QStringList TabNames(QAccessible::Event type) const {
    QStringList names;
    for (const Event& event : events)
      if (event.type == type && event.role == QAccessible::PageTab) names << event.name;
    return names;
  }
  // The names the events of that kind carried, in order.
  QStringList Names(QObject* object, QAccessible::Event type, int child = -1) const {
    QStringList names;
    for (const Event& event : events)
      if (event.object == object && event.type == type && event.child == child) names << event.name;
    return names;
  }

  std::vector<Event> events;

 private:
  static void Record(QAccessibleEvent* event) {
    if (!log_) return;
    QAccessibleInterface* about = event->accessibleInterface();
    log_->events.push_back({event->object(), event->type(), event->child(),
                            about ? about->text(QAccessible::Name) : QString(),
                            about ? about->role() : QAccessible::NoRole});
  }
  static EventLog* log_;
};
EventLog* EventLog::log_ = nullptr;

// Qt's accessibility is switched on by the accessibility bus when one runs.
bool NeedsActiveAccessibility() {
  if (QAccessible::isActive()) return true;
  if (!qEnvironmentVariableIsSet("LUMORA_A11Y_BUS")) return false;
  return QTest::qWaitFor([] { return QAccessible::isActive(); }, 15000);
}
#define REQUIRE_ACCESSIBILITY_EVENTS()                                                     \
  do {                                                                                     \
    if (!NeedsActiveAccessibility()) {                                                     \
      if (qEnvironmentVariableIsSet("LUMORA_A11Y_BUS"))                                    \
        QFAIL("accessibility did not become active on the bus");                           \
      QSKIP("Qt sends accessible events only with an accessibility bus (the .bus test)"); \
    }                                                                                      \
  } while (false)

// A countdown of a day or more has the run's date and time beside it.
const QRegularExpression kCountdown("^(\\d+d\\d\\dh\\d\\dm\\d\\ds \\(\\w{3} \\d+ \\w{3}( \\d{4})? \\d\\d:\\d\\d:\\d\\d\\)|"
                                    "\\d+h\\d\\dm\\d\\ds|\\d+m\\d\\ds|\\d+s)$");

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  SchedulerMainViewTestAccess::Seams real_seams{};

  // A shown view with two running tasks whose countdown changes every
  // second, restored from the file; the second is current.
  std::unique_ptr<SchedulerMainView> ViewWithTwoCountdowns() {
    if (!host->WriteSettings(R"([{"name": "A", "cron_line": "0 0 0 1 1 ?", "action": 1, "run": true},
                           {"name": "B", "cron_line": "0 0 0 1 1 ?", "action": 1, "run": true}])"))
      return nullptr;
    auto view = std::make_unique<SchedulerMainView>(host.get());
    if (!QTest::qWaitFor([&] { return Tabs(*view)->count() == 3; }, 10000) || !viewtest::ShowActive(view.get()))
      return nullptr;
    return view;
  }

  // A view with `tasks` new tasks, the last one current.
  std::unique_ptr<SchedulerMainView> ViewWithTasks(int tasks) {
    auto view = std::make_unique<SchedulerMainView>(host.get());
    for (int i = 0; i < tasks; ++i)
      if (!AddTaskFromMenu(*view)) return nullptr;
    return view;
  }

 private slots:
  void initTestCase() {
    real_seams = SchedulerMainViewTestAccess::Swap({0, 0});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->SetProfiles({"Evening", "Night"});
  }
  void cleanup() { host.reset(); }

  void tabBarHoldsEachTabsControls() {
    auto view = ViewWithTasks(2);
    QVERIFY(view);
    QAccessibleInterface* bar = Of(Bar(*view));
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    QVERIFY(bar->childCount() >= 3);

    for (int tab = 0; tab < 3; ++tab) {
      QAccessibleInterface* page_tab = bar->child(tab);
      QVERIFY(page_tab);
      QCOMPARE(page_tab->role(), QAccessible::PageTab);
      QCOMPARE(page_tab->parent(), bar);
      QCOMPARE(bar->indexOfChild(page_tab), tab);
      QCOMPARE(page_tab->childCount(), 1);
      QAccessibleInterface* button = page_tab->child(0);
      QVERIFY(button);
      QCOMPARE(button->object(), static_cast<QObject*>(Bar(*view)->tabButton(tab, QTabBar::RightSide)));
      // Up again from the button: the same tab, so that the tree is one tree.
      QCOMPARE(button->parent(), page_tab);
      QCOMPARE(page_tab->indexOfChild(button), 0);
    }

    QAccessibleInterface* schedule = bar->child(0)->child(0);
    QCOMPARE(schedule->role(), QAccessible::Button);
    QCOMPARE(schedule->text(QAccessible::Name), QString("Schedule"));
    QVERIFY(schedule->state().hasPopup);

    // Each header's controls, left to right as drawn, under its tab; and all
    // of them reached from the panel down.
    for (int tab = 1; tab < 3; ++tab) {
      TabHeader* header = HeaderAt(*view, tab);
      QAccessibleInterface* header_interface = bar->child(tab)->child(0);
      QCOMPARE(header_interface->childCount(), 3);
      const QList<QObject*> controls{Part<QToolButton>(header, "start_stop"), Part<QLineEdit>(header, "editor"),
                                     Part<QToolButton>(header, "close")};
      for (int i = 0; i < 3; ++i) {
        QCOMPARE(header_interface->child(i)->object(), controls[i]);
        QCOMPARE(header_interface->child(i)->parent(), header_interface);
        QVERIFY2(!PathTo(Of(view.get()), controls[i]).isEmpty(), qPrintable(controls[i]->objectName()));
      }
    }
    QVERIFY(!PathTo(Of(view.get()), ScheduleButton(*view)).isEmpty());
  }

  // A tab bar that is not a panel's keeps Qt's own interface, whose tabs
  // have no children, whatever their buttons.
  void otherTabBarsKeepTheirInterface() {
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QTabWidget other;
    other.addTab(new QLabel("page"), "Other");
    other.tabBar()->setTabButton(0, QTabBar::RightSide, new QPushButton("Elsewhere"));
    QAccessibleInterface* bar = Of(other.tabBar());
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QString("Other"));
    QCOMPARE(bar->child(0)->childCount(), 0);
    QCOMPARE(Of(Bar(*view))->child(1)->childCount(), 1);
  }

  void headerControlsNamedByWhatTheyDo() {
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    TabHeader* header = HeaderAt(*view, 1);
    auto* start_stop = Part<QToolButton>(header, "start_stop");
    auto* editor = Part<QLineEdit>(header, "editor");
    auto* close = Part<QToolButton>(header, "close");

    QCOMPARE(Of(start_stop)->role(), QAccessible::Button);
    QCOMPARE(Of(start_stop)->text(QAccessible::Name), QString("Start task"));
    QCOMPARE(Of(editor)->role(), QAccessible::EditableText);
    QCOMPARE(Of(editor)->text(QAccessible::Name), QString("Task name"));
    QCOMPARE(Of(editor)->text(QAccessible::Value), QString("Untitled"));
    // Its tooltip is the name it holds: not its description, read once more.
    QCOMPARE(editor->toolTip(), QString("Untitled"));
    QCOMPARE(Of(editor)->text(QAccessible::Description), QString("Task name"));
    QCOMPARE(Of(close)->role(), QAccessible::Button);
    QCOMPARE(Of(close)->text(QAccessible::Name), QString("Close task"));

    // The glyphs and tooltips stay what they were.
    QCOMPARE(start_stop->text(), QString(QChar(0xE0F1)));
    QCOMPARE(start_stop->toolTip(), QString("Stopped"));

    QTest::keyClick(start_stop, Qt::Key_Space);
    QVERIFY(TaskAt(*view, 1)->IsRunning());
    QCOMPARE(Of(start_stop)->text(QAccessible::Name), QString("Stop task"));
    QCOMPARE(start_stop->text(), QString(QChar(0xE0F0)));
    QTest::keyClick(start_stop, Qt::Key_Space);
    QVERIFY(!TaskAt(*view, 1)->IsRunning());
    QCOMPARE(Of(start_stop)->text(QAccessible::Name), QString("Start task"));
  }

  void tabNamesFollowNameAndState() {
    auto view = ViewWithTasks(2);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get()));
    QAccessibleInterface* bar = Of(Bar(*view));
    QAccessibleInterface* first = bar->child(1);
    QCOMPARE(first->text(QAccessible::Name), QString("Untitled, stopped"));

    auto* editor = Part<QLineEdit>(HeaderAt(*view, 1), "editor");
    QTest::mouseClick(editor, Qt::LeftButton);
    editor->selectAll();
    QTest::keyClicks(editor, "Lights Off");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(TaskAt(*view, 1)->GetName(), std::string("Lights Off"));
    QCOMPARE(first->text(QAccessible::Name), QString("Lights Off, stopped"));

    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "start_stop"), Qt::LeftButton);
    QCOMPARE(first->text(QAccessible::Name), QString("Lights Off, running"));
    QCOMPARE(bar->child(2)->text(QAccessible::Name), QString("Untitled, stopped"));

    // The tab is found by its header, also once a tab before it has gone.
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
    QVERIFY(first->state().selected);
    QVERIFY(!bar->child(2)->state().selected);
    QAccessibleInterface* second = bar->child(2);
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "close"), Qt::LeftButton);
    QCOMPARE(Tabs(*view)->count(), 2);
    QVERIFY(!first->isValid());
    QVERIFY(second->isValid());
    QCOMPARE(second->text(QAccessible::Name), QString("Untitled, stopped"));
    QCOMPARE(bar->indexOfChild(second), 1);
    QCOMPARE(bar->child(1), second);
  }

  void placeholderTabNamedAndDisabled() {
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QAccessibleInterface* placeholder = Of(Bar(*view))->child(0);
    QCOMPARE(placeholder->text(QAccessible::Name), QString("Add a task"));
    QVERIFY(placeholder->state().disabled);
    QVERIFY(!placeholder->state().selected);
    QVERIFY(!Of(Bar(*view))->child(1)->state().disabled);
    // Pressing it, as assistive technology can, does not choose it.
    placeholder->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
  }

  void restoredTabsInTheTree() {
    QVERIFY(host->WriteSettings(R"([{"name": "Morning", "cron_line": "0 30 8 * * ?", "action": 1, "run": true},
                              {"name": "Night", "cron_line": "0 0 23 * * ?", "action": 1}])"));
    SchedulerMainView view(host.get());
    QTRY_COMPARE(Tabs(view)->count(), 3);
    QAccessibleInterface* bar = Of(Bar(view));
    QCOMPARE(bar->child(1)->text(QAccessible::Name), QString("Morning, running"));
    QCOMPARE(bar->child(2)->text(QAccessible::Name), QString("Night, stopped"));
    for (int tab = 1; tab < 3; ++tab) {
      QAccessibleInterface* header = bar->child(tab)->child(0);
      QCOMPARE(header->object(), static_cast<QObject*>(HeaderAt(view, tab)));
      QCOMPARE(header->childCount(), 3);
    }
    QCOMPARE(bar->child(1)->child(0)->child(0)->text(QAccessible::Name), QString("Stop task"));
    QCOMPARE(bar->child(2)->child(0)->child(0)->text(QAccessible::Name), QString("Start task"));
  }

  void fieldsHaveTheirLabels_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("presets") << QByteArray("cron_presets") << QByteArray("label_2") << "Preset";
    QTest::newRow("expression") << QByteArray("cron_line") << QByteArray("label_3") << "Cron expression";
    QTest::newRow("action") << QByteArray("action") << QByteArray("label_4") << "Action";
  }
  void fieldsHaveTheirLabels() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, label);
    QFETCH(QString, name);
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    ScheduledTask* task = TaskAt(*view, 1);
    QWidget* field_widget = Part<QWidget>(task, field.constData());
    QLabel* label_widget = Part<QLabel>(task, label.constData());
    QVERIFY(field_widget && label_widget);
    QAccessibleInterface* field_interface = Of(field_widget);
    QCOMPARE(label_widget->text(), name);
    // A line edit is named by its label; a combo box, on this platform, by
    // its item, with the label tied to it.
    if (field == "cron_line") QCOMPARE(field_interface->text(QAccessible::Name), name);

    const auto labels = field_interface->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), static_cast<QObject*>(label_widget));
    const auto labelled = Of(label_widget)->relations(QAccessible::Labelled);
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled.first().first->object(), static_cast<QObject*>(field_widget));
  }

  void subActionNamedByAction_data() {
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("reload");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("load profile") << 0 << "Profile" << "Reload profiles" << "Reload profile list";
    QTest::newRow("effects plugin action") << 2 << "Effect" << "Reload effects" << "Reload effect list";
    QTest::newRow("back to load profile") << -1 << "Profile" << "Reload profiles" << "Reload profile list";
  }
  void subActionNamedByAction() {
    QFETCH(int, downs);
    QFETCH(QString, box);
    QFETCH(QString, reload);
    QFETCH(QString, tooltip);
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    ScheduledTask* task = TaskAt(*view, 1);
    auto* action = Part<QComboBox>(task, "action");
    // -1: to the effects and back again.
    for (int i = 0; i < (downs < 0 ? 2 : downs); ++i) QTest::keyClick(action, Qt::Key_Down);
    if (downs < 0)
      for (int i = 0; i < 2; ++i) QTest::keyClick(action, Qt::Key_Up);
    QCOMPARE(action->currentIndex(), downs < 0 ? 0 : downs);
    auto* reload_button = Part<QToolButton>(task, "reload_sub_actions");
    auto* sub_action = Part<QComboBox>(task, "sub_action");
    QCOMPARE(sub_action->accessibleName(), box);
    const auto labels = Of(sub_action)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), box);
    QCOMPARE(Of(reload_button)->text(QAccessible::Name), reload);
    QCOMPARE(reload_button->toolTip(), tooltip);
    QCOMPARE(reload_button->text(), QString::fromUtf8("\u27F3"));
  }

  void rejectedExpressionDescribedOnTheField() {
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get()));
    ScheduledTask* task = TaskAt(*view, 1);
    auto* field = Part<QLineEdit>(task, "cron_line");
    QCOMPARE(Of(field)->text(QAccessible::Description), QString("Cron expression"));

    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, "0 0 24 * * ?");
    auto* meaning = Part<QLabel>(task, "cron_explanation");
    QVERIFY(meaning);
    QVERIFY(!meaning->text().isEmpty());
    QCOMPARE(Of(field)->text(QAccessible::Description), meaning->text());
    QVERIFY(meaning->text() != QString("Cron expression"));

    QTest::keyClick(field, Qt::Key_Home);
    for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QString("0 0 2 * * ?"));
    // Accepted again: the description is the field's own.
    QCOMPARE(Of(field)->text(QAccessible::Description), QString("Cron expression"));
  }

  void helpLinkFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Space, reached with Shift+Tab") << int(Qt::Key_Space) << true;
  }
  void helpLinkFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(bool, backwards);
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get()));
    ScheduledTask* task = TaskAt(*view, 1);
    auto* field = Part<QLineEdit>(task, "cron_line");
    auto* help = Part<QLabel>(task, "label");
    QWidget* before = backwards ? Part<QWidget>(task, "action") : field;
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(help));
    // Highlighted, so that the focus shows.
    QCOMPARE(help->selectedText(), QString("help"));

    QAccessibleInterface* link = Of(help);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QString("help"));
    QVERIFY(link->state().focused);

    fake::UrlRecorder desktop;
    QTest::keyClick(help, static_cast<Qt::Key>(key));
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.opened.first(), QUrl(docslink::Choose(docslink::ForThisLibrary())));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(desktop.opened.size(), 2);
    QCOMPARE(desktop.opened.at(1), desktop.opened.at(0));

    // One stop: the next Tab or Shift+Tab leaves it, the way it goes.
    QTest::keyClick(help, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), backwards ? static_cast<QWidget*>(field) : Part<QWidget>(task, "action"));
  }

  void tabOrderFollowsTheDrawing_data() {
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("first_task_shown");
    QTest::addColumn<bool>("task_closed");
    QTest::newRow("added after the restore") << false << false << false;
    QTest::newRow("restored") << true << false << false;
    // Only the page shown is placed in the chain: another one must take its
    // place when the user goes to its tab.
    QTest::newRow("another tab chosen") << true << true << false;
    // The undo bar's button, in the row under the tabs, comes after "Save tasks".
    QTest::newRow("a task closed") << true << false << true;
  }
  // One whole round of Tab from the tab bar: the first tab's button, the
  // corner's buttons, the shown task's header, its form with the help link,
  // "Save tasks", and never the header of a tab not shown; and the same
  // round back with Shift+Tab.
  void tabOrderFollowsTheDrawing() {
    QFETCH(bool, restored);
    QFETCH(bool, first_task_shown);
    QFETCH(bool, task_closed);
    if (restored)
      QVERIFY(host->WriteSettings(R"([{"name": "A", "action": 0}, {"name": "B", "action": 0}, {"name": "C", "action": 0}])"));
    auto view = std::make_unique<SchedulerMainView>(host.get());
    QVERIFY(viewtest::ShowActive(view.get()));
    // Shown, the view has restored what there was.
    if (!restored) QVERIFY(AddTaskFromMenu(*view) && AddTaskFromMenu(*view) && AddTaskFromMenu(*view));
    QCOMPARE(Tabs(*view)->count(), 4);
    if (task_closed) QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 3), "close"), Qt::LeftButton);
    if (first_task_shown) {
      Bar(*view)->setFocus(Qt::TabFocusReason);
      QTest::keyClick(Bar(*view), Qt::Key_Left);
      QTest::keyClick(Bar(*view), Qt::Key_Left);
      QCOMPARE(Tabs(*view)->currentIndex(), 1);
    }
    const int shown = Tabs(*view)->currentIndex();
    QVERIFY(shown >= 1);
    ScheduledTask* task = TaskAt(*view, shown);

    std::vector<QWidget*> expected{Bar(*view), ScheduleButton(*view)};
    // The corner's buttons, left to right as drawn.
    QList<QToolButton*> corner = Part<QWidget>(view.get(), "corner_buttons")->findChildren<QToolButton*>();
    QVERIFY(!corner.isEmpty());
    std::sort(corner.begin(), corner.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    expected.insert(expected.end(), corner.begin(), corner.end());
    for (const char* name : {"start_stop", "editor", "close"}) expected.push_back(Part<QWidget>(HeaderAt(*view, shown), name));
    for (const char* name : {"cron_presets", "cron_line", "label", "action", "sub_action", "reload_sub_actions"})
      expected.push_back(Part<QWidget>(task, name));
    expected.push_back(Part<QWidget>(view.get(), "save"));
    if (task_closed) expected.push_back(Part<QWidget>(view.get(), "undo"));
    // Round to the start.
    expected.push_back(Bar(*view));

    Bar(*view)->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached{QApplication::focusWidget()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.push_back(QApplication::focusWidget());
    }
    auto names = [](const std::vector<QWidget*>& widgets) {
      QStringList list;
      for (QWidget* w : widgets) list << (w ? w->objectName() + "@" + w->metaObject()->className() : "null");
      return list;
    };
    QCOMPARE(names(reached), names(expected));
    QCOMPARE(reached, expected);

    // Back from the bar, where the round ended: every stop in turn, the help
    // link too, and the bar again.
    const std::vector<QWidget*> expected_back(expected.rbegin(), expected.rend());
    std::vector<QWidget*> reached_back{QApplication::focusWidget()};
    for (std::size_t i = 1; i < expected_back.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      reached_back.push_back(QApplication::focusWidget());
    }
    QCOMPARE(names(reached_back), names(expected_back));

    // A click still puts the focus in another tab's name field, and shows its tab.
    const int other = shown == 1 ? 2 : 1;
    auto* other_name = Part<QLineEdit>(HeaderAt(*view, other), "editor");
    QTest::mouseClick(other_name, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(other_name->hasFocus(), 10000);
    QCOMPARE(Tabs(*view)->currentIndex(), other);
    QTest::keyClick(other_name, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part<QWidget>(HeaderAt(*view, other), "close"));
  }

  // Assistive technology moves the focus to another tab's name field, which
  // Tab does not reach: the tab is shown, and Tab goes on in its header.
  void focusOnAnotherTabsNameShowsItsTab() {
    QVERIFY(host->WriteSettings(R"([{"name": "A", "action": 0}, {"name": "B", "action": 0}, {"name": "C", "action": 0}])"));
    auto view = std::make_unique<SchedulerMainView>(host.get());
    QVERIFY(viewtest::ShowActive(view.get()));
    QTRY_COMPARE_WITH_TIMEOUT(Tabs(*view)->count(), 4, 15000);
    QCOMPARE(Tabs(*view)->currentIndex(), 3);
    auto* name = Part<QLineEdit>(HeaderAt(*view, 1), "editor");
    QAccessibleActionInterface* actions = Of(name)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    // The other tabs' buttons are no stops at all.
    QVERIFY(!Of(Part<QToolButton>(HeaderAt(*view, 1), "start_stop"))->state().focusable);
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(name), 10000);
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
    QTest::keyClick(name, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Part<QWidget>(HeaderAt(*view, 1), "start_stop"));
  }

  void hiddenFormsCountdownWaitsUntilShown() {
    auto view = ViewWithTwoCountdowns();
    QVERIFY(view);
    ScheduledTask* hidden = TaskAt(*view, 1);
    ScheduledTask* shown = TaskAt(*view, 2);
    auto* hidden_countdown = Part<QLabel>(hidden, "next_run");
    auto* shown_countdown = Part<QLabel>(shown, "next_run");
    // Two refreshes of the shown task: the hidden one's worker has posted too.
    QTRY_VERIFY_WITH_TIMEOUT(kCountdown.match(shown_countdown->text()).hasMatch(), 10000);
    const QString first = shown_countdown->text();
    QTRY_VERIFY_WITH_TIMEOUT(shown_countdown->text() != first, 10000);
    QCOMPARE(hidden_countdown->text(), QString("-"));

    // A press on its header's name field chooses the tab.
    QTest::mouseClick(Part<QLineEdit>(HeaderAt(*view, 1), "editor"), Qt::LeftButton);
    QCOMPARE(Tabs(*view)->currentWidget(), static_cast<QWidget*>(hidden));
    QVERIFY2(kCountdown.match(hidden_countdown->text()).hasMatch(), qPrintable(hidden_countdown->text()));
  }

  // The bar is what the focus lands on with Tab: it names the task shown.
  void tabBarNamedByTheTaskShown() {
    auto view = std::make_unique<SchedulerMainView>(host.get());
    QVERIFY(viewtest::ShowActive(view.get()));
    QAccessibleInterface* bar = Of(Bar(*view));
    QCOMPARE(bar->text(QAccessible::Name), QString("Tasks, none shown"));
    QVERIFY(AddTaskFromMenu(*view));
    auto* editor = Part<QLineEdit>(HeaderAt(*view, 1), "editor");
    QTest::keyClicks(editor, "Morning");
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(AddTaskFromMenu(*view));
    QCOMPARE(bar->text(QAccessible::Name), QString("Tasks, shown: Untitled, stopped"));
    Bar(*view)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Bar(*view), Qt::Key_Left);
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
    QCOMPARE(bar->text(QAccessible::Name), QString("Tasks, shown: Morning, stopped"));
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "start_stop"), Qt::LeftButton);
    QCOMPARE(bar->text(QAccessible::Name), QString("Tasks, shown: Morning, running"));
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "start_stop"), Qt::LeftButton);
  }

  // A combo box is read by its label; its description is its value.
  void comboBoxesDescribedByTheirValue() {
    QVERIFY(host->WriteSettings(R"([{"name": "A", "action": 0, "sub_action": "Gone"}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::ShowActive(&view));
    QTRY_COMPARE(Tabs(view)->count(), 2);
    ScheduledTask* task = TaskAt(view, 1);
    auto* presets = Part<QComboBox>(task, "cron_presets");
    auto* action = Part<QComboBox>(task, "action");
    auto* sub_action = Part<QComboBox>(task, "sub_action");
    auto description = [](QWidget* box) { return Of(box)->text(QAccessible::Description); };
    QCOMPARE(description(presets), presets->currentText());
    QCOMPARE(description(action), QString("Load profile"));
    // A stored choice the host does not list now says so.
    QCOMPARE(sub_action->currentText(), QString("Gone"));
    QCOMPARE(description(sub_action), QString("Gone, not available in the host now"));

    QTest::keyClick(sub_action, Qt::Key_Home);
    QCOMPARE(sub_action->currentText(), QString("Evening"));
    QCOMPARE(description(sub_action), QString("Evening"));
    QTest::keyClick(action, Qt::Key_Down);
    QCOMPARE(description(action), QString("Lights Off"));
    QTest::keyClick(presets, Qt::Key_Down);
    QVERIFY(presets->currentIndex() > 0);
    QCOMPARE(description(presets), presets->currentText());
    QCOMPARE(Part<QLineEdit>(task, "cron_line")->text().isEmpty(), false);
  }

  // Tab to "Schedule" while the bar is scrolled to the last tabs brings it
  // into view, and Tab on to the shown task's header brings that back.
  void focusNeverOnAControlOutOfView() {
    auto view = ViewWithTasks(8);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get(), QSize(420, 500)));
    QTabBar* bar = Bar(*view);
    QCOMPARE(Tabs(*view)->currentIndex(), 8);
    QPushButton* schedule = ScheduleButton(*view);
    auto in_view = [bar](QWidget* slot) {
      QRect shown = bar->rect();
      for (QToolButton* arrow : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (arrow->isVisible() && arrow->objectName().startsWith("Scroll"))
          shown.setRight(std::min(shown.right(), arrow->x() - 1));
      return shown.contains(slot->geometry());
    };
    QVERIFY2(!in_view(schedule), "the bar does not scroll at this size");
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(schedule));
    QVERIFY(in_view(schedule));
    QCOMPARE(Tabs(*view)->currentIndex(), 8);
    TabHeader* shown = HeaderAt(*view, 8);
    QVERIFY(!in_view(shown));
    QWidget* save = Part<QWidget>(view.get(), "save");
    while (!shown->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != save)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part<QWidget>(shown, "start_stop"));
    QVERIFY(in_view(shown));
  }

  // With an accessibility bus only: the events Qt sends.

  void startStopWithSpaceIsAnnounced() {
    REQUIRE_ACCESSIBILITY_EVENTS();
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get()));
    auto* start_stop = Part<QToolButton>(HeaderAt(*view, 1), "start_stop");
    start_stop->setFocus(Qt::TabFocusReason);
    EventLog log;
    QTest::keyClick(start_stop, Qt::Key_Space);
    QVERIFY(TaskAt(*view, 1)->IsRunning());
    // The glyph's change is an event too; each carries the new name.
    QStringList names = log.Names(start_stop, QAccessible::NameChanged);
    QVERIFY(!names.isEmpty());
    QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>{"Stop task"});
    QCOMPARE(log.Names(Bar(*view), QAccessible::NameChanged, 1), QStringList{"Untitled, running"});
    log.events.clear();
    QTest::keyClick(start_stop, Qt::Key_Space);
    QVERIFY(!TaskAt(*view, 1)->IsRunning());
    names = log.Names(start_stop, QAccessible::NameChanged);
    QVERIFY(!names.isEmpty());
    QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>{"Start task"});
    QCOMPARE(log.Names(Bar(*view), QAccessible::NameChanged, 1), QStringList{"Untitled, stopped"});
  }

  void rejectionIsAnnounced() {
    REQUIRE_ACCESSIBILITY_EVENTS();
    auto view = ViewWithTasks(1);
    QVERIFY(view);
    QVERIFY(viewtest::ShowActive(view.get()));
    auto* field = Part<QLineEdit>(TaskAt(*view, 1), "cron_line");
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, "0 0 2 * * ?");
    QTest::keyClick(field, Qt::Key_Home);
    for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Right);

    EventLog log;
    QTest::keyClick(field, Qt::Key_5);
    QCOMPARE(field->text(), QString("0 0 25 * * ?"));
    QCOMPARE(log.Count(field, QAccessible::DescriptionChanged), 1);
    QVERIFY(!Of(field)->text(QAccessible::Description).isEmpty());
    QCOMPARE(Of(field)->text(QAccessible::Description), Part<QLabel>(TaskAt(*view, 1), "cron_explanation")->text());
    // A keystroke that keeps the same reason says nothing new: the cursor
    // moves, the reason stays.
    QTest::keyClick(field, Qt::Key_Left);
    QCOMPARE(log.Count(field, QAccessible::DescriptionChanged), 1);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(log.Count(field, QAccessible::DescriptionChanged), 2);
    QCOMPARE(Of(field)->text(QAccessible::Description), QString("Cron expression"));
  }

  void tabsComingAndGoingAreAnnounced() {
    REQUIRE_ACCESSIBILITY_EVENTS();
    auto view = std::make_unique<SchedulerMainView>(host.get());
    QVERIFY(viewtest::ShowActive(view.get()));
    EventLog log;
    QVERIFY(AddTaskFromMenu(*view));
    QVERIFY(AddTaskFromMenu(*view));
    QCOMPARE(log.TabNames(QAccessible::ObjectCreated), (QStringList{"Untitled, stopped", "Untitled, stopped"}));
    auto* editor = Part<QLineEdit>(HeaderAt(*view, 1), "editor");
    editor->setText("First");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "close"), Qt::LeftButton);
    QCOMPARE(log.TabNames(QAccessible::ObjectDestroyed), QStringList{"First, stopped"});
  }

  void hiddenCountdownSendsNoEvents() {
    REQUIRE_ACCESSIBILITY_EVENTS();
    auto view = ViewWithTwoCountdowns();
    QVERIFY(view);
    // The hidden form made first: the texts it is made with are no countdown.
    auto* hidden_countdown = Part<QLabel>(TaskAt(*view, 1), "next_run");
    auto* shown_countdown = Part<QLabel>(TaskAt(*view, 2), "next_run");
    EventLog log;
    QTRY_VERIFY_WITH_TIMEOUT(log.Count(shown_countdown, QAccessible::NameChanged) >= 2, 10000);
    QCOMPARE(log.Count(hidden_countdown, QAccessible::NameChanged), 0);
  }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
