// The task editor explaining its expression as the user types it: the live red
// border, the line that describes or diagnoses the text, the next five runs as
// of now (kept current while shown, idle while hidden), the last run of the
// session and the presets list following the text.
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "CronPresets.h"
#include "DarkTheme.h"
#include "TaskTestSupport.h"
#include "cronkit/civil.h"
#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "ManualClocks.h"
#include "RunTimes.h"
#include "ScopedZone.h"
#include "ShownToolTip.h"

using namespace tasktest;
using cronkit::LocalTime;
using cronkit::SysTime;

namespace {

// Compared as an exact string, so the product must set this very style sheet. Accepted text is
// expected to leave the field's style sheet empty.
const QString kRedBorder = QStringLiteral("border:2px solid red");
const QString kPrompt = QStringLiteral("Choose a preset...");
// The largest microsecond count a time point can hold. Rows subtract from it to place the present
// just before the end of representable time.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

SysTime Count(std::int64_t micros) { return SysTime{cronkit::Duration{micros}}; }
// The wall clock's reading of a real instant where local time is UTC.
LocalTime InUtc(SysTime t) { return cronkit::to_local(t, std::chrono::seconds{0}); }

// A second opinion on the run format: Qt's calendar with the C locale's English
// names, reading the engine's wall-clock times as UTC, as the engine does.
QString QtFormat(LocalTime run, LocalTime now) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(run.time_since_epoch().count() / 1000, Qt::UTC);
  const QDateTime n = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count() / 1000, Qt::UTC);
  return QLocale::c().toString(t, t.date().year() == n.date().year() ? QStringLiteral("ddd d MMM HH:mm:ss")
                                                                      : QStringLiteral("ddd d MMM yyyy HH:mm:ss"));
}

