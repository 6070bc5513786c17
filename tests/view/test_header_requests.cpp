// What a task's tab header asks of the panel: close, rename, start and stop,
// and a press that selects its task.
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "TabHeader.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::Tabs;
using paneltest::TaskAt;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::TaskNames;
using paneltest::kRestoreDeadlineMs;
using paneltest::kRunningGlyph;
using paneltest::kStoppedGlyph;

}  // namespace

// Each test builds its own panel on the fixture's host and works the header's child widgets, found
// by object name, then checks the task, the header and sometimes the saved names. Tab 0 holds no
// task, so the first task sits at index 1.
class TestHeaderRequests : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void closeRemovesTaskAndSavesTheRest() {
    QVERIFY(host->WriteSettings(R"([{"name": "first"}, {"name": "second"}, {"name": "third"}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"first", "second", "third"}));

    // QPointer turns null when its object is destroyed, so the checks after the click can ask
    // whether task and header are gone without touching freed memory.
    QPointer<ScheduledTask> closed = TaskAt(view, 2);
    QPointer<TabHeader> header = HeaderAt(view, 2);
    QTest::mouseClick(header->findChild<QToolButton*>("close"), Qt::LeftButton);

    // The task must be gone as soon as the click returns. The header owns the button that is still
    // handling that click, so its deletion may come later and is waited for below.
    QVERIFY(closed.isNull());
    QCOMPARE(TaskNames(view), QStringList({"first", "third"}));
    // Saving may lag behind the click, so the saved names are polled rather than read once.
    QTRY_COMPARE(SavedNames(), QStringList({"first", "third"}));
    QTRY_VERIFY_WITH_TIMEOUT(header.isNull(), kRestoreDeadlineMs);

    // The headers still drive their own tasks after the tab moved left.
    QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("close"), Qt::LeftButton);
    // With "second" closed, "third" moved from index 3 to 2; its button must close it and not
    // "first".
    QCOMPARE(TaskNames(view), QStringList({"first"}));
    QTRY_COMPARE(SavedNames(), QStringList({"first"}));
  }

  void closeRunningTaskStopsIt() {
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());

    QPointer<ScheduledTask> task = TaskAt(view, 1);
    // The spy keeps the signals it recorded after the task is destroyed, so they can still be read
    // below.
    QSignalSpy state(task.data(), &ScheduledTask::TaskState);
    HeaderAt(view, 1)->findChild<QToolButton*>("close")->click();
    QVERIFY(task.isNull());
    // Exactly one state change, to false: closing reports the stop once, and destroying the task
    // adds no second report.
    QCOMPARE(state.count(), 1);
    QCOMPARE(state[0][0].toBool(), false);
    QCOMPARE(Tabs(view)->count(), 1);
  }

  void renameRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << QString("Morning lights");
    QTest::newRow("non-ascii") << QString::fromUtf8("Café ☕ 夜");
    QTest::newRow("empty") << QString();
  }

  void renameRoundTrip() {
    QFETCH(QString, name);
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");

    // The new task's own name is cleared first, so the empty row really commits an empty name.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Key events carry Latin-1 only; the rest is inserted as an input method would.
    bool latin1 = true;
    // The bound is ASCII: é is 0xE9, so "Café ☕ 夜" goes in whole through insert(). An empty name
    // stays on the key path and types nothing.
    for (QChar c : name) latin1 = latin1 && c.unicode() < 0x80;
    if (latin1)
      QTest::keyClicks(editor, name);
    else
      editor->insert(name);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(task->GetName()), name);
    // Compares the stored UTF-8 bytes themselves, where the line above compares the decoded text.
    QCOMPARE(task->GetName(), name.toStdString());
    QTRY_COMPARE(SavedNames(), QStringList({name}));

    // The other direction: a rename made on the task must reach the header's editor.
    task->Rename((name + "!").toStdString());
    QCOMPARE(editor->text(), name + "!");
  }

  void startStopRequestTogglesTask() {
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    ScheduledTask* task = TaskAt(view, 1);
    task->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    auto* indicator = HeaderAt(view, 1)->findChild<QToolButton*>("start_stop");

    indicator->click();
    QVERIFY(task->IsRunning());
    QCOMPARE(indicator->text(), kRunningGlyph);
    QCOMPARE(indicator->toolTip(), QString("Started"));

    indicator->click();
    QVERIFY(!task->IsRunning());
    QCOMPARE(indicator->text(), kStoppedGlyph);
    QCOMPARE(indicator->toolTip(), QString("Stopped"));

    // An invalid expression leaves the task stopped and the header with it.
    task->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("not cron");
    // The task is stopped here, so this click asks for a start; the glyph must follow the task's
    // real state, not the click.
    indicator->click();
    QVERIFY(!task->IsRunning());
    QCOMPARE(indicator->text(), kStoppedGlyph);
  }

  void pressOnAHeaderSelectsItsTask() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    view.resize(1000, 500);
    view.show();
    view.activateWindow();
    // A widget gets keyboard focus only in an active window, and the hasFocus() check below
    // depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&view, 10000));
    for (int i = 0; i < 3; ++i) MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->currentIndex(), 3);

    // On the name: the tab is selected and the name is ready to be edited.
    auto* name = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    // Press and release are sent apart to show that the press alone already selects the tab.
    QTest::mousePress(name, Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 1);
    QTest::mouseRelease(name, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), 10000);

    // On a button: selected, and the button still does its job.
    QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
    QCOMPARE(Tabs(view)->currentIndex(), 2);
    // No expression was typed for this task: the one a new task comes with is enough to start it.
    QVERIFY(TaskAt(view, 2)->IsRunning());
    QVERIFY(!TaskAt(view, 1)->IsRunning());
    TaskAt(view, 2)->Stop();
  }
};

QTEST_MAIN(TestHeaderRequests)
#include "test_header_requests.moc"
