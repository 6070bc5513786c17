// The panel's message bars under the tabs: a settings file that cannot be
// read, said in plain words and never made into tasks; the copy it keeps,
// as private as the file; a save that fails until one succeeds; a change
// another program makes to the file; and bars that move nothing.
#include <sys/stat.h>

#include <KMessageWidget>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <map>
#include <memory>
#include <string>

#include "EventWaits.h"
#include "PanelTestSupport.h"
#include "SchedulerMainView.h"
#include "SettingsTestAccess.h"
#include "StdoutCapture.h"
#include "ViewTestSupport.h"

namespace {

using eventwaits::DrainEvents;
using paneltest::HeaderAt;
using paneltest::kRestoreDeadlineMs;
using paneltest::MenuAction;
using paneltest::TaskAt;
using paneltest::TaskNames;
using paneltest::Tabs;
using viewtest::BarShows;
using viewtest::BarText;

QWidget* ProblemBar(SchedulerMainView& view) { return view.findChild<QWidget*>("message_bar"); }
QToolButton* Button(SchedulerMainView& view, const char* name) {
  return view.findChild<QToolButton*>(QString::fromLatin1(name));
}

// The permission bits of `path`, after links; -1 when it is not there.
int ModeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

bool WriteFile(const QString& path, const QByteArray& bytes, int mode) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Where the widgets the user aims at lie in the panel, and what it asks for.
struct Layout {
  std::map<QString, QRect> places;
  QSize minimum;
  QSize size;
  bool operator==(const Layout&) const = default;
};

Layout LayoutOf(SchedulerMainView& view) {
  Layout layout{{}, view.minimumSizeHint(), view.size()};
  auto place = [&](const QString& name, QWidget* widget) {
    if (widget) layout.places[name] = QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size());
  };
  place("find", Button(view, "find_task"));
  place("tabs", Tabs(view));
  place("save", view.findChild<QPushButton*>("save"));
  if (QWidget* page = Tabs(view)->currentWidget()) {
    place("page", page);
    place("next_runs", page->findChild<QLabel*>("next_runs"));
  }
  return layout;
}

QString Describe(const Layout& layout) {
  QString text = QStringLiteral("minimum %1x%2, size %3x%4")
                     .arg(layout.minimum.width())
                     .arg(layout.minimum.height())
                     .arg(layout.size.width())
                     .arg(layout.size.height());
  for (const auto& [name, rect] : layout.places)
    text += QStringLiteral("; %1 %2,%3 %4x%5").arg(name).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
  return text;
}

}  // namespace

