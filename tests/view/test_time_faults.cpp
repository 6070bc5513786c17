// What the clock can do to running tasks, through the tasks and the view on
// clocks the test moves: forward and backward steps, a suspend, both
// daylight-saving nights in two hemispheres and a change of the time zone.
// Each task's worker is driven pass by pass as its loop would run it, the
// system and steady clocks moving by the wait each pass asks for.
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EventWaits.h"
#include "ManualClocks.h"
#include "RunTimes.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "ScopedZone.h"
#include "StdoutCapture.h"
#include "TabHeader.h"
#include "TaskTestSupport.h"
#include "TimeUtils.h"
#include "ViewTestAccess.h"
#include "cronkit/civil.h"
#include "cronkit/real_time.h"

namespace {

using cronkit::Duration;
using cronkit::SysTime;
using Access = ScheduledTaskTestAccess;

constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kHour = 3600 * kSecond;

// Takes UTC, so the rows can name an instant even in an hour that local time skips or repeats.
// Utc(2026, 1, 10, 9) is 10:00 in Berlin.
qint64 Utc(int y, unsigned mo, unsigned d, unsigned h, unsigned mi = 0, unsigned s = 0) {
  return tasktest::At(y, mo, d, h, mi, s).time_since_epoch().count();
}

}  // namespace

class TestTimeFaults : public QObject {
  Q_OBJECT

  std::unique_ptr<fake::ScopedHost> host;
  // The clocks of the views and tasks of one test function, in the C
  // library's zone, which reads the zone again once a minute of their
  // steady time.
  std::unique_ptr<cronkit_test::ManualClocks> clocks;
  SchedulerMainViewTestAccess::Seams real_seams{};
  Access::WorkerFactory real_factory = nullptr;
  int real_settle = 0;

  // A real instant as local time with its offset, in the clocks' zone.
  std::string Iso(std::int64_t us) const {
    return cronkit::iso_8601(SysTime{Duration{us}}, cronkit::LocalClock(*clocks));
  }
  // The start of the present second, µs.
  std::int64_t NowSecond() const { return cronkit::start_of_second(clocks->system_now()).time_since_epoch().count(); }

  // Saves one running task "F" loading profile F at `expression`, as a host
  // that is then closed leaves it.
  void SaveRunningTaskF(const QString& expression) {
    SchedulerMainView view(host.get(), nullptr, *clocks);
    QTRY_VERIFY(!SchedulerMainViewTestAccess::RestoreTimer(view)->isActive());
    auto* task = SchedulerMainViewTestAccess::NewTask(view);
    tasktest::SubActions(task)->setCurrentText("F");
    tasktest::CronLine(task)->setText(expression);
    task->Rename("F");
    view.AddTask(task);
    task->Start();
  }  // closing saves

  // Starts the panel again on the saved task at the clocks' present: checks
  // the next run the restore planned, that the form lists that run first,
  // and the runs of `passes` turns of its worker, and whether the restore
  // caught a missed run up.
  void StartAgainAndRun(int passes, bool caught_up, const QStringList& runs, const QString& next) {
    StdoutCapture capture;
    SchedulerMainView view(host.get(), nullptr, *clocks);
    QTRY_VERIFY(!SchedulerMainViewTestAccess::RestoreTimer(view)->isActive());
    auto* task = qobject_cast<ScheduledTask*>(view.findChild<QTabWidget*>("tabs")->widget(1));
    QVERIFY(task && task->IsRunning());
    QStringList seen;
    std::size_t journal_read = 0;
    auto collect = [&] {
      QVERIFY(eventwaits::DrainEvents());
      for (; journal_read < host->journal.size(); ++journal_read)
        if (host->journal[journal_read] == "ActivateProfile(F)")
          seen << "F " + QString::fromStdString(Iso(NowSecond()));
    };
    collect();  // the restore's catch-up
    QCOMPARE(QString::fromStdString(Iso(task->GetNextRun())), next);
    // The form lists first the run the task will make, not a time it skips.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* listed = task->findChild<QLabel*>("next_runs");
    QVERIFY(listed);
    const cronkit::LocalClock zone(*clocks);
    QCOMPARE(listed->text().section('\n', 0, 0),
             QString::fromStdString(runtimes::Format(SysTime{Duration{task->GetNextRun()}}, clocks->system_now(), zone,
                                                     TimeUtils::HourClockOf(task->locale()))));
    auto state = Access::NewWorkerState(*task);
    for (int i = 0; i < passes; ++i) {
      const auto wait = Access::Pass(*task, state);
      collect();
      clocks->advance(wait);
    }
    QCOMPARE(seen, runs);
    QCOMPARE(capture.FinishFlushed().find("Running Missed Task") != std::string::npos, caught_up);
  }