// Contrast ratio of the web accessibility guidelines; 4.5 reads as body text.
double Contrast(const QColor& a, const QColor& b) {
  // Undoes the gamma curve of each channel, then weights the channels by how bright they look. The
  // weights add up to 1, so white gives 1 and black 0.
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Lighter over darker, so the order of the arguments doesn't matter. White on black gives 1.05 /
  // 0.05 = 21, equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// kOther matches neither expectation, so a colour that is not the form's own and not a readable
// red fails whichever comparison is made.
enum class Colour { kNormal, kError, kOther };

// The explanation's text colour: the form's own, or a red readable on the
// form's window colour.
Colour ExplanationColour(QWidget* task) {
  const QColor text = Explanation(task)->palette().color(QPalette::WindowText);
  const QColor window = task->palette().color(QPalette::Window);
  // Tested first: text in the form's own colour counts as normal whatever its hue or contrast.
  if (text == task->palette().color(QPalette::WindowText)) return Colour::kNormal;
  // Hue is in degrees and red lies around 0, so the range wraps: 345 to 359 and 0 to 15. Qt gives
  // -1 for greys, which passes the hue test, so it is the saturation limit of 128 out of 255 that
  // rules them out.
  const int hue = text.hslHue();
  const bool red = (hue <= 15 || hue >= 345) && text.hslSaturation() >= 128;
  return red && Contrast(text, window) >= 4.5 ? Colour::kError : Colour::kOther;
}

// Types `keys` into the field one key at a time, calling `after_each` after
// every key: '\b' is Backspace, '\x01' Home and '\x06' the right arrow.
void Type(QLineEdit* field, const QString& keys, const std::function<void()>& after_each = [] {}) {
  // Control characters in the string stand for editing keys, so a data row can describe a whole
  // editing session as one string.
  for (const QChar c : keys) {
    if (c == QChar('\b'))
      QTest::keyClick(field, Qt::Key_Backspace);
    else if (c == QChar(0x01))
      QTest::keyClick(field, Qt::Key_Home);
    else if (c == QChar(0x06))
      QTest::keyClick(field, Qt::Key_Right);
    else
      QTest::keyClicks(field, QString(c));
    // Runs after editing keys as well as typed characters. A failed check inside the callback does
    // not stop the typing, so callbacks that compare must look at the test's state themselves.
    after_each();
  }
}

// Empties the field as a user would: select all, then Backspace.
void Clear(QLineEdit* field) {
  // Key events take the path of real input, which setText would bypass. On a field that is already
  // empty this changes nothing.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
}

void Enter(QLineEdit* field, const QString& expression) {
  Clear(field);
  // keyClicks has keys for Latin-1 only; other characters come as the text
  // of a key press, as an input method or another keyboard layout sends them.
  for (const QChar c : expression) {
    if (c.unicode() <= 0xff)
      QTest::keyClicks(field, QString(c));
    else
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The preset whose expression the text is; the prompt for any other text.
QString PresetFor(const QString& text) {
  for (const auto& preset : AllPresets())
    if (QString::fromStdString(preset.second) == text) return QString::fromStdString(preset.first);
  return kPrompt;
}

}  // namespace

class TestTaskEditor : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  // Once a test has pinned the present: the clocks of the tasks it makes from
  // then on, in the C library's zone. Until then they have the process's.
  std::unique_ptr<cronkit_test::ManualClocks> pinned;

  const cronkit::Clocks& TaskClocks() const { return pinned ? *pinned : cronkit::Clocks::system(); }
  tasktest::OwnedTask NewTask() { return tasktest::NewTask(host.get(), TaskClocks()); }

  // The tasks made from now on read this present time until the test ends.
  void Pin(SysTime now) {
    if (!pinned) pinned = std::make_unique<cronkit_test::ManualClocks>();
    pinned->set_system(now);
  }

  // The form matches the engine's verdict on the field's present text.
  static void ExpectFollowsTheEngine(ScheduledTask* task) {
    const std::string text = CronLine(task)->text().toStdString();
    const std::optional<std::string> diagnosis = cronkit::diagnose(text);
    const std::string explanation = diagnosis ? *diagnosis : cronkit::describe(cronkit::CronData::create(text));
    QCOMPARE(CronLine(task)->styleSheet(), diagnosis ? kRedBorder : QString());
    QCOMPARE(Explanation(task)->text(), QString::fromStdString(explanation));
    QCOMPARE(ExplanationColour(task), diagnosis ? Colour::kError : Colour::kNormal);
    if (diagnosis) {
      QCOMPARE(NextRuns(task)->text(), QString("-"));
    } else {
      // The task is stopped: five runs that a start would bring, said so.
      const QStringList runs = NextRuns(task)->text().split('\n');
      QCOMPARE(runs.size(), 6);
      QCOMPARE(runs.front(), kOnceStarted);
    }
  }

 private slots:
  void initTestCase() {
    qRegisterMetaType<std::string>();
    // Local time is UTC unless a case sets a zone of its own.
    cronkit_test::ScopedZone::Use("UTC0");
  }
  void init() { host = InstallHost({"A", "B"}, {"Warm", "Cold"}); }
  void cleanup() {
    host.reset();
    pinned.reset();
  }

  void typingKeepsTheCheckCurrent_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<bool>("invalid");
    // Five backspaces take "hello" away again, so the row passes from rejected text through the
    // empty field to a valid expression.
    QTest::newRow("hello, then fixed") << "hello\b\b\b\b\b0 23 * * * ?"
                                       << "0 23 * * * ?"
                                       << "At minute 23 of every hour" << false;
    // Home and two steps right put the cursor after "61"; Backspace then removes the 1 and leaves
    // "6 * * * * ?". In such a literal the character after \x06 must not be a hex digit, or the
    // compiler would read it as part of the escape.
    QTest::newRow("61 seconds, fixed with backspace") << "61 * * * * ?\x01\x06\x06\b"
                                                      << "6 * * * * ?"
                                                      << "At second 6 of every minute" << false;
    QTest::newRow("61 seconds left") << "61 * * * * ?"
                                     << "61 * * * * ?"
                                     << "field 1 (seconds): 61 is outside 0-59" << true;
    QTest::newRow("hour 24") << "0 0 24 * * ?"
                             << "0 0 24 * * ?"
                             << "field 3 (hours): 24 is outside 0-23" << true;
    QTest::newRow("markup shown as typed")
        << "<b>1</b> * * * * ?"
        << "<b>1</b> * * * * ?"
        << "field 1 (seconds): '<' is not allowed in '<b>1</b>': use digits and * ? , - /" << true;
    // An emptied field is an error with its own message, not a neutral state.
    QTest::newRow("typed away") << "1\b"
                                << ""
                                << "the expression is empty" << true;
  }
  void typingKeepsTheCheckCurrent() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, explanation);
    QFETCH(bool, invalid);
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    QLineEdit* field = CronLine(task.get());
    Clear(field);
    // Checks the empty field before the first key. The test of currentTestFailed below is needed
    // because a failure in the helper doesn't end this function.
    ExpectFollowsTheEngine(task.get());
    if (QTest::currentTestFailed()) return;

    int key = 0;
    Type(field, keys, [&] {
      ++key;
      // After the first failure the remaining keys are typed without checks, so the warning names
      // the first key that went wrong.
      if (QTest::currentTestFailed()) return;
      ExpectFollowsTheEngine(task.get());
      if (QTest::currentTestFailed()) qWarning("after key %d of the row", key);
    });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(field->text(), text);
    QCOMPARE(Explanation(task.get())->text(), explanation);
    QCOMPARE(field->styleSheet(), invalid ? kRedBorder : QString());
    QCOMPARE(ExplanationColour(task.get()), invalid ? Colour::kError : Colour::kNormal);
    // Typing checks; it neither starts nor stops the task.
    QVERIFY(!task->IsRunning());
  }

  // Typing and starting must give the same verdict on a text: what is marked red also refuses to
  // start, and what is unmarked starts.
  void checkAndStartAgree() {
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Enter(CronLine(task.get()), "0 0 24 * * ?");
    task->Start();
    // The failed start keeps the border the text already has.
    QCOMPARE(CronLine(task.get())->styleSheet(), kRedBorder);
    QVERIFY(!task->IsRunning());
    // A refused start must not announce a state change, since the task was not running before and
    // isn't now.
    QCOMPARE(states.count(), 0);
    // Seven backspaces cut "0 0 24 * * ?" down to "0 0 2", and the keys that follow complete it to
    // "0 0 23 * * ?".
    Type(CronLine(task.get()), "\b\b\b\b\b\b\b3 * * ?");
    QCOMPARE(CronLine(task.get())->text(), QString("0 0 23 * * ?"));
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());
    task->Start();
    QVERIFY(task->IsRunning());
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());
    QCOMPARE(Explanation(task.get())->text(), QString("At 23:00 every day"));
    task->Stop();
  }

  // The border and the presets list belong to the field and must work without the form being
  // shown. The explanation, the run list and their timer are put off until it is.
  void hiddenTaskChecksWithoutExplaining() {
    auto task = NewTask();
    Enter(CronLine(task.get()), "hello");
    QCOMPARE(CronLine(task.get())->styleSheet(), kRedBorder);
    Enter(CronLine(task.get()), "0 * * * * ?");
    QCOMPARE(CronLine(task.get())->styleSheet(), QString());
    QCOMPARE(Presets(task.get())->currentText(), QString("Every minute"));
    // Nothing is made or timed for a form nobody has seen.
    QVERIFY(!Explanation(task.get()));
    QVERIFY(!NextRuns(task.get()));
    QVERIFY(!ExpressionExplainerTestAccess::RefreshTimer(task.get()));
    // Looks for timers of any kind below the task, so one created outside the explainer would be
    // noticed as well.
    QVERIFY(task->findChildren<QTimer*>().isEmpty());
  }

  void restoredInvalidExpressionShowsItsDiagnosis() {
    tasktest::OwnedTask task = tasktest::TaskFromJson(host.get(), {{"cron_line", "0 0 24 * * ?"}, {"run", false}});
    QVERIFY(task);
    // The check needs no start.
    QCOMPARE(CronLine(task.get())->styleSheet(), kRedBorder);
    QVERIFY(Show(task.get()));
    QCOMPARE(Explanation(task.get())->text(), QString("field 3 (hours): 24 is outside 0-23"));
    QCOMPARE(ExplanationColour(task.get()), Colour::kError);
    QCOMPARE(NextRuns(task.get())->text(), QString("-"));
  }

  // A rejected text with an obvious mend offers it under the diagnosis; one
  // click, or Alt+U, puts it in the field, and the form follows as if it
  // had been typed: the border goes, the meaning and the runs come.
  void suggestionIsOneClickOrOneKeyAway_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<bool>("by_key");
    QTest::newRow("both day fields *, clicked") << "0 0 12 * * *" << "0 0 12 * * ?" << false;
    QTest::newRow("five fields, clicked") << "30 8 * * *" << "0 30 8 * * ?" << false;
    QTest::newRow("no-break space, Alt+U") << QString::fromUtf8("0 0 12\u00a0* * ?") << "0 0 12 * * ?" << true;
    QTest::newRow("Sunday as 7, Alt+U") << "0 0 12 ? * 7" << "0 0 12 ? * SUN" << true;
    QTest::newRow("glued month and day, clicked") << "0 0 12 * JAN1 ?" << "0 0 12 1 JAN ?" << false;
    QTest::newRow("Cyrillic O in a name, Alt+U") << QString::fromUtf8("0 0 12 ? * M\u041eN") << "0 0 12 ? * MON"
                                                 << true;
    QTest::newRow("soft hyphen between names, clicked") << QString::fromUtf8("0 0 12 ? * MON\u00adFRI")
                                                        << "0 0 12 ? * MON-FRI" << false;
    QTest::newRow("range with a step of 1, clicked") << "0 1-59/1 * * * ?" << "0 1-59 * * * ?" << false;
    // Long, and still whole in the meaning and in the field.
    QTest::newRow("range with a step, clicked")
        << "0 1-57/2 * * * ?"
        << "0 1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31,33,35,37,39,41,43,45,47,49,51,53,55,57 * * * ?" << false;
  }
  void suggestionIsOneClickOrOneKeyAway() {
    QFETCH(QString, typed);
    QFETCH(QString, suggested);
    QFETCH(bool, by_key);
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    QLineEdit* field = CronLine(task.get());
    auto* use = task->findChild<QPushButton*>("cron_suggestion");
    QVERIFY(use);
    QVERIFY(!use->isVisible());
    const int width_before = task->minimumSizeHint().width();
    Enter(field, typed);
    QCOMPARE(field->styleSheet(), kRedBorder);
    QVERIFY(use->isVisible());
    // Whole on the button when short; a long one shortened there, whole in
    // its tooltip and name, so the form does not grow wider for it.
    QCOMPARE(use->accessibleName(), "Use '" + suggested + "'");
    if (suggested.size() <= 30) {
      QCOMPARE(use->text(), "&Use '" + suggested + "'");
    } else if (suggested.size() > 60) {
      QVERIFY2(use->text().contains(QChar(0x2026)), qPrintable(use->text()));
      QCOMPARE(tooltiptest::Shown(use->toolTip()), "Use '" + suggested + "'");
    }
    QVERIFY2(task->minimumSizeHint().width() <= width_before,
             qPrintable(QString("%1 > %2").arg(task->minimumSizeHint().width()).arg(width_before)));
    // Right under the meaning it mends.
    auto* grid = task->findChild<QGridLayout*>("gridLayout");
    const GridCell cell = CellAt(grid, grid->indexOf(use));
    QCOMPARE(cell.row, CellAt(grid, grid->indexOf(Explanation(task.get()))).row + 1);
    QCOMPARE(cell.column, 2);
    // Long words may break after their commas, at breaks that show nothing.
    QVERIFY(Explanation(task.get())->text().remove(QChar(0x200B)).endsWith("did you mean '" + suggested + "'?"));

    if (by_key) {
      // A mnemonic works in the active window; the button then shows its press
      // before it clicks.
      QApplication::setActiveWindow(task.get());
      QVERIFY(QTest::qWaitForWindowActive(task.get()));
      QTest::keyClick(field, Qt::Key_U, Qt::AltModifier);
    } else {
      QTest::mouseClick(use, Qt::LeftButton);
    }
    QTRY_COMPARE(field->text(), suggested);
    QCOMPARE(field->styleSheet(), QString());
    QVERIFY(!use->isVisible());
    ExpectFollowsTheEngine(task.get());
    // Back in the field, where editing goes on.
    QVERIFY(field->hasFocus());
    QVERIFY(!task->IsRunning());
  }

  // On a running task the suggestion goes into the field like typed text: not
  // applied until Enter, and then applied.
  void suggestionOnARunningTaskIsAppliedByEnter() {
    // With the present at 10:00 on 2 March, the 12:00 run expected at the end still falls on the
    // same day.
    Pin(At(2024, 3, 2, 10, 0, 0));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    QLineEdit* field = CronLine(task.get());
    Enter(field, "0 0 23 * * ?");
    task->Start();
    QVERIFY(task->IsRunning());
    Enter(field, "0 0 12 * * *");
    auto* use = task->findChild<QPushButton*>("cron_suggestion");
    QVERIFY(use && use->isVisible());
    // While the task runs, a diagnosis is prefixed to say that the task still follows its earlier
    // expression.
    QVERIFY(Explanation(task.get())->text().startsWith("Not applied: "));
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(field->text(), QString("0 0 12 * * ?"));
    QCOMPARE(field->styleSheet(), QString());
    // The text is valid now but still waiting, so the meaning comes first and the notice stands on
    // a line of its own.
    QVERIFY(Explanation(task.get())->text().startsWith("At 12:00 every day\nNot applied yet"));
    QVERIFY(task->IsRunning());
    QTest::keyClick(field, Qt::Key_Return);
    // Return applies the text: the notice goes and the meaning stands alone, while the task keeps
    // running.
    QCOMPARE(Explanation(task.get())->text(), QString("At 12:00 every day"));
    QCOMPARE(NextRuns(task.get())->text().section('\n', 0, 0), QString("Sat 2 Mar 12:00:00"));
    QVERIFY(task->IsRunning());
    task->Stop();
  }

  void noSuggestionWithoutAnObviousMend() {
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    // Day 15 and MON are both definite choices, so either could be the one to give up. The text is
    // rejected without a proposal.
    Enter(CronLine(task.get()), "0 0 12 15 * MON");
    QCOMPARE(CronLine(task.get())->styleSheet(), kRedBorder);
    QVERIFY(!task->findChild<QPushButton*>("cron_suggestion")->isVisible());
  }

  // The meaning's clock times follow the form's locale.
  void clockTimesFollowTheLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("meaning");
    // The same 20:30 run in three locales. Two of them are English, which shows that the clock
    // style comes from the country's time format and not from the language.
    QTest::newRow("en_US, 12-hour") << QLocale(QLocale::English, QLocale::UnitedStates) << "At 8:30 PM every day";
    QTest::newRow("de_DE, 24-hour") << QLocale(QLocale::German, QLocale::Germany) << "At 20:30 every day";
    QTest::newRow("en_GB, 24-hour") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "At 20:30 every day";
  }
  void clockTimesFollowTheLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, meaning);
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), "0 30 20 * * ?");
    QCOMPARE(Explanation(task.get())->text(), QString("At 20:30 every day"));
    // A locale set on the shown form is followed at once, and then as typed.
    task->setLocale(locale);
    // Compared without waiting: the explanation must be rewritten during setLocale itself.
    QCOMPARE(Explanation(task.get())->text(), meaning);
    // Taking the last character away and typing it again sends the text through rejection and
    // back, so the meaning is built anew by the typing path and must still use the new locale.
    Type(CronLine(task.get()), "\b");
    Type(CronLine(task.get()), "?");
    QCOMPARE(Explanation(task.get())->text(), meaning);
  }

  void errorColourFollowsTheTheme() {
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), "0 0 24 * * ?");
    QCOMPARE(ExplanationColour(task.get()), Colour::kError);
    // Kept for comparison: the red for a dark window must be a different one.
    const QColor on_light = Explanation(task.get())->palette().color(QPalette::WindowText);

    // The host's --dark sets the application's palette, also after the form exists.
    const QPalette saved = QApplication::palette();
    // Everything under the dark palette is read into locals and compared after the old palette is
    // back. A failed QCOMPARE leaves the function at once and would otherwise leave the
    // application dark for the tests that follow.
    QApplication::setPalette(DarkPalette());
    // Lightness runs from 0 to 255. This shows that the new palette really reached the form,
    // without which the colour checks would prove little.
    const bool dark_window = task->palette().color(QPalette::Window).lightness() < 80;
    const Colour on_dark = ExplanationColour(task.get());
    const QColor dark_red = Explanation(task.get())->palette().color(QPalette::WindowText);
    Enter(CronLine(task.get()), "0 0 23 * * ?");
    const QColor valid_on_dark = Explanation(task.get())->palette().color(QPalette::WindowText);
    QApplication::setPalette(saved);

    QVERIFY(dark_window);
    QCOMPARE(on_dark, Colour::kError);
    QVERIFY(dark_red != on_light);
    QCOMPARE(valid_on_dark, DarkPalette().color(QPalette::WindowText));
  }

  void runListAsOfNow_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QStringList>("lines");
    auto at = [](SysTime t) { return qint64{t.time_since_epoch().count()}; };
    QTest::newRow("23:00, in the morning")
        << "0 0 23 * * ?" << at(At(2024, 3, 2, 10))
        << QStringList{"Sat 2 Mar 23:00:00", "Sun 3 Mar 23:00:00", "Mon 4 Mar 23:00:00", "Tue 5 Mar 23:00:00",
                       "Wed 6 Mar 23:00:00"};
    QTest::newRow("23:00, within the run's second")
        << "0 0 23 * * ?" << at(At(2024, 3, 2, 23, 0, 0, 400'000))
        << QStringList{"Sat 2 Mar 23:00:00", "Sun 3 Mar 23:00:00", "Mon 4 Mar 23:00:00", "Tue 5 Mar 23:00:00",
                       "Wed 6 Mar 23:00:00"};
    QTest::newRow("23:00, a second later")
        << "0 0 23 * * ?" << at(At(2024, 3, 2, 23, 0, 1))
        << QStringList{"Sun 3 Mar 23:00:00", "Mon 4 Mar 23:00:00", "Tue 5 Mar 23:00:00", "Wed 6 Mar 23:00:00",
                       "Thu 7 Mar 23:00:00"};
    QTest::newRow("into the new year")
        << "0 0 23 * * ?" << at(At(2024, 12, 30, 12))
        << QStringList{"Mon 30 Dec 23:00:00", "Tue 31 Dec 23:00:00", "Wed 1 Jan 2025 23:00:00",
                       "Thu 2 Jan 2025 23:00:00", "Fri 3 Jan 2025 23:00:00"};
    QTest::newRow("every second")
        << "* * * * * ?" << at(At(2024, 3, 2, 10, 0, 0, 999'999))
        << QStringList{"Sat 2 Mar 10:00:00", "Sat 2 Mar 10:00:01", "Sat 2 Mar 10:00:02", "Sat 2 Mar 10:00:03",
                       "Sat 2 Mar 10:00:04"};
    QTest::newRow("29 February")
        << "0 0 0 29 2 ?" << at(At(2024, 3, 1))
        << QStringList{"Tue 29 Feb 2028 00:00:00", "Sun 29 Feb 2032 00:00:00", "Fri 29 Feb 2036 00:00:00",
                       "Wed 29 Feb 2040 00:00:00", "Mon 29 Feb 2044 00:00:00"};
    QTest::newRow("weekdays at 08:30")
        << "0 30 8 * * MON-FRI" << at(At(2024, 3, 8, 9))
        << QStringList{"Mon 11 Mar 08:30:00", "Tue 12 Mar 08:30:00", "Wed 13 Mar 08:30:00", "Thu 14 Mar 08:30:00",
                       "Fri 15 Mar 08:30:00"};
    // The last time point is 294247-01-10 04:00:54.775807, a Sunday.
    QTest::newRow("no midnight left") << "0 0 0 * * ?" << qint64{kMax - 3'600'000'000} << QStringList{"No run found"};
    QTest::newRow("three seconds left")
        << "* * * * * ?" << qint64{kMax - 2'500'000}
        << QStringList{"Sun 10 Jan 04:00:52", "Sun 10 Jan 04:00:53", "Sun 10 Jan 04:00:54", "No later run found"};
    QTest::newRow("rejected") << "0 0 24 * * ?" << at(At(2024, 3, 2)) << QStringList{"-"};
  }
  void runListAsOfNow() {
    QFETCH(QString, expression);
    QFETCH(qint64, now);
    QFETCH(QStringList, lines);
    Pin(Count(now));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), expression);
    QStringList shown = NextRuns(task.get())->text().split('\n');
    // The task is stopped: a list of runs says they are what a start brings.
    if (lines.front() != "-" && lines.front() != "No run found") QCOMPARE(shown.takeFirst(), kOnceStarted);
    QCOMPARE(shown, lines);

    // Whole lists of runs agree with the engine's own search, chained as a
    // started task plans them, and with Qt's reading of those times.
    const cronkit::CronData data = cronkit::CronData::create(expression.toStdString());
    if (!data.is_valid() || lines.size() != 5) return;
    const cronkit::CronSchedule schedule(data);
    LocalTime from = cronkit::start_of_second(InUtc(Count(now)));
    for (const QString& line : shown) {
      const auto [found, run] = schedule.calculate_from(from);
      QVERIFY(found);
      QCOMPARE(line, QtFormat(run, InUtc(Count(now))));
      from = run + std::chrono::seconds{1};
    }
  }

  // The list across daylight-saving nights: the real instants the task will
  // run at, an offset shown where it differs from the present one. The first
  // line is also the next run that a task started then publishes.
  void runListAcrossDaylightSaving_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("now");  // system time, UTC
    QTest::addColumn<QStringList>("lines");
    auto at = [](SysTime t) { return qint64{t.time_since_epoch().count()}; };
    const QString berlin = cronkit_test::kBerlin;
    const QString sydney = cronkit_test::kSydney;
    QTest::newRow("Berlin, spring gap: right after the jump")
        << berlin << "0 30 2 * * ?" << at(At(2026, 3, 28, 12))
        << QStringList{"Sun 29 Mar 03:00:00 +02:00", "Mon 30 Mar 02:30:00 +02:00", "Tue 31 Mar 02:30:00 +02:00",
                       "Wed 1 Apr 02:30:00 +02:00", "Thu 2 Apr 02:30:00 +02:00"};
    QTest::newRow("Berlin, autumn: a fixed time once")
        << berlin << "0 30 2 * * ?" << at(At(2026, 10, 24, 12))
        << QStringList{"Sun 25 Oct 02:30:00", "Mon 26 Oct 02:30:00 +01:00", "Tue 27 Oct 02:30:00 +01:00",
                       "Wed 28 Oct 02:30:00 +01:00", "Thu 29 Oct 02:30:00 +01:00"};
    QTest::newRow("Berlin, autumn: a repeating task in both hours")
        << berlin << "0 */30 2 * * ?" << at(At(2026, 10, 24, 12))
        << QStringList{"Sun 25 Oct 02:00:00", "Sun 25 Oct 02:30:00", "Sun 25 Oct 02:00:00 +01:00",
                       "Sun 25 Oct 02:30:00 +01:00", "Mon 26 Oct 02:00:00 +01:00"};
    QTest::newRow("Sydney, autumn: a fixed time once")
        << sydney << "0 30 2 * * ?" << at(At(2026, 4, 4))
        << QStringList{"Sun 5 Apr 02:30:00", "Mon 6 Apr 02:30:00 +10:00", "Tue 7 Apr 02:30:00 +10:00",
                       "Wed 8 Apr 02:30:00 +10:00", "Thu 9 Apr 02:30:00 +10:00"};
    QTest::newRow("Sydney, spring gap: right after the jump")
        << sydney << "0 30 2 * * ?" << at(At(2026, 10, 3))
        << QStringList{"Sun 4 Oct 03:00:00 +11:00", "Mon 5 Oct 02:30:00 +11:00", "Tue 6 Oct 02:30:00 +11:00",
                       "Wed 7 Oct 02:30:00 +11:00", "Thu 8 Oct 02:30:00 +11:00"};
    QTest::newRow("no daylight saving: no offset shown")
        << QString(cronkit_test::kKolkata) << "0 30 2 * * ?" << at(At(2026, 3, 28))
        << QStringList{"Sun 29 Mar 02:30:00", "Mon 30 Mar 02:30:00", "Tue 31 Mar 02:30:00", "Wed 1 Apr 02:30:00",
                       "Thu 2 Apr 02:30:00"};
  }
  void runListAcrossDaylightSaving() {
    QFETCH(QString, zone);
    QFETCH(QString, expression);
    QFETCH(qint64, now);
    QFETCH(QStringList, lines);
    const QByteArray tz = zone.toLatin1();
    cronkit_test::ScopedZone in_zone(tz.constData());
    Pin(Count(now));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), expression);
    QCOMPARE(NextRuns(task.get())->text().split('\n'), QStringList{kOnceStarted} + lines);

    // What the scheduler itself plans: a task started now publishes the first
    // listed run as its next run.
    task->Start();
    const std::int64_t published = task->GetNextRun();
    task->Stop();
    const cronkit::LocalClock clock(*pinned);
    QCOMPARE(QString::fromStdString(runtimes::Format(Count(published), Count(now), clock)), lines.front());
  }

  void runListFollowsTheLocalesClock_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("24-hour locale") << QLocale(QLocale::German, QLocale::Germany)
                                    << QStringList{"Sat 2 Mar 00:30:00", "Sat 2 Mar 12:30:00", "Sat 2 Mar 23:30:00"};
    QTest::newRow("12-hour locale") << QLocale(QLocale::English, QLocale::UnitedStates)
                                    << QStringList{"Sat 2 Mar 12:30:00 AM", "Sat 2 Mar 12:30:00 PM",
                                                   "Sat 2 Mar 11:30:00 PM"};
  }
  void runListFollowsTheLocalesClock() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, lines);
    Pin(At(2024, 3, 2));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), "0 30 0,12,23 * * ?");
    task->setLocale(locale);
    QCOMPARE(NextRuns(task.get())->text().split('\n').mid(0, 4), QStringList{kOnceStarted} + lines);
  }

  void refreshIsTimedToTheFirstRun_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("interval");  // -1: no refresh armed
    auto at = [](SysTime t) { return qint64{t.time_since_epoch().count()}; };
    QTest::newRow("run hours away: once a minute") << "0 0 23 * * ?" << at(At(2024, 3, 2, 10)) << 60'000;
    QTest::newRow("run in 30 s: when it has passed") << "0 0 23 * * ?" << at(At(2024, 3, 2, 22, 59, 30)) << 31'000;
    QTest::newRow("every second, late in it") << "* * * * * ?" << at(At(2024, 3, 2, 10, 0, 0, 999'000)) << 1;
    QTest::newRow("rejected: nothing to refresh") << "0 0 24 * * ?" << at(At(2024, 3, 2)) << -1;
    QTest::newRow("no run: nothing to refresh") << "0 0 0 * * ?" << qint64{kMax - 3'600'000'000} << -1;
  }
  void refreshIsTimedToTheFirstRun() {
    QFETCH(QString, expression);
    QFETCH(qint64, now);
    QFETCH(int, interval);
    Pin(Count(now));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), expression);
    QTimer* timer = ExpressionExplainerTestAccess::RefreshTimer(task.get());
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), interval >= 0);
    if (interval >= 0) QCOMPARE(timer->interval(), interval);
  }

  void runListMovesOnWhileShownAndRestsWhileHidden() {
    Pin(At(2024, 3, 2, 10, 0, 0, 999'000));
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    Enter(CronLine(task.get()), "* * * * * ?");
    QCOMPARE(NextRuns(task.get())->text().section('\n', 0, 0), kOnceStarted);
    QCOMPARE(NextRuns(task.get())->text().section('\n', 1, 1), QString("Sat 2 Mar 10:00:00"));
    QTimer* timer = ExpressionExplainerTestAccess::RefreshTimer(task.get());
    QVERIFY(timer && timer->isActive());

    // The listed second passes: the list follows without any edit.
    pinned->set_system(At(2024, 3, 2, 10, 0, 1));
    QTRY_COMPARE(NextRuns(task.get())->text().section('\n', 1, 1), QString("Sat 2 Mar 10:00:01"));
    QVERIFY(timer->isActive());

    task->hide();
    QVERIFY(!timer->isActive());
    pinned->set_system(At(2024, 3, 2, 10, 5, 0, 250'000));
    QVERIFY(Show(task.get()));
    QCOMPARE(NextRuns(task.get())->text().section('\n', 1, 1), QString("Sat 2 Mar 10:05:00"));
    QVERIFY(timer->isActive());
  }

  void lastRunAfterTheCatchUpRun_data() {
    QTest::addColumn<bool>("shown_before_the_run");
    QTest::newRow("shown") << true;
    QTest::newRow("shown only after the run") << false;
  }
  void lastRunAfterTheCatchUpRun() {
    QFETCH(bool, shown_before_the_run);
    auto task = TaskWithAction(host.get(), 1);
    if (shown_before_the_run) {
      QVERIFY(Show(task.get()));
      QCOMPARE(LastRun(task.get())->text(), QString("-"));
    }
    const LocalTime before = cronkit::start_of_second(cronkit::LocalClock{}.now());
    task->TaskFunction();
    const LocalTime after = cronkit::start_of_second(cronkit::LocalClock{}.now());
    QCOMPARE(host->journal.size(), std::size_t{4});
    if (!shown_before_the_run) QVERIFY(Show(task.get()));
    const QString shown = LastRun(task.get())->text();
    QVERIFY2(shown == QtFormat(before, before) || shown == QtFormat(after, after), qPrintable(shown));
  }

  void lastRunAfterAWorkerRun() {
    auto task = TaskWithAction(host.get(), 1);
    QVERIFY(Show(task.get()));
    const LocalTime before = cronkit::start_of_second(cronkit::LocalClock{}.now());
    task->Start();
    QTRY_VERIFY_WITH_TIMEOUT(host->journal.size() >= 4, 10000);
    QTRY_VERIFY(LastRun(task.get())->text() != QString("-"));
    task->Stop();
    const LocalTime after = cronkit::start_of_second(cronkit::LocalClock{}.now());
    QStringList possible;
    for (LocalTime t = before; t <= after; t += std::chrono::seconds{1}) possible << QtFormat(t, t);
    QVERIFY2(possible.contains(LastRun(task.get())->text()), qPrintable(LastRun(task.get())->text()));
  }

  void presetListFollowsTypedText() {
    auto task = NewTask();
    QVERIFY(Show(task.get()));
    // Started before the spy is made, so the spy counts just what the typing causes, which must be
    // nothing.
    task->Start();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    QLineEdit* field = CronLine(task.get());
    auto follows = [&] {
      QCOMPARE(Presets(task.get())->currentText(), PresetFor(field->text()));
    };
    Clear(field);
    Type(field, "0 0 22 * * ?", follows);
    QCOMPARE(Presets(task.get())->currentText(), QString("Every day at 10pm"));
    Type(field, "\b", follows);
    QCOMPARE(Presets(task.get())->currentText(), kPrompt);
    Type(field, "?", follows);
    QCOMPARE(Presets(task.get())->currentText(), QString("Every day at 10pm"));
    // Twelve backspaces remove the whole of "0 0 22 * * ?". The list is checked on the way down as
    // well as while the new text grows.
    Type(field, "\b\b\b\b\b\b\b\b\b\b\b\b0 0 12 1/2 * ?", follows);
    QCOMPARE(Presets(task.get())->currentText(), QString("Every 2 days, starting on the 1st at noon"));

    // Following the text applies nothing: the task runs on as it was started.
    QCOMPARE(states.count(), 0);
    QVERIFY(task->IsRunning());
    // Still the single job that Start made: following the text must neither add one nor replace
    // the running state.
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    task->Stop();
  }

  void choosingThePromptShowsTheMatchingPresetAgain() {
    auto task = NewTask();
    Presets(task.get())->setCurrentText("Every minute");
    QCOMPARE(CronLine(task.get())->text(), QString("0 * * * * ?"));
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    // Index 0 is the prompt, which stands for no expression. Choosing it keeps the text, so the
    // list must go back to the preset that the text matches.
    Presets(task.get())->setCurrentIndex(0);
    QCOMPARE(Presets(task.get())->currentText(), QString("Every minute"));
    QCOMPARE(CronLine(task.get())->text(), QString("0 * * * * ?"));
    QCOMPARE(states.count(), 0);
  }

  void presetChosenAfterAnEditRestarts() {
    auto task = NewTask();
    Presets(task.get())->setCurrentText("Every day at 10pm");
    task->Start();
    // The edit moves the list to the prompt. Without that, choosing the same preset again would be
    // no change of the combo box and would go unnoticed.
    Enter(CronLine(task.get()), "1 2 3 * * ?");
    QCOMPARE(Presets(task.get())->currentText(), kPrompt);
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    Presets(task.get())->setCurrentText("Every day at 10pm");
    QCOMPARE(CronLine(task.get())->text(), QString("0 0 22 * * ?"));
    // Choosing a preset applies it at once, unlike typing: the task stops and starts again. The
    // extra parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(States(states), (QList<bool>{false, true}));
    QVERIFY(task->IsRunning());
    task->Stop();
  }

  void restoredTaskShowsItsPreset_data() {
    QTest::addColumn<QString>("cron_line");
    QTest::addColumn<QString>("preset");
    QTest::newRow("a preset's expression") << "0 30 8 * * ?" << "Every day at 8.30am";
    QTest::newRow("no preset's") << "1 2 3 * * ?" << kPrompt;
    QTest::newRow("a preset's with another space") << "0 30 8 * *  ?" << kPrompt;
  }
  void restoredTaskShowsItsPreset() {
    QFETCH(QString, cron_line);
    QFETCH(QString, preset);
    tasktest::OwnedTask task = tasktest::TaskFromJson(host.get(), {{"cron_line", cron_line.toStdString()}, {"run", false}});
    QVERIFY(task);
    QCOMPARE(Presets(task.get())->currentText(), preset);
    QCOMPARE(CronLine(task.get())->text(), cron_line);
    QVERIFY(!task->IsRunning());
  }
};

// Supplies main with a QApplication, which the widgets need. The class with Q_OBJECT is defined in
// this source file, so its generated moc code has to be included below.
QTEST_MAIN(TestTaskEditor)
#include "test_task_editor.moc"