class TestMessageBar : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // What the settings cannot read is said in plain words under the tabs:
  // how many tasks were read, why not the rest, where the file was kept.
  // Nothing that is no task becomes one, and nothing is saved over the file.
  void messageBarShowsWhatCouldNotBeRead_data() {
    QTest::addColumn<QByteArray>("content");  // empty: a FIFO in the file's place
    QTest::addColumn<QString>("told");        // %1: the settings file
    QTest::addColumn<QStringList>("names");
    const QString kept = ". The file as it was is kept as %1.bad.";
    QTest::newRow("number in the list")
        << QByteArray(R"([1, {"name": "kept"}])")
        << "Cannot read all of the task file: 1 task was read; entry 1 is a number, not a task" + kept
        << QStringList{"kept"};
    QTest::newRow("text after the list")
        << QByteArray(R"([{"name": "A"}] [{"name": "B"}])")
        << "Cannot read all of the task file: 1 task was read; more text follows the task list, at line 1, "
           "column 17" + kept
        << QStringList{"A"};
    QTest::newRow("cut short")
        << QByteArray("[\n    {\"name\": \"A\"},\n    {\"name\": \"B\", \"cron_")
        << "Cannot read all of the task file: 2 tasks were read; the file breaks off at line 3, column 25" + kept
        << QStringList{"A", "B"};
    QTest::newRow("an object with no task's members")
        << QByteArray(R"({"a":1})")
        << "Cannot read all of the task file: no task was read; the file holds an object with \"a\", which no "
           "task has" + kept
        << QStringList();
    QTest::newRow("a list of an object with no task's members")
        << QByteArray(R"([{"a":1}])")
        << "Cannot read all of the task file: no task was read; entry 1 has none of a task's members" + kept
        << QStringList();
    QTest::newRow("next run true or false")
        << QByteArray(R"([{"name": "A", "next_run": true}])")
        << "Cannot read all of the task file: 1 task was read; entry 1: \"next_run\" is true or false, not a "
           "number" + kept
        << QStringList{"A"};
    QTest::newRow("fifo") << QByteArray()
                          << QString("Cannot read settings: %1 is not a regular file. The file is left as it is "
                                     "and changes are not saved.")
                          << QStringList();
  }

  void messageBarShowsWhatCouldNotBeRead() {
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    QFETCH(QStringList, names);
    if (content.isEmpty()) {
      QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
      QCOMPARE(::mkfifo(QFile::encodeName(host->SettingsFile()).constData(), 0600), 0);
    } else {
      QVERIFY(host->WriteSettings(content));
    }
    SchedulerMainView view(host.get());
    view.resize(640, 640);
    view.show();
    QWidget* bar = ProblemBar(view);
    QVERIFY(bar);
    QVERIFY(!BarShows(bar));
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();

    QCOMPARE(TaskNames(view), names);
    QVERIFY(BarShows(bar));
    QCOMPARE(BarText(bar), told.arg(host->SettingsFile()));
    QVERIFY2(!BarText(bar).contains("json.exception") && !BarText(bar).contains("parse_error"),
             qPrintable(BarText(bar)));
    // Under the tabs.
    QVERIFY(bar->mapTo(&view, QPoint(0, 0)).y() > Tabs(view)->geometry().bottom());
    if (!content.isEmpty()) {
      QCOMPARE(ReadFile(host->SettingsFile() + ".bad"), content);
      // No task was made of the damage, so none was saved: the file is
      // left alone, or holds the tasks read and no more.
      QVERIFY(DrainEvents());
      if (names.isEmpty())
        QCOMPARE(host->ReadSettings(), content);
      else
        QTRY_COMPARE(SavedNames(), names);
    }
    // Saves after it add nothing: they succeed beside the kept copy, or are
    // refused as the message already says.
    const QString shown = BarText(bar);
    MenuAction(view, "New task")->trigger();
    QVERIFY(DrainEvents());
    QCOMPARE(BarText(bar), shown);
    if (!content.isEmpty()) QTRY_COMPARE(SavedNames(), names + QStringList{"Untitled"});

    QTest::mouseClick(Button(view, "message_dismiss"), Qt::LeftButton);
    QTRY_VERIFY(!BarShows(bar));
    QTRY_VERIFY(!bar->isVisible());
  }

  // The kept copy of a damaged file is as private as the file it copies,
  // also where the settings file is a link to a file elsewhere, and over an
  // older copy that was not.
  void keptCopyHasTheFilesPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("through_link");
    QTest::addColumn<int>("older_copy");  // the mode of a copy there before; 0: none
    QTest::newRow("0600") << 0600 << false << 0;
    QTest::newRow("0640") << 0640 << false << 0;
    QTest::newRow("0644") << 0644 << false << 0;
    QTest::newRow("0600 over an older 0644 copy") << 0600 << false << 0644;
    QTest::newRow("link to a 0600 file") << 0600 << true << 0;
  }
  void keptCopyHasTheFilesPermissions() {
    QFETCH(int, mode);
    QFETCH(bool, through_link);
    QFETCH(int, older_copy);
    const QByteArray damaged = R"([{"name": "private"}, 7])";
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    if (through_link) {
      const QString target = host->TempPath() + "/elsewhere.json";
      QVERIFY(WriteFile(target, damaged, mode));
      QVERIFY(QFile::link(target, host->SettingsFile()));
    } else {
      QVERIFY(WriteFile(host->SettingsFile(), damaged, mode));
    }
    if (older_copy != 0) QVERIFY(WriteFile(host->SettingsFile() + ".bad", "older", older_copy));

    SchedulerMainView view(host.get());
    view.show();
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();
    QCOMPARE(TaskNames(view), QStringList{"private"});
    QVERIFY(BarText(ProblemBar(view)).endsWith("kept as " + host->SettingsFile() + ".bad."));
    QCOMPARE(ReadFile(host->SettingsFile() + ".bad"), damaged);
    QCOMPARE(QString::number(ModeOf(host->SettingsFile() + ".bad"), 8), QString::number(mode, 8));
  }

  // A save keeps the permissions the user gave the file.
  void saveKeepsTheFilesPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
  }
  void saveKeepsTheFilesPermissions() {
    QFETCH(int, mode);
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    QVERIFY(WriteFile(host->SettingsFile(), R"([{"name": "A"}])", mode));
    SchedulerMainView view(host.get());
    view.show();
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavedNames(), QStringList({"A", "Untitled"}));
    QCOMPARE(QString::number(ModeOf(host->SettingsFile()), 8), QString::number(mode, 8));
  }

  // A save that fails is shown until one succeeds, and tried again with the
  // next change.
  void messageBarShowsAFailedSaveUntilOneSucceeds() {
    SchedulerMainView view(host.get());
    view.show();
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QWidget* bar = ProblemBar(view);
    QVERIFY(!BarShows(bar));
    {
      SchedulerSettingsTestAccess::Failing full({0, ENOSPC, 0, 0, false});
      StdoutCapture capture;
      MenuAction(view, "New task")->trigger();
      QTRY_VERIFY(BarShows(bar));
      QVERIFY2(capture.Finish().find("Cannot write settings: ") != std::string::npos, "no line printed");
      QVERIFY2(BarText(bar).startsWith("Cannot write settings: " + host->SettingsFile() + ": wrote 0 of ") &&
                   BarText(bar).contains("No space left on device"),
               qPrintable(BarText(bar)));
      QVERIFY(!Button(view, "message_dismiss"));
      QCOMPARE(host->ReadSettings(), QByteArray("<missing>"));
      // Still failing: still shown.
      QTest::mouseClick(view.findChild<QPushButton*>("save"), Qt::LeftButton);
      QVERIFY(BarShows(bar));
    }
    // Room again: the next change is saved, and the message goes.
    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "after the failure");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(SavedNames(), QStringList({"after the failure"}));
    QVERIFY(!BarShows(bar));
  }

  // A failure of the panel's own shows in the bar beside what the settings
  // report, outlives the saves after it, and goes when dismissed.
  void failureShowsUntilDismissed() {
    QVERIFY(host->WriteSettings(R"([{"name": "A"}, 7])"));
    SchedulerMainView view(host.get());
    view.show();
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();
    QWidget* bar = ProblemBar(view);
    const QString read = BarText(bar);
    QVERIFY(read.startsWith("Cannot read all of the task file"));
    SchedulerMainViewTestAccess::ShowFailure(view, "Cannot restore <b>all</b> tasks.");
    QCOMPARE(BarText(bar), "Cannot restore <b>all</b> tasks. " + read);
    // Plain text, never markup.
    QCOMPARE(bar->findChild<QLabel*>("message_text")->textFormat(), Qt::PlainText);
    QVERIFY2(bar->toolTip().contains("&lt;b&gt;all&lt;/b&gt;"), qPrintable(bar->toolTip()));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavedNames(), QStringList({"A", "Untitled"}));
    QCOMPARE(BarText(bar), "Cannot restore <b>all</b> tasks. " + read);
    QTest::mouseClick(Button(view, "message_dismiss"), Qt::LeftButton);
    QTRY_VERIFY(!BarShows(bar));
    SchedulerMainViewTestAccess::ShowFailure(view, "Again.");
    QVERIFY(BarShows(bar));
    QCOMPARE(BarText(bar), QString("Again."));
    SchedulerMainViewTestAccess::ShowFailure(view, QString());
    QVERIFY(!BarShows(bar));
  }

  // A bar coming and going moves nothing the user aims at, and the panel
  // asks for no more room: a text longer than the bar's two lines is
  // shortened there, and whole in its tooltip.
  void barsMoveNothing_data() {
    QTest::addColumn<QString>("bar_name");
    QTest::newRow("a long read problem") << "message_bar";
    QTest::newRow("the undo bar") << "undo_bar";
  }
  void barsMoveNothing() {
    QFETCH(QString, bar_name);
    // A folder name long enough that the message needs three lines or more.
    const QString config = host->TempPath() + "/" + QString("a-rather-long-folder-name-").repeated(6);
    host->SetConfigDirectory(config.toStdString());
    const QString file = config + "/plugins/settings/SchedulerSettings.json";
    QVERIFY(QDir().mkpath(config + "/plugins/settings"));
    const QByteArray tasks = R"([{"name": "A", "cron_line": "0 0 8 * * ?"}, {"name": "B", "cron_line": "0 0 9 * * ?"}])";
    const bool problem = bar_name == "message_bar";
    QVERIFY(WriteFile(file, problem ? tasks.chopped(1) + R"(, 7])" : tasks, 0600));

    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    capture.Finish();
    QVERIFY(viewtest::ShowActive(&view, QSize(640, 640)));
    QCOMPARE(TaskNames(view), QStringList({"A", "B"}));
    auto* bar = view.findChild<KMessageWidget*>(bar_name);
    QVERIFY(bar);
    if (!problem) {
      QVERIFY(viewtest::BarsSettled(view));
      const Layout before = LayoutOf(view);
      // The bar goes by itself, soon, as it does after its ten seconds.
      const int offer = SchedulerMainViewTestAccess::SwapUndoDelay(1500);
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("close"), Qt::LeftButton);
      SchedulerMainViewTestAccess::SwapUndoDelay(offer);
      // While it slides in too; the tab shown is another, in the same place.
      QVERIFY(static_cast<KMessageWidget*>(bar)->isShowAnimationRunning());
      QCOMPARE(Describe(LayoutOf(view)), Describe(before));
      QVERIFY(viewtest::BarsSettled(view));
      QCOMPARE(Describe(LayoutOf(view)), Describe(before));
    }
    QVERIFY(BarShows(bar));
    QVERIFY(viewtest::BarsSettled(view));
    QCOMPARE(view.size(), QSize(640, 640));
    const Layout shown = LayoutOf(view);
    QVERIFY(shown.places.count("next_runs"));
    // The upcoming runs are all in view.
    auto* next_runs = Tabs(view)->currentWidget()->findChild<QLabel*>("next_runs");
    QCOMPARE(next_runs->visibleRegion().boundingRect(), next_runs->rect());
    auto* label = bar->findChild<QLabel*>(problem ? "message_text" : "undo_text");
    QVERIFY(label->text().count('\n') <= 1);
    QVERIFY(bar->geometry().bottom() <= bar->parentWidget()->height());
    if (problem) {
      QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
      QVERIFY(BarText(bar).endsWith("kept as " + file + ".bad."));
      QVERIFY(bar->toolTip().contains("SchedulerSettings.json.bad"));
      QTest::mouseClick(Button(view, "message_dismiss"), Qt::LeftButton);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(!BarShows(bar), 10000);
      QCOMPARE(TaskNames(view), QStringList({"B"}));
    }
    QTRY_VERIFY(!BarShows(bar));
    // Nothing moves while the bar slides out, nor once it has gone.
    QCOMPARE(Describe(LayoutOf(view)), Describe(shown));
    QVERIFY(viewtest::BarsSettled(view));
    QVERIFY(!bar->isVisible());
    QCOMPARE(Describe(LayoutOf(view)), Describe(shown));
  }

  // Without a file at the start, the panel's first save makes the folder and
  // the file; a change by another program after it shows at once too.
  void changeByAnotherProgramAfterTheFirstSave() {
    SchedulerMainView view(host.get());
    view.show();
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    QTRY_COMPARE(SavedNames(), QStringList({"Untitled"}));
    QVERIFY(DrainEvents());
    QVERIFY(!BarShows(ProblemBar(view)));
    QVERIFY(WriteFile(host->SettingsFile(), R"([{"name": "By hand"}])", 0600));
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(ProblemBar(view)), 10000);
    QVERIFY(BarText(ProblemBar(view)).startsWith("Another program changed the task file."));
  }

  // Another program changes the file while the panel runs: the bar says so
  // at once, no save writes over it, and the user loads it or keeps the
  // panel's tasks, with the file as it found it kept beside.
  void changeByAnotherProgram_data() {
    QTest::addColumn<QString>("how");     // "in place", "renamed over": how the other program writes
    QTest::addColumn<QString>("answer");  // "load", "keep", "quit"
    QTest::newRow("written in place, loaded") << "in place" << "load";
    QTest::newRow("renamed over, loaded") << "renamed over" << "load";
    QTest::newRow("written in place, kept") << "in place" << "keep";
    QTest::newRow("renamed over, kept") << "renamed over" << "keep";
    QTest::newRow("renamed over, panel closed") << "renamed over" << "quit";
  }
  void changeByAnotherProgram() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    QVERIFY(WriteFile(host->SettingsFile(), R"([{"name": "A"}])", 0600));
    auto view = std::make_unique<SchedulerMainView>(host.get());
    view->show();
    QVERIFY(viewtest::WaitForRestore(*view, kRestoreDeadlineMs));
    QCOMPARE(TaskNames(*view), QStringList({"A"}));
    // The panel's own saves are no change by another program.
    auto* watcher = view->findChild<QFileSystemWatcher*>();
    QVERIFY(watcher);
    QSignalSpy folder_changed(watcher, &QFileSystemWatcher::directoryChanged);
    MenuAction(*view, "New task")->trigger();
    QTRY_COMPARE(SavedNames(), QStringList({"A", "Untitled"}));
    QVERIFY(folder_changed.wait(10000));
    QVERIFY(DrainEvents());
    QVERIFY(!BarShows(ProblemBar(*view)));

    const QByteArray theirs = R"([{"name": "A"}, {"name": "By hand 1"}, {"name": "By hand 2"}])";
    if (how == "in place") {
      QVERIFY(WriteFile(host->SettingsFile(), theirs, 0600));
    } else {
      QVERIFY(WriteFile(host->SettingsFile() + ".new", theirs, 0600));
      QCOMPARE(::rename(QFile::encodeName(host->SettingsFile() + ".new").constData(),
                        QFile::encodeName(host->SettingsFile()).constData()),
               0);
    }
    QWidget* bar = ProblemBar(*view);
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(bar), 10000);
    QVERIFY2(BarText(bar).startsWith("Another program changed the task file."), qPrintable(BarText(bar)));
    // Changes in the panel meanwhile are not written over it.
    QLineEdit* editor = HeaderAt(*view, 2)->findChild<QLineEdit*>("editor");
    editor->selectAll();
    QTest::keyClicks(editor, "Mine");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(view->findChild<QPushButton*>("save"), Qt::LeftButton);
    QVERIFY(DrainEvents());
    QCOMPARE(host->ReadSettings(), theirs);
    QVERIFY(BarShows(bar));

    const QString copy = host->SettingsFile() + ".changed";
    if (answer == "load") {
      QTest::mouseClick(Button(*view, "message_load"), Qt::LeftButton);
      QTRY_COMPARE(TaskNames(*view), QStringList({"A", "By hand 1", "By hand 2"}));
      QVERIFY(!BarShows(bar));
      QVERIFY(!QFile::exists(copy));
      QTRY_COMPARE(SavedNames(), QStringList({"A", "By hand 1", "By hand 2"}));
    } else {
      if (answer == "keep")
        QTest::mouseClick(Button(*view, "message_keep"), Qt::LeftButton);
      else
        view.reset();
      QTRY_COMPARE(SavedNames(), QStringList({"A", "Mine"}));
      QCOMPARE(ReadFile(copy), theirs);
      QCOMPARE(ModeOf(copy), 0600);
      if (view) QVERIFY(!BarShows(bar));
    }
    QCOMPARE(ModeOf(host->SettingsFile()), 0600);
  }
};

QTEST_MAIN(TestMessageBar)
#include "test_message_bar.moc"
