// The panel's message bar above the tabs: a settings file that cannot be
// read, and a save that fails until one succeeds.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <string>

#include "EventWaits.h"
#include "PanelTestSupport.h"
#include "SchedulerMainView.h"
#include "SettingsTestAccess.h"
#include "StdoutCapture.h"
#include "ViewTestSupport.h"

namespace {

using eventwaits::DrainEvents;
using paneltest::Tabs;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::TaskNames;
using paneltest::kRestoreDeadlineMs;

}  // namespace

class TestMessageBar : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // What the settings cannot read is shown above the tabs, with where the
  // file was kept, until the user dismisses it.
  void messageBarShowsWhatCouldNotBeRead_data() {
    QTest::addColumn<QByteArray>("content");  // empty: a FIFO in the file's place
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("number in the list") << QByteArray(R"([1, {"name": "kept"}])")
                                        << "Cannot read settings: task 1 is a number, not a task."
                                        << "kept as %1.bad." << QStringList{"kept"};
    QTest::newRow("text after the list") << QByteArray(R"([{"name": "A"}] [{"name": "B"}])")
                                         << "Cannot read settings: text follows the task list: "
                                         << "kept as %1.bad." << QStringList{"A"};
    QTest::newRow("fifo") << QByteArray() << "Cannot read settings: %1 is not a regular file."
                          << "left as it is and changes are not saved." << QStringList();
  }

  void messageBarShowsWhatCouldNotBeRead() {
    QFETCH(QByteArray, content);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, names);
    if (content.isEmpty()) {
      QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
      QCOMPARE(::mkfifo(QFile::encodeName(host->SettingsFile()).constData(), 0600), 0);
    } else {
      QVERIFY(host->WriteSettings(content));
    }
    SchedulerMainView view(host.get());
    view.show();
    auto* bar = view.findChild<QWidget*>("message_bar");
    auto* text = view.findChild<QLabel*>("message_text");
    QVERIFY(bar && text);
    QVERIFY(!bar->isVisible());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();

    QCOMPARE(TaskNames(view), names);
    QVERIFY(bar->isVisible());
    QVERIFY2(text->text().startsWith(QString(start).replace("%1", host->SettingsFile())), qPrintable(text->text()));
    QVERIFY2(text->text().endsWith(QString(end).replace("%1", host->SettingsFile())), qPrintable(text->text()));
    // Above the tabs.
    QVERIFY(bar->geometry().bottom() < Tabs(view)->geometry().top());
    // Saves after it add nothing: they succeed beside the kept copy, or are
    // refused as the message already says.
    const QString shown = text->text();
    MenuAction(view, "New task")->trigger();
    QVERIFY(DrainEvents());
    QCOMPARE(text->text(), shown);

    QTest::mouseClick(view.findChild<QToolButton*>("message_dismiss"), Qt::LeftButton);
    QVERIFY(!bar->isVisible());
  }

  // A save that fails is shown until one succeeds, and tried again with the
  // next change.
  void messageBarShowsAFailedSaveUntilOneSucceeds() {
    SchedulerMainView view(host.get());
    view.show();
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    auto* bar = view.findChild<QWidget*>("message_bar");
    auto* text = view.findChild<QLabel*>("message_text");
    QVERIFY(!bar->isVisible());
    {
      SchedulerSettingsTestAccess::Failing full({0, ENOSPC, 0, 0, false});
      StdoutCapture capture;
      MenuAction(view, "New task")->trigger();
      QTRY_VERIFY(bar->isVisible());
      QVERIFY2(capture.Finish().find("Cannot write settings: ") != std::string::npos, "no line printed");
      QVERIFY2(text->text().startsWith("Cannot write settings: " + host->SettingsFile() +
                                       ": wrote 0 of ") &&
                   text->text().contains("No space left on device"),
               qPrintable(text->text()));
      QVERIFY(!view.findChild<QToolButton*>("message_dismiss")->isVisible());
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
      // Still failing: still shown.
      QTest::mouseClick(view.findChild<QPushButton*>("save"), Qt::LeftButton);
      QVERIFY(bar->isVisible());
    }
    // Room again: the next change is saved, and the message goes.
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "after the failure");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(SavedNames(), QStringList({"after the failure"}));
    QVERIFY(!bar->isVisible());
  }
};

QTEST_MAIN(TestMessageBar)
#include "test_message_bar.moc"
