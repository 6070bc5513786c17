// The task list model as the owner of the records: ids that stay with their
// task through inserts and removes in the middle and are never given again,
// and the order in which a change is told (the task's watcher, then
// RecordChanged, then the row's dataChanged), with the changes that tell no
// one (kNoField) and those no row shows (the countdown).
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "ManualClocks.h"
#include "TaskListModel.h"
#include "TaskRecord.h"

namespace {

TaskRecord Named(const std::string& name) {
  TaskRecord record;
  record.name = name;
  return record;
}

// The names in row order.
QStringList Names(const TaskListModel& model) {
  QStringList names;
  for (int row = 0; row < model.Count(); ++row) names << QString::fromStdString(model.RecordAt(row).name);
  return names;
}

// Notes each change it is told of in a shared log, with the name the record
// has by then.
class LoggingWatcher : public RecordWatcher {
 public:
  LoggingWatcher(const TaskListModel& model, TaskId id, QStringList& log) : model_(model), id_(id), log_(log) {}
  void RecordChanged(TaskRecord::Fields fields) override {
    log_ << QStringLiteral("watcher %1 %2").arg(fields).arg(QString::fromStdString(model_.Record(id_).name));
  }

 private:
  const TaskListModel& model_;
  TaskId id_;
  QStringList& log_;
};

}  // namespace

class TestListModelChanges : public QObject {
  Q_OBJECT

 private:
  cronkit_test::ManualClocks clocks{std::chrono::seconds{0}};
  std::unique_ptr<TaskListModel> model;
  std::unique_ptr<QAbstractItemModelTester> tester;
  QStringList log;

