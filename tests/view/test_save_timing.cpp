// When the panel writes its changes: one save for a burst, saves within the
// window while changes go on, a save asked for before the restore, and the
// last writes when the view goes or the application quits.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <string>

#include "EventWaits.h"
#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "SettingsTestAccess.h"
#include "StdoutCapture.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

using eventwaits::DrainEvents;
using paneltest::TaskAt;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::SavesWritten;
using paneltest::TaskNames;
using paneltest::kRestoreDeadlineMs;

}  // namespace

class TestSaveTiming : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void burstOfChangesInOneTurnIsOneSave() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavesWritten(view), std::uint64_t{1});

    auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
    line->selectAll();
    const QString typed = QString("0 0 12 * * ?").repeated(9).left(100);
    QTest::keyClicks(line, typed);  // 100 edits, no event loop in between
    TaskAt(view, 1)->Rename("renamed");
    QCOMPARE(SavesWritten(view), std::uint64_t{1});
    QVERIFY(DrainEvents());
    QCOMPARE(SavesWritten(view), std::uint64_t{2});
    QCOMPARE(Saved()[0]["cron_line"].get<std::string>(), typed.toStdString());
    QCOMPARE(Saved()[0]["name"].get<std::string>(), std::string("renamed"));
  }

  void changesWaitingForTheirSaveAreWrittenWhenTheViewGoes() {
    // A save window longer than the test: only the view's end can write.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 60'000});
    {
      SchedulerMainView view(host.get());
      QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
      MenuAction(view, "New task")->trigger();
      auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
      line->selectAll();
      for (QChar c : QString("0 0 23 * * ?")) {
        QTest::keyClicks(line, QString(c));
        QCoreApplication::processEvents();
      }
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(TaskAt(view, 1)->IsRunning());
      QCoreApplication::processEvents();
      QCOMPARE(SavesWritten(view), std::uint64_t{0});
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
    }
    SchedulerMainViewTestAccess::Swap(seams);
    // Written while the task still ran: it comes back running.
    const nlohmann::json saved = Saved();
    QVERIFY2(saved.is_array() && saved.size() == 1, host->ReadSettings().constData());
    QCOMPARE(saved[0]["cron_line"].get<std::string>(), std::string("0 0 23 * * ?"));
    QCOMPARE(saved[0]["run"].get<bool>(), true);
  }

  void saveBeforeRestoreWaitsForIt() {
    const QByteArray saved_earlier = R"([{"name": "saved earlier"}])";
    QVERIFY(host->WriteSettings(saved_earlier));
    SchedulerMainView view(host.get());
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("added early");
    view.findChild<QPushButton*>("save")->click();
    // Starting publishes a next run, which asks for a save as well.
    TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    HeaderAt(view, 1)->findChild<QToolButton*>("start_stop")->click();
    QVERIFY(TaskAt(view, 1)->IsRunning());
    QCOMPARE(host->ReadSettings(), saved_earlier);

    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(view), QStringList({"added early", "saved earlier"}));
    const auto saved = nlohmann::json::parse(host->ReadSettings().toStdString());
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("added early"));
    QCOMPARE(saved[0]["run"].get<bool>(), true);
    QCOMPARE(saved[1]["name"].get<std::string>(), std::string("saved earlier"));
  }

  // A change made before the restore survives a view that goes before it:
  // the file is read first and written back after the new task.
  void viewGoneBeforeRestoreKeepsStoredAndNewTasks_data() {
    QTest::addColumn<bool>("quit");  // the application quits first; else the view is destroyed
    QTest::newRow("view destroyed") << false;
    QTest::newRow("application quits") << true;
  }

  void viewGoneBeforeRestoreKeepsStoredAndNewTasks() {
    QFETCH(bool, quit);
    QVERIFY(host->WriteSettings(R"([{"name": "stored one", "cron_line": "0 0 8 * * ?", "action": 1},
                              {"name": "stored two", "what": "a member no task has"}])"));
    // The restore never comes within the test.
    auto seams = SchedulerMainViewTestAccess::Swap({60'000, 0});
    {
      SchedulerMainView view(host.get());
      MenuAction(view, "New task")->trigger();
      QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
      editor->selectAll();
      QTest::keyClicks(editor, "added early");
      QTest::keyClick(editor, Qt::Key_Return);
      QVERIFY(DrainEvents());
      QCOMPARE(SavedNames(), QStringList({"stored one", "stored two"}));
      if (quit) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        QCOMPARE(SavedNames(), QStringList({"added early", "stored one", "stored two"}));
      }
    }
    SchedulerMainViewTestAccess::Swap(seams);
    QCOMPARE(SavedNames(), QStringList({"added early", "stored one", "stored two"}));
    // What the restore never read is written back as it was.
    QCOMPARE(Saved()[1]["cron_line"].get<std::string>(), std::string("0 0 8 * * ?"));
    QCOMPARE(Saved()[2]["what"].get<std::string>(), std::string("a member no task has"));

    SchedulerMainView next(host.get());
    QVERIFY(viewtest::WaitForRestore(next, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(next), QStringList({"added early", "stored one", "stored two"}));
  }

  // The last change failed to be written and nothing changed since: the
  // view's end still tries once more.
  void failedSaveIsTriedAgainWhenTheViewGoes() {
    {
      SchedulerMainView view(host.get());
      QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
      {
        SchedulerSettingsTestAccess::Failing full({0, ENOSPC, 0, 0, false});
        StdoutCapture capture;
        MenuAction(view, "New task")->trigger();
        QTRY_VERIFY(capture.Written().find("Cannot write settings: ") != std::string::npos);
      }
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
    }
    QCOMPARE(SavedNames(), QStringList({"Untitled"}));
  }

  void steadyChangesAreStillSavedWithinTheWindow() {
    // Each keystroke comes well inside the save window; a window that each
    // change restarted would not end before the typing does. Real time is
    // what this checks: a slow machine can only make the gaps longer.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 300});
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavesWritten(view), std::uint64_t{1});
    auto* line = TaskAt(view, 1)->EnsureForm()->findChild<QLineEdit*>("cron_line");
    line->selectAll();
    for (QChar c : QString("0 0 23 * * ? ")) {
      QTest::keyClicks(line, QString(c));
      QTest::qWait(100);
    }
    const std::uint64_t while_typing = SavesWritten(view) - 1;
    SchedulerMainViewTestAccess::Swap(seams);
    QVERIFY2(while_typing >= 1, "no save while the changes went on");
  }

  void quitSavesWhatChanged() {
    // A save window longer than the test, and the view lives on: only the
    // application's quit can write.
    auto seams = SchedulerMainViewTestAccess::Swap({0, 60'000});
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    auto* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "Bedtime");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();  // emits aboutToQuit as it returns
    SchedulerMainViewTestAccess::Swap(seams);
    QCOMPARE(SavedNames(), QStringList({"Bedtime"}));
  }
};

QTEST_MAIN(TestSaveTiming)
#include "test_save_timing.moc"
