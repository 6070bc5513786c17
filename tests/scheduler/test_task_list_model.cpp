// The panel's list of tasks as a table: rows that follow the tasks put in and
// taken out, every change a row shows signalled for that row, the meaning
// following the expression, and the key that orders rows by their next run.
// Qt's model tester watches every case for broken promises.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ScheduledTask.h"
#include "ScopedHost.h"
#include "TaskList.h"
#include "TaskListModel.h"
#include "TaskTestSupport.h"

namespace {

// The key expected for a task that is not running. Being the largest 64-bit value, it puts such
// rows after those with a real next run in an ascending order.
constexpr qlonglong kStoppedKey = std::numeric_limits<qint64>::max();

QString Cell(const TaskListModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role).toString();
}

// Reads the names through data() in row order, so one comparison checks the number of rows, their
// order and their text.
QStringList Names(const TaskListModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) names << Cell(model, row, TaskListModel::kName);
  return names;
}

}  // namespace

class TestTaskListModel : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<TaskList> list;
  TaskListModel* model = nullptr;  // the list's
  std::unique_ptr<QAbstractItemModelTester> tester;
  // The tests own the tasks and the model gets plain pointers. Entries stand in the order of the
  // Make calls, so owned[1] is the second task made.
  std::vector<std::unique_ptr<ScheduledTask>> owned;

  // A task of the list at `row` (the end by default), and its form.
  ScheduledTask* Make(const std::string& name, const std::string& cron_line = "0 0 23 * * ?", bool run = false,
                      int row = -1) {
    const TaskId id = list->FromJson(
        row < 0 ? model->Count() : row,
        {{"name", name}, {"cron_line", cron_line}, {"run", run}, {"action", 1}, {"sub_action", ""}, {"next_run", 0}});
    owned.push_back(std::make_unique<ScheduledTask>(*list, id));
    return owned.back().get();
  }

 private slots:
  // Times in the meanings on a 24-hour clock, whatever the machine's locale.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    list = std::make_unique<TaskList>(host.get(), cronkit::Clocks::system());
    model = &list->Model();
    tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  }
  void cleanup() {
    tester.reset();
    owned.clear();
    list.reset();
    host.reset();
  }

  void rowsFollowInsertsAndRemoves() {
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    ScheduledTask* a = Make("A");
    ScheduledTask* c = Make("C");
    ScheduledTask* b = Make("B", "0 0 23 * * ?", false, 1);
    QCOMPARE(Names(*model), QStringList({"A", "B", "C"}));
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(inserted.last().at(1).toInt(), 1);
    QCOMPARE(model->Row(a->Id()), 0);
    QCOMPARE(model->Row(b->Id()), 1);
    QCOMPARE(model->Row(c->Id()), 2);

    list->Remove(a->Id());
    QCOMPARE(Names(*model), QStringList({"B", "C"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model->Row(a->Id()), -1);
    QCOMPARE(model->Row(b->Id()), 0);
    QCOMPARE(model->Row(c->Id()), 1);
    QCOMPARE(model->data(model->index(1, 0), TaskListModel::kTaskRole).value<qulonglong>(), c->Id());

    // Taken out, a task is followed no more.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    a->Rename("A again");
    QCOMPARE(changed.count(), 0);
  }

  // The record is the list's: a form that goes leaves it, and only taking
  // the task out of the list, as a close does, removes its row.
  void removedTaskLeavesNoRow() {
    ScheduledTask* a = Make("A");
    ScheduledTask* b = Make("B");
    ScheduledTask* c = Make("C");
    const TaskId b_id = b->Id();
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    owned[1].reset();  // b's form, as a view's tab widget may destroy it
    QCOMPARE(removed.count(), 0);
    QCOMPARE(Names(*model), QStringList({"A", "B", "C"}));
    list->Remove(b_id);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(Names(*model), QStringList({"A", "C"}));
    QCOMPARE(model->Row(c->Id()), 1);
    QCOMPARE(std::vector<TaskId>({model->IdAt(0), model->IdAt(1)}), std::vector<TaskId>({a->Id(), c->Id()}));
  }

  // Each change a row shows is signalled for that row, across all columns,
  // and the row shows it.
  void changesAreSignalledForTheirRow_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::newRow("rename") << "rename" << int(TaskListModel::kName) << "Porch";
    QTest::newRow("start") << "start" << int(TaskListModel::kState) << "Running";
    QTest::newRow("stop") << "stop" << int(TaskListModel::kState) << "Stopped";
    QTest::newRow("expression typed") << "edit" << int(TaskListModel::kMeaning) << "At 07:00 every day";
    QTest::newRow("run") << "run" << int(TaskListModel::kLastRun) << "the host has no device to switch off";
  }
  void changesAreSignalledForTheirRow() {
    QFETCH(QString, change);
    QFETCH(int, column);
    QFETCH(QString, shown);
    Make("Before");
    ScheduledTask* task = Make("Hall", "0 0 23 * * ?", change == "stop");
    Make("After");
    QCOMPARE(task->IsRunning(), change == "stop");
    // Shown before the change, as an open finder shows it.
    const QString before = Cell(*model, 1, column);
    QVERIFY2(!before.contains(shown), qPrintable(before));
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    if (change == "rename") {
      task->Rename("Porch");
    } else if (change == "start") {
      task->Start();
    } else if (change == "stop") {
      task->Stop();
    } else if (change == "edit") {
      task->show();
      auto* field = task->findChild<QLineEdit*>("cron_line");
      QVERIFY(field);
      field->selectAll();
      QTest::keyClicks(field, "0 0 7 * * ?");
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      task->TaskFunction();  // a host without devices: the run does nothing
    }

    QVERIFY(changed.count() >= 1);
    for (const QList<QVariant>& signal : changed) {
      QCOMPARE(signal.at(0).toModelIndex(), model->index(1, 0));
      QCOMPARE(signal.at(1).toModelIndex(), model->index(1, TaskListModel::kColumnCount - 1));
    }
    QVERIFY2(Cell(*model, 1, column).contains(shown), qPrintable(Cell(*model, 1, column)));
    QCOMPARE(model->data(model->index(1, TaskListModel::kLastRun), TaskListModel::kFailedRole).toBool(),
             change == "run");
    task->Stop();
  }

  void meaningOfEachTaskAndOfEachText_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("weekdays") << "0 30 8 * * MON-FRI" << "At 08:30, Monday to Friday";
    QTest::newRow("rejected") << "0 0 24 * * ?" << "field 3 (hours): 24 is outside 0-23";
  }
  void meaningOfEachTaskAndOfEachText() {
    QFETCH(QString, expression);
    QFETCH(QString, meaning);
    Make("Same", "0 0 23 * * ?");
    Make("Other", expression.toStdString());
    QCOMPARE(Cell(*model, 0, TaskListModel::kMeaning), QString("At 23:00 every day"));
    QCOMPARE(Cell(*model, 1, TaskListModel::kMeaning), meaning);
    // Read again, after the other's: each row keeps its own.
    QCOMPARE(Cell(*model, 0, TaskListModel::kMeaning), QString("At 23:00 every day"));
  }

  // The clock of the meaning is the locale's, also for a meaning shown before.
  void meaningFollowsTheLocalesClock() {
    Make("Evening", "0 30 20 * * ?");
    QCOMPARE(Cell(*model, 0, TaskListModel::kMeaning), QString("At 20:30 every day"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString twelve_hour = Cell(*model, 0, TaskListModel::kMeaning);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(twelve_hour, QString("At 8:30 PM every day"));
    QCOMPARE(Cell(*model, 0, TaskListModel::kMeaning), QString("At 20:30 every day"));
  }

  void orderKey() {
    ScheduledTask* stopped = Make("Stopped");
    ScheduledTask* running = Make("Running", "0 0 23 * * ?", true);
    ScheduledTask* rejected = Make("Rejected", "0 0 24 * * ?", true);  // cannot start
    QCOMPARE(model->Row(stopped->Id()), 0);
    QVERIFY(running->IsRunning());
    QVERIFY(running->GetNextRun() != 0);
    QVERIFY(!rejected->IsRunning());
    const int role = TaskListModel::kNextRunOrderRole;
    for (int column = 0; column < TaskListModel::kColumnCount; ++column) {
      QCOMPARE(model->data(model->index(0, column), role).toLongLong(), kStoppedKey);
      QCOMPARE(model->data(model->index(1, column), role).toLongLong(), qlonglong(running->GetNextRun()));
      QCOMPARE(model->data(model->index(2, column), role).toLongLong(), kStoppedKey);
    }
    QCOMPARE(Cell(*model, 0, TaskListModel::kNextRun), QString("-"));
    QVERIFY(Cell(*model, 1, TaskListModel::kNextRun) != QString("-"));
    running->Stop();
    QCOMPARE(model->data(model->index(1, 0), role).toLongLong(), kStoppedKey);
    QCOMPARE(Cell(*model, 1, TaskListModel::kNextRun), QString("-"));
  }
};

// Supplies a main with the application object that the task widgets need.
QTEST_MAIN(TestTaskListModel)
#include "test_task_list_model.moc"
