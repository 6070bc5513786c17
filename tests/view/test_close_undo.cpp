// Closing a task in the scheduler panel and taking it back: the undo bar, the
// task back in its place with its record and running state, the file
// following both ways, the bar's time, and what a quit keeps meanwhile.
#include <QApplication>
#include <QAbstractItemView>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>

#include "ScheduledTask.h"
#include "TaskListModel.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "ShownToolTip.h"
#include "TabHeader.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

constexpr int kDeadlineMs = 10000;
const QString kRunningGlyph = QString(QChar(0xE0F0));

QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }
QTabBar* Bar(SchedulerMainView& view) { return Tabs(view)->tabBar(); }
ScheduledTask* TaskAt(SchedulerMainView& view, int tab) { return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab)); }
TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Bar(view)->tabButton(tab, QTabBar::RightSide));
}
template <typename W>
W* Part(QWidget* parent, const char* name) {
  return parent->findChild<W*>(QString::fromLatin1(name));
}
QWidget* UndoBar(SchedulerMainView& view) { return Part<QWidget>(&view, "undo_bar"); }
QToolButton* UndoButton(SchedulerMainView& view) { return Part<QToolButton>(&view, "undo"); }
QString UndoText(SchedulerMainView& view) { return viewtest::BarText(UndoBar(view)); }

QStringList TaskNames(SchedulerMainView& view) {
  QStringList names;
  for (int tab = 1; tab < Tabs(view)->count(); ++tab) names << QString::fromStdString(TaskAt(view, tab)->GetName());
  return names;
}

// Closes the task in `tab` as the user does: its header's close button, or
// the close key with that tab shown.
void Close(SchedulerMainView& view, int tab, const QString& how) {
  if (how == "close button") {
    QTest::mouseClick(Part<QToolButton>(HeaderAt(view, tab), "close"), Qt::LeftButton);
    return;
  }
  Tabs(view)->setCurrentIndex(tab);
  Bar(view)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Bar(view), Qt::Key_W, Qt::ControlModifier);
}

// Whether the focus is where keys reach only what is shown: the tab bar,
// the shown task's header or its page.
bool FocusInShownTab(SchedulerMainView& view) {
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  const int current = Tabs(view)->currentIndex();
  return focused == Bar(view) || Tabs(view)->currentWidget()->isAncestorOf(focused) ||
         (current > 0 && HeaderAt(view, current)->isAncestorOf(focused));
}

}  // namespace

