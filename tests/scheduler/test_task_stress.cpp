// Start, stop, reload and destruction of tasks due every second, in quick
// succession with the event loop pumped in between: no deadlock, no late
// countdown after Stop, no run after destruction.
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <vector>

#include "TaskTestSupport.h"

using namespace tasktest;

namespace {

constexpr int kCycles = 300;

// Every third cycle lets the worker hand something over before the next step,
// so that step meets a pending run or refresh.
bool LetWorkerHandOver(int cycle) { return cycle % 3 == 0; }

}  // namespace

class TestTaskStress : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;

  tasktest::OwnedTask NewLightsOffTask() {
    auto task = TaskWithAction(host.get(), 1);
    CronLine(task.get())->setText("* * * * * ?");
    return task;
  }

 private slots:
  void init() { host = InstallHost({"A", "B"}); }
  void cleanup() { host.reset(); }

  void startStopCycles() {
    auto task = NewLightsOffTask();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    StdoutCapture capture;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      const auto refreshes = ScheduledTaskTestAccess::RefreshesHandedOver(*task);
      task->Start();
      QVERIFY(task->IsRunning());
      if (LetWorkerHandOver(cycle))
        QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RefreshesHandedOver(*task) > refreshes; }));
      task->Stop();
      QVERIFY(DrainEvents());
      QCOMPARE(Countdown(task.get())->text(), QString());
    }
    const std::string out = capture.Finish();
    QCOMPARE(states.count(), 2 * kCycles);
    for (int i = 0; i < states.count(); ++i) QCOMPARE(states.at(i).at(0).toBool(), i % 2 == 0);
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread started\n"), kCycles);
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread stopped\n"), kCycles);
    // Runs handed over were carried out, after Stop if need be, but at most
    // one in each second: every cycle plans the second it starts in.
    const std::size_t handed_over = ScheduledTaskTestAccess::RunsHandedOver(*task);
    QCOMPARE(host->journal.size() % 4, std::size_t{0});
    QVERIFY(host->journal.size() <= 4 * handed_over);
    QVERIFY(handed_over == 0 || !host->journal.empty());
  }

  void reloadCycles() {
    auto task = NewLightsOffTask();
    StdoutCapture capture;  // before Start: the worker prints its first line on its own time
    task->Start();
    QSignalSpy states(task.get(), &ScheduledTask::TaskState);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      const auto refreshes = ScheduledTaskTestAccess::RefreshesHandedOver(*task);
      CronLine(task.get())->setText(cycle % 2 ? "* * * * * ?" : "*/2 * * * * ?");
      emit CronLine(task.get())->editingFinished();
      QVERIFY(task->IsRunning());
      if (LetWorkerHandOver(cycle))
        QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RefreshesHandedOver(*task) > refreshes; }));
      QVERIFY(DrainEvents());
    }
    QCOMPARE(ScheduledTaskTestAccess::JobCount(*task), std::size_t{1});
    task->Stop();
    QVERIFY(DrainEvents());
    QCOMPARE(Countdown(task.get())->text(), QString());
    const std::string out = capture.Finish();
    QCOMPARE(states.count(), 2 * kCycles + 1);
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread started\n"), kCycles + 1);
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread stopped\n"), kCycles + 1);
  }

  void destructionCycles() {
    StdoutCapture capture;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      auto task = NewLightsOffTask();
      task->Start();
      if (LetWorkerHandOver(cycle))
        QVERIFY(WaitWithoutEvents([&] { return ScheduledTaskTestAccess::RunsHandedOver(*task) >= 1; }));
      task.reset();
      const std::size_t entries = host->journal.size();
      QVERIFY(DrainEvents());
      QCOMPARE(host->journal.size(), entries);
    }
    const std::string out = capture.Finish();
    QCOMPARE(CountOf(out, "[LumoraSchedulerPlugin] Task thread stopped\n"), kCycles);
    QVERIFY(host->journal.empty());
  }

  void manyTasksAtOnce() {
    constexpr int kTasks = 20;
    std::vector<tasktest::OwnedTask> tasks;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(NewLightsOffTask());
      tasks.back()->show();  // a hidden form's countdown waits until it is shown
      tasks.back()->Start();
    }
    // Each has run at least once and shown a countdown.
    QTRY_VERIFY_WITH_TIMEOUT(host->journal.size() >= 4 * kTasks, 10000);
    for (const auto& task : tasks)
      QTRY_VERIFY_WITH_TIMEOUT(!Countdown(task.get())->text().isEmpty() && Countdown(task.get())->text() != "-",
                               10000);
    for (int i = 0; i < kTasks; i += 2) tasks[i]->Stop();
    for (int i = 1; i < kTasks; i += 2) QVERIFY(tasks[i]->IsRunning());
    tasks.clear();
    const std::size_t entries = host->journal.size();
    QVERIFY(DrainEvents());
    QCOMPARE(host->journal.size(), entries);
  }
};

QTEST_MAIN(TestTaskStress)
#include "test_task_stress.moc"
