// The missed-run rule: the scan over plain run states, and the restore that
// catches up the latest missed run once.
#include <QtTest>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "EventWaits.h"
#include "FakeHost.h"
#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "StdoutCapture.h"
#include "ManualClocks.h"
#include "MissedRunRule.h"
#include "ViewTestSupport.h"

namespace {

using eventwaits::DrainEvents;
using paneltest::Tabs;
using paneltest::TaskAt;
using paneltest::RealNowUs;
using paneltest::SavesWritten;
using paneltest::kRestoreDeadlineMs;

}  // namespace

// Checks the missed-run rule at two levels. The scan is called directly with made-up run states
// and a given present time, and answers with the indexes of all missed tasks and the one to catch
// up. The restore is then driven through a settings file and a view, and judged by the printed
// line, the calls that reach the controllers and the file saved afterwards. Most of it runs on a
// clock set by the test; the last test needs real seconds, because it counts the runs that follow
// the catch-up.
class TestMissedRuns : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void missedRunScan_data() {
    QTest::addColumn<QList<qint64>>("offsets");  // next run minus now, µs
    QTest::addColumn<QList<bool>>("running");
    QTest::addColumn<QList<int>>("missed");
    QTest::addColumn<int>("chosen");  // -1: none

    const qint64 s = 1000000;
    QTest::newRow("no tasks") << QList<qint64>{} << QList<bool>{} << QList<int>{} << -1;
    // Every late task is listed in tab order, but only one is chosen: -1 s is the closest to now,
    // so index 1 wins over -3 s and -2 s.
    QTest::newRow("latest missed wins") << QList<qint64>{-3 * s, -1 * s, -2 * s} << QList<bool>{true, true, true}
                                        << QList<int>{0, 1, 2} << 1;
    QTest::newRow("ties go to the left") << QList<qint64>{-2 * s, -1 * s, -1 * s, -3 * s}
                                         << QList<bool>{true, true, true, true} << QList<int>{0, 1, 2, 3} << 1;
    // The stopped task is the later of the two, so a scan that looked only at times would choose
    // index 0. The chosen value is an index into all tasks, not into the missed list, where this
    // task stands first.
    QTest::newRow("stopped task never counts") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, true}
                                               << QList<int>{1} << 1;
    QTest::newRow("only stopped tasks") << QList<qint64>{-1 * s, -5 * s} << QList<bool>{false, false}
                                        << QList<int>{} << -1;
    // The last offset is a single microsecond ahead, the smallest step that is still in the
    // future.
    QTest::newRow("future run is not missed") << QList<qint64>{s, -4 * s, 1} << QList<bool>{true, true, true}
                                              << QList<int>{1} << 1;
    QTest::newRow("one microsecond late counts") << QList<qint64>{-1} << QList<bool>{true} << QList<int>{0} << 0;
    // The comparison is strict: a run due at this very moment is left to the regular schedule.
    QTest::newRow("due exactly now does not count") << QList<qint64>{0} << QList<bool>{true} << QList<int>{}
                                                    << -1;
  }

  void missedRunScan() {
    QFETCH(QList<qint64>, offsets);
    QFETCH(QList<bool>, running);
    QFETCH(QList<int>, missed);
    QFETCH(int, chosen);
    // A fixed present keeps the rows independent of the wall clock; the scan takes the time as an
    // argument.
    const cronkit::SysTime now{cronkit::Duration{std::int64_t{1718000000} * 1000000}};
    std::vector<MissedRuns::TaskRunState> tasks;
    for (int i = 0; i < offsets.size(); ++i) tasks.push_back({now + cronkit::Duration{offsets[i]}, running[i]});

    const MissedRuns::ScanResult result = MissedRuns::Scan(tasks, now);
    QList<int> got;
    for (std::size_t index : result.missed) got << static_cast<int>(index);
    QCOMPARE(got, missed);
    QCOMPARE(result.chosen ? static_cast<int>(*result.chosen) : -1, chosen);
  }

  void zeroNextRunIsNeverMissed() {
    // 0 lies before any present time, yet it means "no next run".
    const cronkit::SysTime none{};
    const MissedRuns::ScanResult result =
        MissedRuns::Scan({{none, true}, {none, true}}, cronkit::Clocks::system().system_now());
    QVERIFY(result.missed.empty());
    QVERIFY(!result.chosen.has_value());
    // Only the value 0 is set apart, not all early times: with now at 1 µs, the task at -1 µs is
    // missed and the one at 0 is not.
    const MissedRuns::ScanResult negative =
        MissedRuns::Scan({{none, true}, {cronkit::SysTime{cronkit::Duration{-1}}, true}}, cronkit::SysTime{cronkit::Duration{1}});
    QCOMPARE(negative.missed, std::vector<std::size_t>{1});
  }

  void restoreCatchesUpTheLatestMissedRun_data() {
    // Each task: name, saved next run in seconds from the restore (absent
    // when 0), marked to run. Every task runs on 29 February only, so no
    // regular run comes during the test.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("saved");
    QTest::addColumn<QList<bool>>("run");
    QTest::addColumn<QString>("chosen");  // empty: nothing is caught up

    QTest::newRow("past: caught up") << QStringList{"late"} << QList<int>{-3600} << QList<bool>{true} << "late";
    QTest::newRow("future: not") << QStringList{"ahead"} << QList<int>{3600} << QList<bool>{true} << "";
    QTest::newRow("none saved: not") << QStringList{"new"} << QList<int>{0} << QList<bool>{true} << "";
    QTest::newRow("stopped: not") << QStringList{"off"} << QList<int>{-3600} << QList<bool>{false} << "";
    QTest::newRow("several: the latest") << QStringList{"a", "b", "c"} << QList<int>{-7200, -60, -3600}
                                         << QList<bool>{true, true, true} << "b";
    QTest::newRow("ties: the leftmost") << QStringList{"a", "b"} << QList<int>{-60, -60} << QList<bool>{true, true}
                                        << "a";
    QTest::newRow("stopped later one does not count")
        << QStringList{"a", "b"} << QList<int>{-3600, -60} << QList<bool>{true, false} << "a";
    QTest::newRow("a second ago") << QStringList{"just"} << QList<int>{-1} << QList<bool>{true} << "just";
    QTest::newRow("non-ascii name") << QStringList{QString::fromUtf8("späť")} << QList<int>{-60}
                                    << QList<bool>{true} << QString::fromUtf8("späť");
    // The chosen name is empty here because the task's name is, not because nothing is caught up.
    // The test tells the two apart by the list of names.
    QTest::newRow("empty name") << QStringList{""} << QList<int>{-60} << QList<bool>{true} << "";
  }

  void restoreCatchesUpTheLatestMissedRun() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, saved);
    QFETCH(QList<bool>, run);
    QFETCH(QString, chosen);
    const bool empty_name_chosen = names == QStringList{""};
    host->AddController("dev");
    const cronkit_test::ManualClocks clocks(cronkit::Clocks::system().system_now(), cronkit::SteadyTime{});
    const std::int64_t restore_now = clocks.system_now().time_since_epoch().count();
    nlohmann::json file = nlohmann::json::array();
    for (int i = 0; i < names.size(); ++i) {
      nlohmann::json record = {
          {"name", names[i].toStdString()}, {"action", 1}, {"cron_line", "0 0 0 29 2 ?"}, {"run", run[i]}};
      // The member is left out for 0 rather than written as 0, so the row covers a record that has
      // no next run at all. Seconds become microseconds: -60 is saved as restore_now - 60'000'000.
      if (saved[i] != 0) record["next_run"] = restore_now + std::int64_t{saved[i]} * 1'000'000;
      file.push_back(record);
    }
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get(), nullptr, clocks);
    // The capture has to start before the wait, since the catch-up prints its line while the tasks
    // are being restored.
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());

    const bool caught_up = !chosen.isEmpty() || empty_name_chosen;
    if (caught_up) {
      const QByteArray line = "[LumoraSchedulerPlugin] Running Missed Task " + chosen.toUtf8() + "\n";
      QVERIFY2(printed.contains(line), printed.constData());
      QCOMPARE(printed.count("Running Missed Task"), 1);
      // One fill and one push, even in the rows with several missed tasks: the tasks that were not
      // chosen are not run late.
      QCOMPARE(host->journal, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
    } else {
      QVERIFY2(!printed.contains("Running Missed Task"), printed.constData());
      QVERIFY(host->journal.empty());
    }
    // Every running task has its fresh next run, saved once, at the end.
    for (int tab = 1; tab < Tabs(view)->count(); ++tab) {
      ScheduledTask* task = TaskAt(view, tab);
      QCOMPARE(task->IsRunning(), run[tab - 1]);
      // The row with a future run saves exactly one hour ahead, so this strict comparison fails if
      // the saved value is kept instead of being worked out anew from the schedule.
      if (task->IsRunning()) QVERIFY(task->GetNextRun() > restore_now + 3600'000'000);
    }
    QVERIFY(DrainEvents());
    // The count stays at one however many tasks were given a new next run.
    QCOMPARE(SavesWritten(view), std::uint64_t{1});
    const nlohmann::json written = Saved();
    QCOMPARE(written.size(), std::size_t(names.size()));
    for (int tab = 1; tab < Tabs(view)->count(); ++tab)
      QCOMPARE(written[tab - 1]["next_run"].get<std::int64_t>(), TaskAt(view, tab)->GetNextRun());
  }

  void restoreOnADueSecondRunsItOnce() {
    // A missed every-second task is caught up in the second of the restore, in
    // which it is also due: that second still gets one run, and the seconds
    // after it one each. Real seconds are what this checks.
    struct Stamp : DeviceController {
      // Only the fill is stamped, so a run that fills and then pushes counts once.
      void FillAll(RGBColor) override { at.push_back(RealNowUs()); }
      void PushLEDs() override {}
      std::vector<std::int64_t> at;
    } stamp;
    host->ListControllers().push_back(&stamp);
    const nlohmann::json file = nlohmann::json::array(
        {{{"name", "every"}, {"action", 1}, {"cron_line", "* * * * * ?"}, {"run", true},
          {"next_run", RealNowUs() - 5'000'000}}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(file.dump())));

    SchedulerMainView view(host.get());
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const std::int64_t restored_at = RealNowUs();
    // Any 2.5 seconds hold the start of at least two whole seconds; with the catch-up before them,
    // that gives the three stamps required below.
    QTest::qWait(2500);
    TaskAt(view, 1)->Stop();
    QVERIFY(DrainEvents());
    const std::string printed = capture.FinishFlushed();
    // The list holds a pointer to a local object, and the host outlives this function, so the
    // pointer has to go before it returns.
    host->ListControllers().clear();

    QVERIFY2(printed.find("Running Missed Task every") != std::string::npos, printed.c_str());
    QVERIFY(stamp.at.size() >= 3);
    // The catch-up came first, inside the restore.
    QVERIFY(stamp.at.front() <= restored_at);
    // Whole seconds are compared, not distances. After a catch-up at 12.9 s, a run at 13.0 s is
    // right, while another within second 12 or a first one in second 14 fails.
    for (std::size_t i = 1; i < stamp.at.size(); ++i)
      QCOMPARE(stamp.at[i] / 1'000'000, stamp.at[i - 1] / 1'000'000 + 1);
  }
};

QTEST_MAIN(TestMissedRuns)
#include "test_missed_runs.moc"