class TestCloseUndo : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  SchedulerMainViewTestAccess::Seams real_seams{};
  int real_undo_delay = 0;

  // The saved list; null while there is no file or it does not parse.
  nlohmann::json Saved() const {
    QFile file(host->SettingsFile());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, /*allow_exceptions=*/false);
  }
  QStringList SavedNames() const {
    const nlohmann::json saved = Saved();
    if (!saved.is_array()) return {"<no list>"};
    QStringList names;
    for (const auto& record : saved) names << QString::fromStdString(record.value("name", "<no name>"));
    return names;
  }


  // A shown panel that restored "Morning", "Evening" and "Night", each with
  // an action and an expression of its own.
  std::unique_ptr<SchedulerMainView> ViewWithThreeTasks() {
    const nlohmann::json list = {
        {{"name", "Morning"}, {"cron_line", "0 30 8 * * MON-FRI"}, {"action", 0}, {"sub_action", "Night"}},
        {{"name", "Evening"}, {"cron_line", "0 0 19 * * ?"}, {"action", 0}, {"sub_action", "Evening"}},
        {{"name", "Night"}, {"cron_line", "0 0 23 * * ?"}, {"action", 1}}};
    if (!host->WriteSettings(QByteArray::fromStdString(list.dump()))) return nullptr;
    auto view = std::make_unique<SchedulerMainView>(host.get());
    if (!viewtest::WaitForRestore(*view, kDeadlineMs) || !viewtest::ShowActive(view.get())) return nullptr;
    return view;
  }

  // A host's window, active: the panel, restored with "Morning" and
  // "Evening", and after it a button of the host's, where the focus goes on
  // from the panel.
  struct PanelInAWindow {
    QWidget window;
    SchedulerMainView* view = nullptr;  // children of the window
    QPushButton* elsewhere = nullptr;
  };
  std::unique_ptr<PanelInAWindow> PanelBeforeAButton() {
    const nlohmann::json list = {{{"name", "Morning"}, {"cron_line", "0 30 8 * * ?"}},
                                 {{"name", "Evening"}, {"cron_line", "0 0 19 * * ?"}}};
    if (!host->WriteSettings(QByteArray::fromStdString(list.dump()))) return nullptr;
    auto made = std::make_unique<PanelInAWindow>();
    auto* layout = new QVBoxLayout(&made->window);
    made->view = new SchedulerMainView(host.get(), &made->window);
    made->elsewhere = new QPushButton("Elsewhere", &made->window);
    layout->addWidget(made->view);
    layout->addWidget(made->elsewhere);
    if (!viewtest::WaitForRestore(*made->view, kDeadlineMs) || !viewtest::ShowActive(&made->window)) return nullptr;
    return made;
  }

  // A shown panel that restored `count` tasks, "Task 1" on; tab 1 runs
  // "0 0 23 * * ?" and the others "0 0 19 * * ?", all stopped.
  std::unique_ptr<SchedulerMainView> ViewWithTasks(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= count; ++i)
      list.push_back({{"name", "Task " + std::to_string(i)}, {"cron_line", i == 1 ? "0 0 23 * * ?" : "0 0 19 * * ?"},
                      {"action", 1}});
    if (!host->WriteSettings(QByteArray::fromStdString(list.dump()))) return nullptr;
    auto view = std::make_unique<SchedulerMainView>(host.get());
    if (!viewtest::WaitForRestore(*view, kDeadlineMs) || !viewtest::ShowActive(view.get())) return nullptr;
    return view;
  }

 private slots:
  void initTestCase() {
    real_seams = SchedulerMainViewTestAccess::Swap({0, 0});
    // Long enough that no bar goes by itself in a test that does not wait for it.
    real_undo_delay = SchedulerMainViewTestAccess::SwapUndoDelay(60000);
  }
  void cleanupTestCase() {
    SchedulerMainViewTestAccess::Swap(real_seams);
    SchedulerMainViewTestAccess::SwapUndoDelay(real_undo_delay);
  }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->SetProfiles({"Evening", "Night"});
  }
  void cleanup() { host.reset(); }

  void closeThenUndo_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("undo_by");
    QTest::newRow("close button, stopped") << "close button" << false << "click";
    QTest::newRow("close button, running") << "close button" << true << "click";
    QTest::newRow("Ctrl+W, stopped") << "Ctrl+W" << false << "click";
    QTest::newRow("Ctrl+W, running, undone by keyboard") << "Ctrl+W" << true << "Space";
    QTest::newRow("close button, running, undone by the Undo key") << "close button" << true << "Undo key";
  }
  void closeThenUndo() {
    QFETCH(QString, how);
    QFETCH(bool, running);
    QFETCH(QString, undo_by);
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    if (running) {
      QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "start_stop"), Qt::LeftButton);
      QVERIFY(TaskAt(*view, 2)->IsRunning());
    }
    const nlohmann::json record = TaskAt(*view, 2)->ToJson();
    QTRY_COMPARE_WITH_TIMEOUT(Saved()[1], record, kDeadlineMs);
    const nlohmann::json file_before = Saved();
    QVERIFY(!viewtest::BarShows(UndoBar(*view)));

    QPointer<ScheduledTask> closed = TaskAt(*view, 2);
    Close(*view, 2, how);
    QVERIFY(closed.isNull());
    QCOMPARE(TaskNames(*view), QStringList({"Morning", "Night"}));
    QVERIFY(viewtest::BarShows(UndoBar(*view)));
    QCOMPARE(UndoText(*view), QString("Task \u201c" "Evening" "\u201d closed"));
    QTRY_COMPARE_WITH_TIMEOUT(SavedNames(), QStringList({"Morning", "Night"}), kDeadlineMs);

    if (undo_by == "click") {
      QTest::mouseClick(UndoButton(*view), Qt::LeftButton);
    } else if (undo_by == "Undo key") {
      // Wherever the focus is in the panel, outside a text field.
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused && view->isAncestorOf(focused));
      const QKeySequence undo_key(QKeySequence::Undo);
      QTest::keySequence(focused, undo_key);
    } else {
      // Back from the tab bar to the bar, last in the round.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(UndoButton(*view)));
      QTest::keyClick(UndoButton(*view), Qt::Key_Space);
    }

    QCOMPARE(TaskNames(*view), QStringList({"Morning", "Evening", "Night"}));
    ScheduledTask* back = TaskAt(*view, 2);
    QCOMPARE(Tabs(*view)->currentIndex(), 2);
    QCOMPARE(back->IsRunning(), running);
    QCOMPARE(back->ToJson(), record);
    QCOMPARE(Part<QLineEdit>(HeaderAt(*view, 2), "editor")->text(), QString("Evening"));
    QCOMPARE(Part<QToolButton>(HeaderAt(*view, 2), "start_stop")->text() == kRunningGlyph, running);
    QVERIFY(!viewtest::BarShows(UndoBar(*view)));
    QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
    QTRY_COMPARE_WITH_TIMEOUT(Saved(), file_before, kDeadlineMs);

    // It is a task like the others: its header drives it.
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "start_stop"), Qt::LeftButton);
    QCOMPARE(back->IsRunning(), !running);
    QTRY_COMPARE_WITH_TIMEOUT(Saved()[1]["run"].get<bool>(), !running, kDeadlineMs);
    if (back->IsRunning()) back->Stop();
  }

  // No key reaches a tab that is not shown: whatever had the focus, in the
  // shown task's name or its form, after a close of another tab by its ✕,
  // an undo or a switch, the focus is in the shown tab or the tab bar, and
  // typing changes no task's name or expression.
  void keysNeverReachAHiddenTab_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("focus_in");
    QTest::addColumn<QString>("then");
    for (int count : {3, 60})
      for (const char* focus_in : {"name", "expression"})
        for (const char* then : {"close another", "close another, undo", "click another tab"})
          QTest::newRow(qPrintable(QString("%1 tasks, %2, %3").arg(count).arg(focus_in, then)))
              << count << QString(focus_in) << QString(then);
  }
  void keysNeverReachAHiddenTab() {
    QFETCH(int, count);
    QFETCH(QString, focus_in);
    QFETCH(QString, then);
    auto view = ViewWithTasks(count);
    QVERIFY(view);
    // The first task is shown, with the focus in its name or its form.
    Tabs(*view)->setCurrentIndex(1);
    QWidget* typed_into = focus_in == "name" ? static_cast<QWidget*>(Part<QLineEdit>(HeaderAt(*view, 1), "editor"))
                                             : static_cast<QWidget*>(Part<QLineEdit>(TaskAt(*view, 1), "cron_line"));
    QTest::mouseClick(typed_into, Qt::LeftButton);
    QTRY_VERIFY(typed_into->hasFocus());
    QPointer<ScheduledTask> was_shown = TaskAt(*view, 1);

    if (then == "click another tab") {
      const QRect tab = Bar(*view)->tabRect(2);
      QTest::mouseClick(Bar(*view), Qt::LeftButton, {}, QPoint(tab.left() + 2, tab.center().y()));
      QCOMPARE(Tabs(*view)->currentIndex(), 2);
    } else {
      // The second tab's ✕, a tab in the background: the third is shown.
      QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "close"), Qt::LeftButton);
      QCOMPARE(Tabs(*view)->count(), count);
      if (then == "close another, undo") {
        QTest::mouseClick(UndoButton(*view), Qt::LeftButton);
        QCOMPARE(Tabs(*view)->count(), count + 1);
        QCOMPARE(Tabs(*view)->currentIndex(), 2);
      }
    }
    QVERIFY(was_shown);
    QVERIFY(Tabs(*view)->currentWidget() != was_shown);
    QVERIFY2(FocusInShownTab(*view), qPrintable(QApplication::focusWidget()
                                                    ? QApplication::focusWidget()->objectName()
                                                    : QString("no focus")));
    QTest::keyClicks(QApplication::focusWidget(), "QQ");
    for (int tab = 1; tab < Tabs(*view)->count(); ++tab) {
      QVERIFY(!QString::fromStdString(TaskAt(*view, tab)->GetName()).contains("QQ"));
      QVERIFY(!QString::fromStdString(TaskAt(*view, tab)->Record().expression).contains("QQ"));
    }
  }

  // An undone close brings the task back as it was: running on what it ran,
  // with the text typed and not applied still in its field, its last run
  // and why that run failed, on its form, in its tab's mark and name.
  void undoBringsBackWhatTheFileDoesNotHold() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    // "Evening" loads a profile the host no longer lists: its run fails.
    host->SetProfiles({"Night"});
    Tabs(*view)->setCurrentIndex(2);
    ScheduledTask* evening = TaskAt(*view, 2);
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "start_stop"), Qt::LeftButton);
    QVERIFY(evening->IsRunning());
    evening->TaskFunction();
    const cronkit::SysTime last_run = evening->GetLastRun();
    QVERIFY(last_run != cronkit::SysTime{});
    const std::optional<std::string> failure = evening->GetLastRunFailure();
    QVERIFY(failure);
    auto* field = Part<QLineEdit>(evening, "cron_line");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "0 0 20 * * ?");
    const QString explained = Part<QLabel>(evening, "cron_explanation")->text();
    QVERIFY(explained.contains("Not applied yet"));
    const QString last_run_shown = Part<QLabel>(evening, "last_run")->text();

    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "close"), Qt::LeftButton);
    QTest::mouseClick(UndoButton(*view), Qt::LeftButton);

    ScheduledTask* back = TaskAt(*view, 2);
    QCOMPARE(Tabs(*view)->currentWidget(), back);
    QVERIFY(back->IsRunning());
    QCOMPARE(back->Record().applied, std::string("0 0 19 * * ?"));
    QCOMPARE(back->GetLastRun(), last_run);
    QCOMPARE(back->GetLastRunFailure(), failure);
    QCOMPARE(Part<QLineEdit>(back, "cron_line")->text(), QString("0 0 20 * * ?"));
    QCOMPARE(Part<QLabel>(back, "cron_explanation")->text(), explained);
    QCOMPARE(Part<QLabel>(back, "last_run")->text(), last_run_shown);
    auto* mark = Part<QLabel>(HeaderAt(*view, 2), "last_run_failed");
    QVERIFY(mark && mark->isVisible());
    QCOMPARE(Bar(*view)->accessibleTabName(2), QString("Evening, running, last run failed"));
    // The tab brought back knows what it shows: a run that works takes the mark away.
    host->SetProfiles({"Evening", "Night"});
    back->TaskFunction();
    QVERIFY(!back->GetLastRunFailure());
    QVERIFY(!mark->isVisible());
    QCOMPARE(Bar(*view)->accessibleTabName(2), QString("Evening, running"));
    back->Stop();
  }

  // A failed last run is seen from every tab: its tab carries a mark, with
  // why as its tooltip, and says so in its name; a run that works takes both
  // away.
  void failedLastRunIsMarkedOnItsTab() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    ScheduledTask* evening = TaskAt(*view, 2);
    Tabs(*view)->setCurrentIndex(1);
    QVERIFY(!Part<QLabel>(HeaderAt(*view, 2), "last_run_failed"));
    QCOMPARE(Bar(*view)->accessibleTabName(2), QString("Evening, stopped"));

    host->SetProfiles({"Night"});
    evening->TaskFunction();
    auto* mark = Part<QLabel>(HeaderAt(*view, 2), "last_run_failed");
    QVERIFY(mark);
    QTRY_VERIFY(mark->isVisible());
    QCOMPARE(tooltiptest::Shown(mark->toolTip()),
             "Last run failed: " + QString::fromStdString(*evening->GetLastRunFailure()));
    QCOMPARE(Bar(*view)->accessibleTabName(2), QString("Evening, stopped, last run failed"));
    // Drawn before the name, which keeps the rest of the header.
    QVERIFY(mark->geometry().right() < Part<QLineEdit>(HeaderAt(*view, 2), "editor")->geometry().left());

    host->SetProfiles({"Evening", "Night"});
    evening->TaskFunction();
    QVERIFY(!evening->GetLastRunFailure());
    QVERIFY(!mark->isVisible());
    QCOMPARE(Bar(*view)->accessibleTabName(2), QString("Evening, stopped"));
  }

  // A name that looks like markup is shown as the text it is in every
  // tooltip that names the task: its header, the undo bar, the finder.
  void namesInTooltipsAreText() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    const QString name = QStringLiteral("<b>Bold</b> name & more");
    auto* editor = Part<QLineEdit>(HeaderAt(*view, 2), "editor");
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(tooltiptest::Shown(editor->toolTip()), name);

    QTest::mouseClick(Part<QToolButton>(view.get(), "find_task"), Qt::LeftButton);
    auto* list = view->findChild<QAbstractItemView*>("find_list");
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
      names << tooltiptest::Shown(list->model()->index(row, TaskListModel::kName).data(Qt::ToolTipRole).toString());
    QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "close"), Qt::LeftButton);
    QCOMPARE(tooltiptest::Shown(Part<QWidget>(view.get(), "undo_bar")->toolTip()),
             QString("Task \u201c%1\u201d closed").arg(name));
  }

  // The Undo key takes the close back wherever the focus is in the window,
  // while the bar shows; a text field's own undo comes first, and without an
  // offer the key does nothing.
  void undoKey_data() {
    QTest::addColumn<QString>("focus");  // where the key is pressed
    QTest::addColumn<bool>("undone");
    QTest::newRow("outside the panel") << "outside" << true;
    QTest::newRow("on the tab bar") << "tab bar" << true;
    QTest::newRow("in a text field") << "text field" << false;
    QTest::newRow("after the bar went") << "bar gone" << false;
  }
  void undoKey() {
    QFETCH(QString, focus);
    QFETCH(bool, undone);
    const auto in_window = PanelBeforeAButton();
    QVERIFY(in_window);
    SchedulerMainView* view = in_window->view;
    QPushButton* elsewhere = in_window->elsewhere;
    elsewhere->setFocus(Qt::OtherFocusReason);
    // A click on the close button of the tab not shown takes no focus.
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 1), "close"), Qt::LeftButton);
    QCOMPARE(TaskNames(*view), QStringList({"Evening"}));
    QVERIFY(viewtest::BarShows(UndoBar(*view)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(elsewhere));

    QWidget* target = elsewhere;
    QLineEdit* field = nullptr;
    if (focus == "tab bar") {
      target = Bar(*view);
    } else if (focus == "text field") {
      field = TaskAt(*view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_End);
      QTest::keyClicks(field, "5");
      QCOMPARE(field->text(), QString("0 0 19 * * ?5"));
      target = field;
    } else if (focus == "bar gone") {
      UndoButton(*view)->click();
      QCOMPARE(TaskNames(*view), QStringList({"Morning", "Evening"}));
      Close(*view, 1, "close button");
      SchedulerMainViewTestAccess::UndoTimer(*view)->setInterval(1);
      SchedulerMainViewTestAccess::UndoTimer(*view)->start();
      QTRY_VERIFY(!viewtest::BarShows(UndoBar(*view)));
    }
    target->setFocus(Qt::OtherFocusReason);
    QTest::keySequence(target, QKeySequence(QKeySequence::Undo));
    QCOMPARE(TaskNames(*view), undone ? QStringList({"Morning", "Evening"}) : QStringList({"Evening"}));
    if (field) {
      QCOMPARE(field->text(), QString("0 0 19 * * ?"));
      QVERIFY(viewtest::BarShows(UndoBar(*view)));
    }
  }

  // Undo by the keyboard in a host's window, where the panel is not the
  // window's last part: the focus stays in the panel, on its tab bar, and is
  // not handed on to what follows the panel when the button goes.
  void undoByKeyboardKeepsTheFocusInThePanel() {
    const auto in_window = PanelBeforeAButton();
    QVERIFY(in_window);
    SchedulerMainView* view = in_window->view;
    Close(*view, 1, "close button");
    QVERIFY(viewtest::BarShows(UndoBar(*view)));
    UndoButton(*view)->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(UndoButton(*view)));
    QTest::keyClick(UndoButton(*view), Qt::Key_Space);
    QCOMPARE(TaskNames(*view), QStringList({"Morning", "Evening"}));
    QTRY_VERIFY(!viewtest::BarShows(UndoBar(*view)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Bar(*view)));
  }

  // The bar offers the task for ten seconds, then goes, and the close is final.
  void undoBarGoesAfterItsTime() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    const int earlier = SchedulerMainViewTestAccess::SwapUndoDelay(real_undo_delay);
    Close(*view, 1, "close button");
    SchedulerMainViewTestAccess::SwapUndoDelay(earlier);
    QTimer* timer = SchedulerMainViewTestAccess::UndoTimer(*view);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);

    // Through the seam, not ten real seconds.
    SchedulerMainViewTestAccess::SwapUndoDelay(50);
    Close(*view, 1, "close button");
    SchedulerMainViewTestAccess::SwapUndoDelay(earlier);
    QVERIFY(viewtest::BarShows(UndoBar(*view)));
    QTRY_VERIFY_WITH_TIMEOUT(!viewtest::BarShows(UndoBar(*view)), kDeadlineMs);
    QCOMPARE(TaskNames(*view), QStringList({"Night"}));
    QTRY_COMPARE_WITH_TIMEOUT(SavedNames(), QStringList({"Night"}), kDeadlineMs);
  }

  // One task at a time: a second close makes the first one final, and the
  // bar offers the second, for its full time.
  void secondCloseReplacesTheFirst() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    Close(*view, 3, "close button");
    QCOMPARE(UndoText(*view), QString("Task \u201c" "Night" "\u201d closed"));
    Close(*view, 1, "Ctrl+W");
    QCOMPARE(UndoText(*view), QString("Task \u201c" "Morning" "\u201d closed"));
    QTest::mouseClick(UndoButton(*view), Qt::LeftButton);
    QCOMPARE(TaskNames(*view), QStringList({"Morning", "Evening"}));
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
    QVERIFY(!viewtest::BarShows(UndoBar(*view)));
    QTRY_COMPARE_WITH_TIMEOUT(SavedNames(), QStringList({"Morning", "Evening"}), kDeadlineMs);
  }

  // Tasks added after the close leave its place to it; it goes back between
  // the same neighbours.
  void undoAfterANewTaskKeepsItsPlace() {
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    Close(*view, 1, "close button");
    QTest::mouseClick(Part<QToolButton>(view.get(), "new_task"), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), "Late");
    QTest::mouseClick(UndoButton(*view), Qt::LeftButton);
    QCOMPARE(TaskNames(*view), QStringList({"Morning", "Evening", "Night", "Late"}));
    QCOMPARE(Tabs(*view)->currentIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(SavedNames(), QStringList({"Morning", "Evening", "Night", "Late"}), kDeadlineMs);
  }

  // The panel goes (a quit) while the bar shows, with changes waiting for
  // their save: the file has every task that was not closed, as it was left.
  void goingWhileTheBarShowsKeepsWhatWasNotClosed_data() {
    QTest::addColumn<int>("to_close");
    QTest::newRow("one of three closed") << 1;
    QTest::newRow("all closed") << 3;
  }
  void goingWhileTheBarShowsKeepsWhatWasNotClosed() {
    QFETCH(int, to_close);
    auto view = ViewWithThreeTasks();
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(SavedNames(), QStringList({"Morning", "Evening", "Night"}), kDeadlineMs);
    const auto seams = SchedulerMainViewTestAccess::Swap({0, 60000});
    // Typed into the first name and not confirmed.
    auto* name = Part<QLineEdit>(HeaderAt(*view, 1), "editor");
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " light");
    for (int i = 0; i < to_close; ++i) Close(*view, Tabs(*view)->count() - 1, "Ctrl+W");
    QVERIFY(viewtest::BarShows(UndoBar(*view)));
    view.reset();
    SchedulerMainViewTestAccess::Swap(seams);
    const QStringList kept = QStringList({"Morning light", "Evening", "Night"}).mid(0, 3 - to_close);
    QCOMPARE(SavedNames(), kept);
  }
};

QTEST_MAIN(TestCloseUndo)
#include "test_close_undo.moc"