  // Logs RecordChanged and dataChanged in the same log as a watcher.
  void LogSignals() {
    connect(model.get(), &TaskListModel::RecordChanged, this, [this](TaskId id, TaskRecord::Fields fields) {
      log << QStringLiteral("RecordChanged %1 %2").arg(model->Row(id)).arg(fields);
    });
    connect(model.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
              log << QStringLiteral("dataChanged %1,%2-%3,%4")
                         .arg(from.row())
                         .arg(from.column())
                         .arg(to.row())
                         .arg(to.column());
            });
  }

 private slots:
  // The signal's arguments, by the names moc gives them, for QSignalSpy.
  void initTestCase() {
    qRegisterMetaType<TaskId>("TaskId");
    qRegisterMetaType<TaskRecord::Fields>("TaskRecord::Fields");
  }
  void init() {
    clocks.set_system(cronkit::SysTime{std::chrono::seconds{1'778'407'200}});
    model = std::make_unique<TaskListModel>(clocks);
    tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    log.clear();
  }
  void cleanup() {
    tester.reset();
    model.reset();
  }

  void idsStayWithTheirTask() {
    const TaskId a = model->Insert(0, Named("A"));
    const TaskId c = model->Insert(1, Named("C"));
    const TaskId b = model->Insert(1, Named("B"));  // in the middle
    const TaskId first = model->Insert(0, Named("First"));
    QCOMPARE(Names(*model), QStringList({"First", "A", "B", "C"}));
    const std::vector<TaskId> ids{first, a, b, c};
    for (int row = 0; row < model->Count(); ++row) {
      QCOMPARE(model->IdAt(row), ids[static_cast<std::size_t>(row)]);
      QCOMPARE(model->Row(ids[static_cast<std::size_t>(row)]), row);
      QCOMPARE(model->data(model->index(row, TaskListModel::kName), TaskListModel::kTaskRole).toULongLong(),
               static_cast<qulonglong>(ids[static_cast<std::size_t>(row)]));
    }
    QCOMPARE(std::set<TaskId>(ids.begin(), ids.end()).size(), ids.size());

    QCOMPARE(model->Remove(model->Row(a)).name, std::string("A"));  // from the middle
    QVERIFY(!model->Contains(a));
    QCOMPARE(model->Row(a), -1);
    QCOMPARE(Names(*model), QStringList({"First", "B", "C"}));
    QCOMPARE(model->Row(first), 0);
    QCOMPARE(model->Row(b), 1);
    QCOMPARE(model->Row(c), 2);
    QCOMPARE(model->Record(c).name, std::string("C"));
  }

  void idsAreNeverGivenAgain() {
    std::set<TaskId> given;
    for (int i = 0; i < 4; ++i) given.insert(model->Insert(model->Count(), Named("T" + std::to_string(i))));
    // Take out the last one, whose id a counter of the rows would give again,
    // and one in the middle.
    model->Remove(3);
    model->Remove(1);
    for (int i = 0; i < 4; ++i) {
      const TaskId id = model->Insert(1, Named("N" + std::to_string(i)));
      QVERIFY2(given.insert(id).second, qPrintable(QStringLiteral("id %1 given twice").arg(id)));
    }
    QCOMPARE(model->Count(), 6);
  }

  void removeReturnsTheRecord() {
    TaskRecord record = Named("Kept");
    record.expression = "0 0 23 * * ?";
    record.action = TaskRecord::kEffectsAction;
    record.sub_action = "Rainbow";
    record.effects_action = "LumoraEffectsPlugin::Action::Rainbow";
    record.last_run = cronkit::SysTime{std::chrono::seconds{1'778'400'000}};
    record.last_run_failure = "profile gone";
    const TaskId other = model->Insert(0, Named("Other"));
    const TaskId id = model->Insert(1, record);
    model->Change(id, TaskRecord::kName, [](TaskRecord& r) { r.name = "Renamed"; });

    const TaskRecord removed = model->Remove(model->Row(id));
    QCOMPARE(removed.name, std::string("Renamed"));
    QCOMPARE(removed.expression, record.expression);
    QCOMPARE(removed.action, record.action);
    QCOMPARE(removed.sub_action, record.sub_action);
    QCOMPARE(removed.effects_action, record.effects_action);
    QVERIFY(removed.last_run == record.last_run);
    QCOMPARE(removed.last_run_failure, record.last_run_failure);
    QCOMPARE(Names(*model), QStringList({"Other"}));
    QCOMPARE(model->Record(other).name, std::string("Other"));
  }

  // The watcher first, with the record already changed, then RecordChanged,
  // then dataChanged for every column of the task's row.
  void changeTellsTheWatcherThenTheListThenTheRow() {
    model->Insert(0, Named("Before"));
    const TaskId id = model->Insert(1, Named("Old"));
    LoggingWatcher watcher(*model, id, log);
    model->Watch(id, &watcher);
    LogSignals();

    model->Change(id, TaskRecord::kName, [](TaskRecord& r) { r.name = "New"; });
    QCOMPARE(log, QStringList({QStringLiteral("watcher %1 New").arg(TaskRecord::kName),
                               QStringLiteral("RecordChanged 1 %1").arg(TaskRecord::kName),
                               QStringLiteral("dataChanged 1,0-1,%1").arg(TaskListModel::kColumnCount - 1)}));
    QCOMPARE(model->data(model->index(1, TaskListModel::kName)).toString(), QStringLiteral("New"));

    // A watcher no longer watching hears nothing; the list and the row do.
    log.clear();
    model->Watch(id, nullptr);
    model->Change(id, TaskRecord::kLastRun, [](TaskRecord&) {});
    QCOMPARE(log, QStringList({QStringLiteral("RecordChanged 1 %1").arg(TaskRecord::kLastRun),
                               QStringLiteral("dataChanged 1,0-1,%1").arg(TaskListModel::kColumnCount - 1)}));
  }

  void fieldsThatTellNoOneOrNoRow_data() {
    QTest::addColumn<unsigned>("fields");
    QTest::addColumn<bool>("watcher_and_list_told");
    QTest::addColumn<bool>("row_told");
    QTest::newRow("no field") << unsigned{TaskRecord::kNoField} << false << false;
    QTest::newRow("countdown only") << unsigned{TaskRecord::kCountdown} << true << false;
    QTest::newRow("countdown and next run") << unsigned{TaskRecord::kCountdown | TaskRecord::kNextRun} << true << true;
    QTest::newRow("running") << unsigned{TaskRecord::kRunning} << true << true;
  }
  void fieldsThatTellNoOneOrNoRow() {
    QFETCH(unsigned, fields);
    QFETCH(bool, watcher_and_list_told);
    QFETCH(bool, row_told);
    const TaskId id = model->Insert(0, Named("T"));
    LoggingWatcher watcher(*model, id, log);
    model->Watch(id, &watcher);
    QSignalSpy record_changed(model.get(), &TaskListModel::RecordChanged);
    QSignalSpy data_changed(model.get(), &QAbstractItemModel::dataChanged);

    model->Change(id, fields, [](TaskRecord& r) { r.countdown = "00:00:05"; });
    // The edit is made whoever hears of it.
    QCOMPARE(model->Record(id).countdown, std::optional<std::string>("00:00:05"));
    QCOMPARE(log.size(), watcher_and_list_told ? 1 : 0);
    QCOMPARE(record_changed.count(), watcher_and_list_told ? 1 : 0);
    if (watcher_and_list_told) QCOMPARE(record_changed.at(0).at(1).value<TaskRecord::Fields>(), fields);
    QCOMPARE(data_changed.count(), row_told ? 1 : 0);
  }

  // A change of an id not in the list edits nothing and tells no one.
  void changeOfATaskNotInTheList() {
    const TaskId gone = model->Insert(0, Named("Gone"));
    model->Insert(1, Named("Stays"));
    model->Remove(0);
    LogSignals();
    bool edited = false;
    model->Change(gone, TaskRecord::kName, [&edited](TaskRecord&) { edited = true; });
    QVERIFY(!edited);
    QVERIFY(log.isEmpty());
  }

  // The panel may move or close tasks when it hears of a change: the row's
  // dataChanged goes to where the task is then, and to none once it is gone.
  void dataChangedFollowsTheTaskMovedMeanwhile() {
    const TaskId before = model->Insert(0, Named("Before"));
    const TaskId id = model->Insert(1, Named("Moved"));
    model->Insert(2, Named("After"));
    LogSignals();
    const QMetaObject::Connection closing =
        connect(model.get(), &TaskListModel::RecordChanged, this, [this, before](TaskId, TaskRecord::Fields) {
          if (model->Contains(before)) model->Remove(model->Row(before));
        });
    model->Change(id, TaskRecord::kName, [](TaskRecord& r) { r.name = "Moved on"; });
    disconnect(closing);
    QCOMPARE(log.last(), QStringLiteral("dataChanged 0,0-0,%1").arg(TaskListModel::kColumnCount - 1));
    QCOMPARE(Names(*model), QStringList({"Moved on", "After"}));

    log.clear();
    connect(model.get(), &TaskListModel::RecordChanged, this,
            [this](TaskId changed, TaskRecord::Fields) { model->Remove(model->Row(changed)); });
    model->Change(id, TaskRecord::kName, [](TaskRecord& r) { r.name = "Closed"; });
    QCOMPARE(log, QStringList({QStringLiteral("RecordChanged 0 %1").arg(TaskRecord::kName)}));
    QCOMPARE(Names(*model), QStringList({"After"}));
  }
};

QTEST_GUILESS_MAIN(TestListModelChanges)
#include "test_list_model_changes.moc"
