// What the panel's spoken channel says, and when: the announcer itself (a
// notification shown again for each text, texts of one moment spoken as one),
// and what the panel says through it as the user works it with keys and
// clicks: a start or stop, a close with how to undo it, the message bar, a
// rejected expression (on Enter, on leaving the field and after a pause in
// typing, never once per key), a suggestion applied, the finder's count.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "Announcer.h"
#include "MessageBars.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "TabHeader.h"
#include "TaskFinder.h"
#include "ViewTestAccess.h"
#include "ViewTestSupport.h"

namespace {

constexpr int kDeadlineMs = 10000;
// Longer than any pause the panel waits for before it speaks.
constexpr int kQuietMs = 2500;

QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }
TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Tabs(view)->tabBar()->tabButton(tab, QTabBar::RightSide));
}
ScheduledTask* TaskAt(SchedulerMainView& view, int tab) {
  auto* task = qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
  if (task) task->EnsureForm();
  return task;
}
template <typename W>
W* Part(QObject* parent, const char* name) {
  return parent->findChild<W*>(QString::fromLatin1(name));
}

// What the view's announcer says from now on.
class Heard {
 public:
  explicit Heard(QWidget& view) : spy_(Announcer::Of(Part<QWidget>(&view, "tabs")), &Announcer::Spoken) {}

  bool Valid() const { return spy_.isValid(); }
  // Waits for the next text; empty when none came in time.
  QString Next(int deadline_ms = kDeadlineMs) {
    if (taken_ == spy_.count() && !spy_.wait(deadline_ms)) return QString();
    return spy_.at(taken_++).at(0).toString();
  }
  // True when nothing more is said for a while.
  bool QuietFor(int ms = kQuietMs) { return taken_ == spy_.count() && !spy_.wait(ms); }

 private:
  QSignalSpy spy_;
  int taken_ = 0;
};

}  // namespace

