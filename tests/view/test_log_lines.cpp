// Task and profile names in the lines a run prints, escaped.
#include <QtTest>
#include <nlohmann/json.hpp>

#include "FakeHost.h"
#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "StdoutCapture.h"
#include "ManualClocks.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::TaskAt;
using paneltest::kRestoreDeadlineMs;

}  // namespace

// Saves one task that was due a minute before the restore, lets the view catch it up, and compares
// what that run prints with the lines its row expects. The saved next run is counted from the same
// clock the view is given, so the task is overdue by exactly that minute. The profile also goes to
// the host, which must get it unescaped.
class TestLogLines : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // Names and profile names reach the log escaped, through the lines a real
  // run prints: none can split a line, forge one, or reach a terminal raw.
  void logLinesEscapeOutsideText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("profile forging a host line")
        << "Evening" << "Evening\n[Lumora] Effect triggered: Forged"
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task Evening",
                       "Scheduled task run: load profile [Evening\\n[Lumora] Effect triggered: Forged]"};
    QTest::newRow("escape, bell and return in the name")
        << "Lights\x1b[2J off\r\a" << "Night"
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task Lights\\x1b[2J off\\r\\x07",
                       "Scheduled task run: load profile [Night]"};
    // The backslash is doubled, so a typed \n in a name prints as \\n and cannot be taken for an
    // escaped line break. The moon in the profile passes unchanged: text outside ASCII is not
    // escaped wholesale.
    QTest::newRow("backslash, tab and a line separator")
        << QString("a\\n\tb") + QChar(0x2028) + QChar(0x85) << QString::fromUtf8("Abend \xe2\x98\xbe")
        << QStringList{"[LumoraSchedulerPlugin] Running Missed Task a\\\\n\\tb\\u2028\\x85",
                       QString::fromUtf8("Scheduled task run: load profile [Abend \xe2\x98\xbe]")};
  }

  void logLinesEscapeOutsideText() {
    QFETCH(QString, name);
    QFETCH(QString, profile);
    QFETCH(QStringList, lines);
    host->SetProfiles({"Other", profile.toStdString()});
    const cronkit_test::ManualClocks clocks(cronkit::Clocks::system().system_now(), cronkit::SteadyTime{});
    const std::int64_t restore_now = clocks.system_now().time_since_epoch().count();
    const nlohmann::json file = nlohmann::json::array(
        {{{"name", name.toStdString()}, {"action", 0}, {"sub_action", profile.toStdString()},
          {"cron_line", "0 0 0 29 2 ?"}, {"run", true}, {"next_run", restore_now - 60'000'000}}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get(), nullptr, clocks);
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    TaskAt(view, 1)->Stop();
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    QCOMPARE(host->journal, fake::Journal({"ActivateProfile(" + profile.toStdString() + ")"}));
    // Splitting at raw line breaks is part of the check: an unescaped one in the profile would cut
    // its line short, and the rest would not match.
    QStringList run_lines;
    for (const QString& line : QString::fromUtf8(printed).split('\n'))
      if (line.contains("Running Missed Task") || line.contains("Scheduled task run")) run_lines << line;
    QCOMPARE(run_lines, lines);
    for (const char raw : {'\x1b', '\r', '\a', '\t'}) QVERIFY2(!printed.contains(raw), printed.constData());
    // The plugin's own prefix does not match here, since its bracket does not close right after
    // Lumora.
    QVERIFY2(!printed.contains("\n[Lumora]"), printed.constData());
  }
};

QTEST_MAIN(TestLogLines)
#include "test_log_lines.moc"