 private slots:
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    host->SetProfiles({"A", "B", "C", "E", "F", "Q"});
    clocks = std::make_unique<cronkit_test::ManualClocks>(SysTime{}, cronkit::SteadyTime{Duration{1000 * kSecond}});
    real_seams = SchedulerMainViewTestAccess::Swap({0, 0});
    real_factory = Access::SwapWorkerFactory(&Access::IdleWorker);
    real_settle = SchedulerMainViewTestAccess::SwapJumpSettle(0);
  }
  void cleanup() {
    SchedulerMainViewTestAccess::SwapJumpSettle(real_settle);
    Access::SwapWorkerFactory(real_factory);
    SchedulerMainViewTestAccess::Swap(real_seams);
    host.reset();
    clocks.reset();
  }

  void clockFaults_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("tasks");  // "<profile> <expression>"; the profile names the task
    QTest::addColumn<qint64>("start");       // system time, UTC
    QTest::addColumn<int>("before");         // worker passes before the fault
    QTest::addColumn<QString>("fault");      // "step", "suspend", "zone" or "none"
    QTest::addColumn<qint64>("amount");      // µs the system clock moves (step, suspend)
    QTest::addColumn<QString>("new_zone");   // for "zone"
    QTest::addColumn<int>("after");          // worker passes after it
    QTest::addColumn<QStringList>("runs");   // "<profile> <local time>", in order
    QTest::addColumn<QStringList>("published");  // "<profile> <next run>" at the end

    const QString berlin = cronkit_test::kBerlin;
    const QString sydney = cronkit_test::kSydney;
    const QString every = QStringLiteral("A * * * * * ?");
    const qint64 ten = Utc(2026, 1, 10, 9);  // 10:00:00 in Berlin
    auto seconds = [](const char* prefix, std::initializer_list<const char*> times) {
      QStringList list;
      for (const char* t : times) list << QString("%1 %2").arg(prefix, t);
      return list;
    };

    QTest::newRow("forward 0.5 s: one run a second")
        << berlin << QStringList{every} << ten << 3 << "step" << qint64{kSecond / 2} << QString() << 3
        << seconds("A", {"2026-01-10T10:00:00+01:00", "2026-01-10T10:00:01+01:00", "2026-01-10T10:00:02+01:00",
                         "2026-01-10T10:00:03+01:00", "2026-01-10T10:00:04+01:00", "2026-01-10T10:00:05+01:00"})
        << QStringList{"A 2026-01-10T10:00:06+01:00"};
    QTest::newRow("back 0.5 s: never twice in a second")
        << berlin << QStringList{every} << ten << 3 << "step" << qint64{-kSecond / 2} << QString() << 3
        << seconds("A", {"2026-01-10T10:00:00+01:00", "2026-01-10T10:00:01+01:00", "2026-01-10T10:00:02+01:00",
                         "2026-01-10T10:00:03+01:00", "2026-01-10T10:00:04+01:00"})
        << QStringList{"A 2026-01-10T10:00:05+01:00"};
    QTest::newRow("forward 5 s: one late run, then on from now")
        << berlin << QStringList{every} << ten << 3 << "step" << qint64{5 * kSecond} << QString() << 3
        << seconds("A", {"2026-01-10T10:00:00+01:00", "2026-01-10T10:00:01+01:00", "2026-01-10T10:00:02+01:00",
                         "2026-01-10T10:00:08+01:00", "2026-01-10T10:00:09+01:00", "2026-01-10T10:00:10+01:00"})
        << QStringList{"A 2026-01-10T10:00:11+01:00"};
    QTest::newRow("back 5 s: on from the new time at once")
        << berlin << QStringList{every} << ten << 3 << "step" << qint64{-5 * kSecond} << QString() << 4
        << seconds("A", {"2026-01-10T10:00:00+01:00", "2026-01-10T10:00:01+01:00", "2026-01-10T10:00:02+01:00",
                         "2026-01-10T09:59:58+01:00", "2026-01-10T09:59:59+01:00", "2026-01-10T10:00:00+01:00",
                         "2026-01-10T10:00:01+01:00"})
        << QStringList{"A 2026-01-10T10:00:02+01:00"};
    QTest::newRow("forward 1 h: only the latest missed run of all")
        << berlin << QStringList{"A 0 30 10 * * ?", "B 0 45 10 * * ?"} << ten + 20 * 60 * kSecond << 2 << "step"
        << qint64{kHour} << QString() << 2 << QStringList{"B 2026-01-10T11:20:02+01:00"}
        << QStringList{"A 2026-01-11T10:30:00+01:00", "B 2026-01-11T10:45:00+01:00"};
    QTest::newRow("back 1 h: a fixed time once, a repeating task on at once")
        << berlin << QStringList{"C 0 30 10 * * ?", "E 0 */15 * * * ?"} << ten + 30 * 60 * kSecond - kSecond << 2
        << "step" << qint64{-kHour} << QString() << 3601
        << QStringList{"C 2026-01-10T10:30:00+01:00", "E 2026-01-10T10:30:00+01:00", "E 2026-01-10T09:45:00+01:00",
                       "E 2026-01-10T10:00:00+01:00", "E 2026-01-10T10:15:00+01:00", "E 2026-01-10T10:30:00+01:00"}
        << QStringList{"C 2026-01-11T10:30:00+01:00", "E 2026-01-10T10:45:00+01:00"};
    // A run late in its second (the pass came at 23:15:00.9), then the clock
    // set back during the short wait onto a second that matches: the next
    // pass, 0.1 s later, must not run the task again.
    QTest::newRow("back 8 h onto a matching second: not twice at once")
        << berlin << QStringList{"E 0 */15 * * * ?"} << Utc(2026, 1, 10, 22, 15, 0) + 900'000 << 1 << "step"
        << qint64{-8 * kHour - kSecond} << QString() << 3 << QStringList{"E 2026-01-10T23:15:00+01:00"}
        << QStringList{"E 2026-01-10T15:30:00+01:00"};
    QTest::newRow("suspend 8 h: as a restart, the latest missed run")
        << berlin << QStringList{"A 0 0 23 * * ?", "B 0 30 6 * * ?"} << Utc(2026, 1, 10, 21, 29, 58) << 2
        << "suspend" << qint64{8 * kHour + 5 * 60 * kSecond} << QString() << 2
        << QStringList{"B 2026-01-11T06:35:00+01:00"}
        << QStringList{"A 2026-01-11T23:00:00+01:00", "B 2026-01-12T06:30:00+01:00"};

    // Daylight saving, Berlin: 02:00 CET -> 03:00 CEST on 29 March, 03:00
    // CEST -> 02:00 CET on 25 October (01:00 UTC both).
    QTest::newRow("Berlin spring: the gap's run right after the jump")
        << berlin << QStringList{"F 0 30 2 * * ?", "Q 0 */15 * * * ?"} << Utc(2026, 3, 29, 0, 44, 58) << 2 << "none"
        << qint64{0} << QString() << 31 * 60
        << QStringList{"Q 2026-03-29T01:45:00+01:00", "F 2026-03-29T03:00:00+02:00", "Q 2026-03-29T03:00:00+02:00",
                       "Q 2026-03-29T03:15:00+02:00"}
        << QStringList{"F 2026-03-30T02:30:00+02:00", "Q 2026-03-29T03:30:00+02:00"};
    QTest::newRow("Berlin autumn: every second goes on")
        << berlin << QStringList{every} << Utc(2026, 10, 25, 0, 59, 57) << 3 << "none" << qint64{0} << QString() << 3
        << seconds("A", {"2026-10-25T02:59:57+02:00", "2026-10-25T02:59:58+02:00", "2026-10-25T02:59:59+02:00",
                         "2026-10-25T02:00:00+01:00", "2026-10-25T02:00:01+01:00", "2026-10-25T02:00:02+01:00"})
        << QStringList{"A 2026-10-25T02:00:03+01:00"};
    QTest::newRow("Berlin autumn: a fixed time once, quarters in both hours")
        << berlin << QStringList{"F 0 30 2 * * ?", "Q 0 */15 2 * * ?"} << Utc(2026, 10, 25, 0, 10) << 1 << "none"
        << qint64{0} << QString() << 100 * 60
        << QStringList{"Q 2026-10-25T02:15:00+02:00", "F 2026-10-25T02:30:00+02:00", "Q 2026-10-25T02:30:00+02:00",
                       "Q 2026-10-25T02:45:00+02:00", "Q 2026-10-25T02:00:00+01:00", "Q 2026-10-25T02:15:00+01:00",
                       "Q 2026-10-25T02:30:00+01:00", "Q 2026-10-25T02:45:00+01:00"}
        << QStringList{"F 2026-10-26T02:30:00+01:00", "Q 2026-10-26T02:00:00+01:00"};
    // Asleep over 02:30 CEST, awake in the repeated hour: the missed 02:30 is
    // caught up, and 02:30 CET, the same time shown again, does not run.
    QTest::newRow("Berlin autumn: suspended over 02:30 CEST, once")
        << berlin << QStringList{"F 0 30 2 * * ?"} << Utc(2026, 10, 25, 0, 29) << 2 << "suspend"
        << qint64{kHour + 48 * kSecond} << QString() << 15 << QStringList{"F 2026-10-25T02:29:50+01:00"}
        << QStringList{"F 2026-10-26T02:30:00+01:00"};
    // Started in the repeated hour, the task has met no 02:30 that night.
    QTest::newRow("Berlin autumn: started at 02:29 CET, 02:30 CET runs")
        << berlin << QStringList{"F 0 30 2 * * ?"} << Utc(2026, 10, 25, 1, 29) << 1 << "none" << qint64{0}
        << QString() << 61 << QStringList{"F 2026-10-25T02:30:00+01:00"}
        << QStringList{"F 2026-10-26T02:30:00+01:00"};
    // Sydney: 02:00 AEST -> 03:00 AEDT on 4 October, 03:00 AEDT -> 02:00 AEST
    // on 5 April (16:00 UTC the day before, both).
    QTest::newRow("Sydney spring: the gap's run right after the jump")
        << sydney << QStringList{"F 0 30 2 * * ?", "Q 0 */15 * * * ?"} << Utc(2026, 10, 3, 15, 44, 58) << 2 << "none"
        << qint64{0} << QString() << 31 * 60
        << QStringList{"Q 2026-10-04T01:45:00+10:00", "F 2026-10-04T03:00:00+11:00", "Q 2026-10-04T03:00:00+11:00",
                       "Q 2026-10-04T03:15:00+11:00"}
        << QStringList{"F 2026-10-05T02:30:00+11:00", "Q 2026-10-04T03:30:00+11:00"};
    QTest::newRow("Sydney autumn: every second goes on")
        << sydney << QStringList{every} << Utc(2026, 4, 4, 15, 59, 57) << 3 << "none" << qint64{0} << QString() << 3
        << seconds("A", {"2026-04-05T02:59:57+11:00", "2026-04-05T02:59:58+11:00", "2026-04-05T02:59:59+11:00",
                         "2026-04-05T02:00:00+10:00", "2026-04-05T02:00:01+10:00", "2026-04-05T02:00:02+10:00"})
        << QStringList{"A 2026-04-05T02:00:03+10:00"};
    QTest::newRow("Sydney autumn: a fixed time once, quarters in both hours")
        << sydney << QStringList{"F 0 30 2 * * ?", "Q 0 */15 2 * * ?"} << Utc(2026, 4, 4, 15, 10) << 1 << "none"
        << qint64{0} << QString() << 100 * 60
        << QStringList{"Q 2026-04-05T02:15:00+11:00", "F 2026-04-05T02:30:00+11:00", "Q 2026-04-05T02:30:00+11:00",
                       "Q 2026-04-05T02:45:00+11:00", "Q 2026-04-05T02:00:00+10:00", "Q 2026-04-05T02:15:00+10:00",
                       "Q 2026-04-05T02:30:00+10:00", "Q 2026-04-05T02:45:00+10:00"}
        << QStringList{"F 2026-04-06T02:30:00+10:00", "Q 2026-04-06T02:00:00+10:00"};
    // The system's zone changes while the host runs: followed within a
    // minute, without a run.
    QTest::newRow("zone change Berlin to Sydney")
        << berlin << QStringList{"F 0 30 2 * * ?"} << Utc(2026, 1, 10, 11) << 2 << "zone" << qint64{0} << sydney << 2
        << QStringList{} << QStringList{"F 2026-01-11T02:30:00+11:00"};
  }

  void clockFaults() {
    QFETCH(QString, zone);
    QFETCH(QStringList, tasks);
    QFETCH(qint64, start);
    QFETCH(int, before);
    QFETCH(QString, fault);
    QFETCH(qint64, amount);
    QFETCH(QString, new_zone);
    QFETCH(int, after);
    QFETCH(QStringList, runs);
    QFETCH(QStringList, published);

    const QByteArray zone_text = zone.toLatin1();
    cronkit_test::ScopedZone in_zone(zone_text.constData());
    clocks->set_system(SysTime{Duration{start}});
    StdoutCapture capture;
    SchedulerMainView view(host.get(), nullptr, *clocks);
    QTRY_VERIFY(!SchedulerMainViewTestAccess::RestoreTimer(view)->isActive());

    std::vector<ScheduledTask*> made;
    std::vector<Access::WorkerState> workers;
    for (const QString& line : tasks) {
      auto* task = SchedulerMainViewTestAccess::NewTask(view);
      tasktest::Actions(task)->setCurrentIndex(0);
      tasktest::SubActions(task)->setCurrentText(line.section(' ', 0, 0));
      tasktest::CronLine(task)->setText(line.section(' ', 1));
      task->Rename(line.section(' ', 0, 0).toStdString());
      view.AddTask(task);
      task->Start();
      QVERIFY(task->IsRunning());
      made.push_back(task);
      workers.push_back(Access::NewWorkerState(*task));
    }

    QStringList seen;
    std::size_t journal_read = 0;
    auto collect = [&] {
      QVERIFY(eventwaits::DrainEvents());
      QTRY_VERIFY(!SchedulerMainViewTestAccess::JumpTimer(view)->isActive());
      QVERIFY(eventwaits::DrainEvents());
      for (; journal_read < host->journal.size(); ++journal_read) {
        const std::string& line = host->journal[journal_read];
        if (line.rfind("ActivateProfile(", 0) != 0) continue;
        seen << QString("%1 %2").arg(QString::fromStdString(line.substr(16, line.size() - 17)),
                                     QString::fromStdString(Iso(NowSecond())));
      }
    };
    // One turn of every worker's loop, then the clocks move on by the wait.
    auto pass = [&] {
      std::chrono::microseconds wait{kSecond};
      for (std::size_t i = 0; i < made.size(); ++i) wait = Access::Pass(*made[i], workers[i]);
      collect();
      clocks->advance(wait);
    };

    for (int i = 0; i < before; ++i) pass();
    if (fault == "step" || fault == "suspend") {
      // Either way the system clock moves and the steady one does not.
      clocks->advance_system(Duration{amount});
    } else if (fault == "zone") {
      const QByteArray text = new_zone.toLatin1();
      setenv("TZ", text.constData(), 1);  // read again by the clocks themselves
      // A minute of steady time on, the clocks read the zone again; the
      // system clock stays where it is.
      clocks->advance_steady(std::chrono::seconds{61});
    }
    for (int i = 0; i < after; ++i) pass();

    QCOMPARE(seen, runs);
    QStringList next_runs;
    for (ScheduledTask* task : made)
      next_runs << QString("%1 %2").arg(QString::fromStdString(task->GetName()),
                                        QString::fromStdString(Iso(task->GetNextRun())));
    QCOMPARE(next_runs, published);
    for (ScheduledTask* task : made) QCOMPARE(task->GetNextRun() % kSecond, std::int64_t{0});
    const std::string printed = capture.FinishFlushed();
    const bool caught_up = printed.find("Running Missed Task") != std::string::npos;
    QCOMPARE(caught_up, fault == "suspend" || (fault == "step" && amount >= 2 * kSecond));
  }

  // Woken from a sleep over both tasks' runs, the user closes the task whose
  // missed run is the latest with its tab's close button, while the reports
  // settle (1.5 s): nothing of it runs, and the other missed task runs once.
  void taskClosedWhileAWakeUpSettlesDoesNotRun() {
    SchedulerMainViewTestAccess::SwapJumpSettle(1500);
    cronkit_test::ScopedZone in_zone(cronkit_test::kBerlin);
    clocks->set_system(SysTime{Duration{Utc(2026, 1, 10, 21, 29, 58)}});  // 22:29:58 CET
    SchedulerMainView view(host.get(), nullptr, *clocks);
    view.show();
    QTRY_VERIFY(!SchedulerMainViewTestAccess::RestoreTimer(view)->isActive());
    std::vector<ScheduledTask*> made;
    std::vector<Access::WorkerState> workers;
    for (const QString& line : {QStringLiteral("A 0 0 23 * * ?"), QStringLiteral("B 0 30 6 * * ?")}) {
      auto* task = SchedulerMainViewTestAccess::NewTask(view);
      tasktest::SubActions(task)->setCurrentText(line.section(' ', 0, 0));
      tasktest::CronLine(task)->setText(line.section(' ', 1));
      task->Rename(line.section(' ', 0, 0).toStdString());
      view.AddTask(task);
      task->Start();
      QVERIFY(task->IsRunning());
      made.push_back(task);
      workers.push_back(Access::NewWorkerState(*task));
    }
    for (std::size_t i = 0; i < made.size(); ++i) Access::Pass(*made[i], workers[i]);
    QVERIFY(eventwaits::DrainEvents());

    clocks->advance_system(Duration{8 * kHour + 5 * 60 * kSecond});  // asleep until 06:35:00
    clocks->advance_steady(Duration{kSecond});
    StdoutCapture capture;
    for (std::size_t i = 0; i < made.size(); ++i) Access::Pass(*made[i], workers[i]);
    QVERIFY(eventwaits::DrainEvents());
    QTimer* settle = SchedulerMainViewTestAccess::JumpTimer(view);
    QVERIFY(settle->isActive());
    QTabWidget* tabs = view.findChild<QTabWidget*>("tabs");
    auto* header = qobject_cast<TabHeader*>(tabs->tabBar()->tabButton(2, QTabBar::RightSide));
    QVERIFY(header);
    QTest::mouseClick(header->findChild<QToolButton*>("close"), Qt::LeftButton);
    QCOMPARE(tabs->count(), 2);
    QVERIFY(settle->isActive());

    QTRY_VERIFY_WITH_TIMEOUT(!settle->isActive(), 10000);
    QVERIFY(eventwaits::DrainEvents());
    const std::string printed = capture.FinishFlushed();
    QVERIFY2(printed.find("Running Missed Task A\n") != std::string::npos, printed.c_str());
    QVERIFY2(printed.find("Running Missed Task B") == std::string::npos, printed.c_str());
    QCOMPARE(host->journal, fake::Journal({"ActivateProfile(A)"}));
  }

  // The host closed in one zone and started again in another (a journey):
  // the task keeps its clock time, as one that ran through the change does
  // (clockFaults' zone change), so its next run is the new zone's 02:30,
  // earlier or later than the real instant the file held; a saved run that
  // has passed by then is missed, and caught up.
  void restartInAnotherZone_data() {
    QTest::addColumn<QString>("saved_in");
    QTest::addColumn<qint64>("started");
    QTest::addColumn<QString>("back_in");
    QTest::addColumn<qint64>("restarted");
    QTest::addColumn<bool>("caught_up");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("next");
    // Saved: 02:30 CET on the 11th, 01:30 UTC; back at 02:29:50 AEDT that day.
    QTest::newRow("Berlin to Sydney: Sydney's 02:30, before the saved instant")
        << QString(cronkit_test::kBerlin) << Utc(2026, 1, 10, 11) << QString(cronkit_test::kSydney)
        << Utc(2026, 1, 10, 15, 29, 50) << false << QStringList{"F 2026-01-11T02:30:00+11:00"}
        << "2026-01-11T02:30:00+11:00";
    // Saved: 02:30 AEDT on the 11th, 15:30 UTC on the 10th; back at 21:00 CET.
    QTest::newRow("Sydney to Berlin: the saved instant passed, caught up")
        << QString(cronkit_test::kSydney) << Utc(2026, 1, 10, 1) << QString(cronkit_test::kBerlin)
        << Utc(2026, 1, 10, 20) << true << QStringList{"F 2026-01-10T21:00:00+01:00"}
        << "2026-01-11T02:30:00+01:00";
  }
  void restartInAnotherZone() {
    QFETCH(QString, saved_in);
    QFETCH(qint64, started);
    QFETCH(QString, back_in);
    QFETCH(qint64, restarted);
    QFETCH(bool, caught_up);
    QFETCH(QStringList, runs);
    QFETCH(QString, next);
    const QByteArray first_zone = saved_in.toLatin1();
    const QByteArray second_zone = back_in.toLatin1();
    cronkit_test::ScopedZone in_zone(first_zone.constData());
    clocks->set_system(SysTime{Duration{started}});
    SaveRunningTaskF("0 30 2 * * ?");

    cronkit_test::ScopedZone::Use(second_zone.constData());
    clocks->set_system(SysTime{Duration{restarted}});
    clocks->advance_steady(std::chrono::seconds{61});  // the clocks read the zone again
    StartAgainAndRun(15, caught_up, runs, next);
  }

  // The host closed and started again around a daylight-saving change: the
  // saved next run is the real instant, so the restart's missed-run scan
  // neither runs early nor twice nor loses the run.
  void restartAroundDaylightSaving_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<qint64>("started");
    QTest::addColumn<qint64>("restarted");
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("caught_up");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("next");  // the next run the restore planned
    const qint64 autumn_start = Utc(2026, 10, 25, 0, 59, 50);  // 02:59:50 CEST
    QTest::newRow("autumn, back at 01:45 CET: not early")
        << "0 30 2 * * ?" << autumn_start << Utc(2026, 10, 26, 0, 45) << 10 << false << QStringList{}
        << "2026-10-26T02:30:00+01:00";
    QTest::newRow("autumn, back at 02:29:50 CET: once, on time")
        << "0 30 2 * * ?" << autumn_start << Utc(2026, 10, 26, 1, 29, 50) << 15 << false
        << QStringList{"F 2026-10-26T02:30:00+01:00"} << "2026-10-26T02:30:00+01:00";
    // The night's 02:30 CEST ran (the file plans the next night); back in the
    // repeated hour before 02:30 CET, that time is not run again.
    QTest::newRow("autumn, 02:30 CEST ran, back at 02:29:50 CET: not again")
        << "0 30 2 * * ?" << Utc(2026, 10, 25, 0, 40) << Utc(2026, 10, 25, 1, 29, 50) << 15 << false
        << QStringList{} << "2026-10-26T02:30:00+01:00";
    QTest::newRow("autumn, every 10 s of 02:30 ran, back at 02:29:50 CET: not again")
        << "*/10 30 2 * * ?" << Utc(2026, 10, 25, 0, 40) << Utc(2026, 10, 25, 1, 29, 50) << 75 << false
        << QStringList{} << "2026-10-26T02:30:00+01:00";
    // Closed over 02:30 CEST: caught up as the missed run, and that run is
    // the night's 02:30, which 02:30 CET does not make again.
    QTest::newRow("autumn, closed over 02:30 CEST, back at 02:29:50 CET: once, caught up")
        << "0 30 2 * * ?" << Utc(2026, 10, 25, 0, 29) << Utc(2026, 10, 25, 1, 29, 50) << 15 << true
        << QStringList{"F 2026-10-25T02:29:50+01:00"} << "2026-10-26T02:30:00+01:00";
    // Before the change the file's plan is this night's 02:30 CEST, and it runs.
    QTest::newRow("autumn, back at 02:29:50 CEST: once, on time")
        << "0 30 2 * * ?" << Utc(2026, 10, 24, 23) << Utc(2026, 10, 25, 0, 29, 50) << 15 << false
        << QStringList{"F 2026-10-25T02:30:00+02:00"} << "2026-10-25T02:30:00+02:00";
    // 02:30 falls in the spring gap: its run comes right after the jump,
    // once, whether the host is back before it or after it.
    QTest::newRow("spring, back at 01:59:50 CET: the gap's run once, after the jump")
        << "0 30 2 * * ?" << Utc(2026, 3, 28, 11) << Utc(2026, 3, 29, 0, 59, 50) << 15 << false
        << QStringList{"F 2026-03-29T03:00:00+02:00"} << "2026-03-29T03:00:00+02:00";
    QTest::newRow("spring, closed over the gap, back at 03:10 CEST: caught up")
        << "0 30 2 * * ?" << Utc(2026, 3, 28, 11) << Utc(2026, 3, 29, 1, 10) << 5 << true
        << QStringList{"F 2026-03-29T03:10:00+02:00"} << "2026-03-30T02:30:00+02:00";
    QTest::newRow("spring, closed over 04:00 CEST: caught up")
        << "0 0 4 * * ?" << Utc(2026, 3, 28, 11) << Utc(2026, 3, 29, 3) << 2 << true
        << QStringList{"F 2026-03-29T05:00:00+02:00"} << "2026-03-30T04:00:00+02:00";
  }
  void restartAroundDaylightSaving() {
    QFETCH(QString, expression);
    QFETCH(qint64, started);
    QFETCH(qint64, restarted);
    QFETCH(int, passes);
    QFETCH(bool, caught_up);
    QFETCH(QStringList, runs);
    QFETCH(QString, next);
    cronkit_test::ScopedZone in_zone(cronkit_test::kBerlin);
    clocks->set_system(SysTime{Duration{started}});
    SaveRunningTaskF(expression);

    clocks->set_system(SysTime{Duration{restarted}});
    StartAgainAndRun(passes, caught_up, runs, next);
  }
};

QTEST_MAIN(TestTimeFaults)
#include "test_time_faults.moc"