class TestSpoken : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  SchedulerMainViewTestAccess::Seams real_seams{};

  // A shown view restored from `records`, the last task current.
  std::unique_ptr<SchedulerMainView> ShownView(const char* records, int tasks) {
    if (!host->WriteSettings(records)) return nullptr;
    auto view = std::make_unique<SchedulerMainView>(host.get());
    if (!viewtest::ShowActive(view.get())) return nullptr;
    if (!QTest::qWaitFor([&] { return Tabs(*view)->count() == tasks + 1; }, kDeadlineMs)) return nullptr;
    return view;
  }

  static QLineEdit* ExpressionOf(SchedulerMainView& view) {
    return Part<QLineEdit>(TaskAt(view, Tabs(view)->currentIndex()), "cron_line");
  }

  static void TypeOver(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
  }

 private slots:
  void initTestCase() { real_seams = SchedulerMainViewTestAccess::Swap({0, 0}); }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
  }
  void cleanup() { host.reset(); }

  void announcerIsANotificationShownAgainForEachText() {
    QWidget panel;
    auto* announcer = new Announcer(&panel);
    auto* layout = new QVBoxLayout(&panel);
    auto* inner = new QWidget;
    layout->addWidget(inner);
    auto* deep = new QLabel("deep", inner);
    QVERIFY(viewtest::ShowActive(&panel, QSize(200, 100)));
    QSignalSpy spoken(announcer, &Announcer::Spoken);
    QCOMPARE(Announcer::Of(deep), announcer);

    QVERIFY(!announcer->isVisible());
    Announcer::Announce(deep, QStringLiteral("Task \u201cA\u201d started"));
    QVERIFY(spoken.wait(kDeadlineMs));
    QCOMPARE(spoken.takeFirst().at(0).toString(), QStringLiteral("Task \u201cA\u201d started"));
    QVERIFY(announcer->isVisible());
    QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("Task \u201cA\u201d started"));
    QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);

    // Said in one moment: spoken as one, each a sentence; nothing for blanks.
    Announcer::Announce(deep, QStringLiteral("Task \u201cA\u201d closed"));
    Announcer::Announce(deep, QStringLiteral("  "));
    Announcer::Announce(deep, QStringLiteral("2 of 4 tasks"));
    QVERIFY(spoken.wait(kDeadlineMs));
    QCOMPARE(spoken.takeFirst().at(0).toString(), QStringLiteral("Task \u201cA\u201d closed. 2 of 4 tasks."));
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("Task \u201cA\u201d closed. 2 of 4 tasks."));
    // The same text again is spoken again.
    Announcer::Announce(deep, QStringLiteral("2 of 4 tasks"));
    QVERIFY(spoken.wait(kDeadlineMs));
    QCOMPARE(spoken.takeFirst().at(0).toString(), QStringLiteral("2 of 4 tasks"));
    QVERIFY(!spoken.wait(1000));

    // Outside any panel there is nobody to say it.
    QLabel alone("alone");
    QCOMPARE(Announcer::Of(&alone), nullptr);
    Announcer::Announce(&alone, QStringLiteral("lost"));
    QVERIFY(!spoken.wait(1000));
  }

  void textsInQuickSuccessionAreSpokenApart() {
    QWidget panel;
    auto* announcer = new Announcer(&panel);
    QSignalSpy spoken(announcer, &Announcer::Spoken);
    QElapsedTimer clock;
    clock.start();
    announcer->Say(QStringLiteral("first"));
    QVERIFY(spoken.wait(kDeadlineMs));
    announcer->Say(QStringLiteral("second"));
    QVERIFY(spoken.wait(kDeadlineMs));
    QCOMPARE(spoken.at(1).at(0).toString(), QStringLiteral("second"));
    // A screen reader that reads the first late still finds it shown.
    QVERIFY(clock.elapsed() >= Announcer::gap_ms);
  }

  void startAndStopAreSpoken() {
    auto view = ShownView(R"([{"name": "Morning", "cron_line": "0 30 7 * * ?", "action": 1}])", 1);
    QVERIFY(view);
    Heard heard(*view);
    QVERIFY(heard.Valid());
    auto* start_stop = Part<QToolButton>(HeaderAt(*view, 1), "start_stop");
    start_stop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start_stop, Qt::Key_Space);
    QCOMPARE(heard.Next(), QStringLiteral("Task \u201cMorning\u201d started"));
    QTest::mouseClick(start_stop, Qt::LeftButton);
    QCOMPARE(heard.Next(), QStringLiteral("Task \u201cMorning\u201d stopped"));

    TypeOver(ExpressionOf(*view), "0 0 24 * * ?");
    QTest::mouseClick(start_stop, Qt::LeftButton);
    QVERIFY(!TaskAt(*view, 1)->IsRunning());
    // The click left the field too, whose reason may come with it.
    QString said;
    do said = heard.Next(); while (!said.isEmpty() && !said.contains("not started"));
    QVERIFY2(said.endsWith(QStringLiteral("Task \u201cMorning\u201d not started: its cron expression is rejected.")) ||
                 said == QStringLiteral("Task \u201cMorning\u201d not started: its cron expression is rejected"),
             qPrintable(said));
  }

  void closeIsSpokenWithHowToUndoIt() {
    auto view = ShownView(R"([{"name": "Morning", "action": 1}, {"name": "Night", "action": 1}])", 2);
    QVERIFY(view);
    Heard heard(*view);
    QTest::mouseClick(Part<QToolButton>(HeaderAt(*view, 2), "close"), Qt::LeftButton);
    QCOMPARE(heard.Next(),
             QStringLiteral("Task \u201cNight\u201d closed. Undo, beside Save tasks, or Ctrl+Z brings it back for 10 seconds."));
  }

  void messageBarTextIsSpokenOnce() {
    QVERIFY(host->WriteSettings("[{\"name\": \"Morning\""));
    auto view = std::make_unique<SchedulerMainView>(host.get());
    Heard heard(*view);
    QVERIFY(viewtest::ShowActive(view.get()));
    auto* bar_text = Part<QLabel>(view.get(), "message_text");
    QVERIFY(QTest::qWaitFor([&] { return !bar_text->text().isEmpty(); }, kDeadlineMs));
    // Heard whole, though the bar may shorten it to fit.
    auto* bars = view->findChild<MessageBars*>();
    QVERIFY(bars);
    QCOMPARE(heard.Next(), bars->Text(MessageBars::Bar::kProblem));
    // Each save shows the bar again; what it says has been said.
    QTest::mouseClick(Part<QPushButton>(view.get(), "save"), Qt::LeftButton);
    QVERIFY(heard.QuietFor());
  }

  void rejectionIsSpokenOnAPauseOnEnterAndOnLeaving() {
    auto view = ShownView(R"([{"name": "Morning", "cron_line": "0 30 7 * * ?", "action": 1}])", 1);
    QVERIFY(view);
    Heard heard(*view);
    QLineEdit* field = ExpressionOf(*view);
    auto* meaning = Part<QLabel>(TaskAt(*view, 1), "cron_explanation");

    // A run of keys: one text, after the pause, not one a key.
    TypeOver(field, "0 0 24 * * ?");
    const QString reason = meaning->text();
    QVERIFY(reason.contains("24"));
    QCOMPARE(heard.Next(), reason);
    QVERIFY(heard.QuietFor());
    // More typing that keeps the reason says it no more.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Space);
    QCOMPARE(meaning->text(), reason);
    QVERIFY(heard.QuietFor());
    // Enter asks for it again.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(heard.Next(), reason);
    // Leaving right after says nothing new.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(!field->hasFocus());
    QVERIFY(heard.QuietFor());

    // Accepted in between, the same reason is news again: left at once,
    // before any pause.
    TypeOver(field, "0 0 23 * * ?");
    TypeOver(field, "0 0 24 * * ?");
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(heard.Next(1000), reason);
    QVERIFY(heard.QuietFor());

    // Passed through without a key, it says nothing: the screen reader
    // reads the reason with the focus, from the field's description.
    field->setFocus(Qt::BacktabFocusReason);
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description), reason);
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(heard.QuietFor());
  }

  void runningTaskSaysNotAppliedOnLeaving() {
    auto view = ShownView(R"([{"name": "Morning", "cron_line": "0 30 7 * * ?", "action": 1, "run": true}])", 1);
    QVERIFY(view);
    QVERIFY(TaskAt(*view, 1)->IsRunning());
    Heard heard(*view);
    QLineEdit* field = ExpressionOf(*view);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, "0 0 24 * * ?");
    QTest::keyClick(field, Qt::Key_Tab);
    const QString said = heard.Next(1000);
    QVERIFY2(said.startsWith("Not applied: "), qPrintable(said));
    QVERIFY(said.contains("Still runs"));
    QCOMPARE(said, Part<QLabel>(TaskAt(*view, 1), "cron_explanation")->text());
    QVERIFY(heard.QuietFor());
  }

  void suggestionSaysWhatWasApplied_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("said");
    QTest::newRow("stopped") << false << "Applied '0 0 12 * * ?'";
    QTest::newRow("running") << true << "Applied '0 0 12 * * ?': press Enter to run it";
  }
  void suggestionSaysWhatWasApplied() {
    QFETCH(bool, running);
    QFETCH(QString, said);
    auto view = ShownView(running ? R"([{"name": "M", "cron_line": "0 30 7 * * ?", "action": 1, "run": true}])"
                                  : R"([{"name": "M", "cron_line": "0 30 7 * * ?", "action": 1}])",
                          1);
    QVERIFY(view);
    QLineEdit* field = ExpressionOf(*view);
    TypeOver(field, "0 0 12 * * *");
    auto* use = Part<QPushButton>(TaskAt(*view, 1), "cron_suggestion");
    QVERIFY(use->isVisible());
    Heard heard(*view);
    // Leaving the field says why the text is rejected; the button says
    // what it did.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(heard.Next().contains("both '*'"));
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(field->text(), QString("0 0 12 * * ?"));
    QVERIFY(field->hasFocus());
    QCOMPARE(heard.Next(), said);
    QVERIFY(heard.QuietFor());
  }

  void finderCountIsSpokenWhenTypingPauses() {
    auto view = ShownView(R"([{"name": "Morning", "action": 1}, {"name": "Night", "action": 1},
                              {"name": "Evening", "action": 1}])",
                          3);
    QVERIFY(view);
    Heard heard(*view);
    QTest::mouseClick(Part<QToolButton>(view.get(), "find_task"), Qt::LeftButton);
    auto* finder = view->findChild<TaskFinder*>();
    QVERIFY(finder && finder->isVisible());
    QCOMPARE(heard.Next(), QStringLiteral("3 tasks"));
    auto* filter = Part<QLineEdit>(finder, "find_filter");
    QTest::keyClicks(filter, "ig");
    QCOMPARE(heard.Next(), QStringLiteral("1 of 3 tasks"));
    // One more key that leaves the count as it was says nothing.
    QTest::keyClicks(filter, "h");
    QVERIFY(heard.QuietFor());
    QTest::keyClicks(filter, "x");
    QCOMPARE(heard.Next(), QStringLiteral("No task matches \u201Cighx\u201D."));
  }
};

QTEST_MAIN(TestSpoken)
#include "test_spoken.moc"
