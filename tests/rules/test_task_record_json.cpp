// A task's record and the task file's JSON object, with no form: what ToJson
// writes (exactly the file's members; "sub_action" only for the actions that
// have one; the expression that runs for a running task), and what FromJson
// reads (every member on its own, so that one it cannot read costs only that
// member and the start; a sub-action the host does not list kept by title).
#include <QtTest>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "HostActions.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "TaskRecord.h"
#include "TaskRecordJson.h"

Q_DECLARE_METATYPE(nlohmann::json)

using nlohmann::json;

namespace {

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

// A stopped task's whole record, as the file holds it.
json StoredRecord() {
  return {{"action", 0},        {"cron_line", "0 0 20 * * ?"}, {"name", "Evening"},
          {"next_run", 1'778'436'000'000'000}, {"run", true},  {"sub_action", "Cold"}};
}

}  // namespace

class TestTaskRecordJson : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<HostActions> actions;

 private slots:
  void init() {
    host = std::make_unique<fake::ScopedHost>(fake::ScopedHost::Config::kNone);
    host->SetProfiles({"Warm", "Cold"});
    actions = std::make_unique<HostActions>(host.get());
  }
  void cleanup() {
    actions.reset();
    host.reset();
  }

  void toJsonWritesTheFilesMembers_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("running");
    QTest::addColumn<json>("expected");
    const json stopped = {{"action", 0}, {"cron_line", "0 0 20 * * ?"}, {"name", "Evening"},
                          {"next_run", 1'778'436'000'000'000}, {"run", false}};
    auto with = [](json j, const char* key, json value) {
      j[key] = std::move(value);
      return j;
    };
    const json with_sub = with(stopped, "sub_action", "Cold");
    QTest::newRow("load profile") << 0 << false << with_sub;
    QTest::newRow("lights off") << 1 << false << with(stopped, "action", 1);
    QTest::newRow("effects action") << 2 << false << with(with_sub, "action", 2);
    QTest::newRow("no action") << -1 << false << with(stopped, "action", -1);
    // What runs, not what was typed since.
    QTest::newRow("running") << 0 << true << with(with(with_sub, "run", true), "cron_line", "0 0 19 * * ?");
    QTest::newRow("running lights off")
        << 1 << true << with(with(with(stopped, "action", 1), "run", true), "cron_line", "0 0 19 * * ?");
  }
  void toJsonWritesTheFilesMembers() {
    QFETCH(int, action);
    QFETCH(bool, running);
    QFETCH(json, expected);
    TaskRecord record;
    record.name = "Evening";
    record.expression = "0 0 20 * * ?";
    record.action = action;
    record.sub_action = "Cold";
    record.effects_action = "LumoraEffectsPlugin::Action::Cold";
    record.running = running;
    record.applied = running ? "0 0 19 * * ?" : "";
    record.next_run = cronkit::SysTime{cronkit::Duration{1'778'436'000'000'000}};
    // Never stored: what the runs left besides the next run.
    record.restored_next_run = cronkit::SysTime{cronkit::Duration{5}};
    record.last_run = cronkit::SysTime{cronkit::Duration{1'778'400'000'000'000}};
    record.last_run_failure = "profile gone";
    record.countdown = "00:00:05";
    const json written = taskrecordjson::ToJson(record);
    QVERIFY2(written == expected, (written.dump() + " is not " + expected.dump()).c_str());
  }

  void fromJsonReadsEveryMember() {
    const taskrecordjson::Read read = taskrecordjson::FromJson(StoredRecord(), *actions);
    QVERIFY(read.start);
    const TaskRecord& r = read.record;
    QCOMPARE(r.name, std::string("Evening"));
    QCOMPARE(r.expression, std::string("0 0 20 * * ?"));
    QCOMPARE(r.action, 0);
    QCOMPARE(r.sub_action, std::string("Cold"));
    QCOMPARE(r.next_run.time_since_epoch().count(), std::int64_t{1'778'436'000'000'000});
    QVERIFY(r.restored_next_run == r.next_run);
    // Read, not started: the list starts it.
    QVERIFY(!r.running);

    // A stopped task's record comes back as it was stored.
    json stopped = StoredRecord();
    stopped["run"] = false;
    const taskrecordjson::Read again = taskrecordjson::FromJson(stopped, *actions);
    QVERIFY(!again.start);
    QVERIFY2(taskrecordjson::ToJson(again.record) == stopped, taskrecordjson::ToJson(again.record).dump().c_str());
  }

  void withoutRunItDoesNotStart() {
    json stored = StoredRecord();
    stored.erase("run");
    QVERIFY(!taskrecordjson::FromJson(stored, *actions).start);
  }

  // Each row damages one member; the others are read, and the task does not
  // start on its own.
  void unreadableMemberStopsTheStartOnly_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<json>("value");
    QTest::newRow("cron_line") << "cron_line" << json(5);
    QTest::newRow("cron_line past the longest expression") << "cron_line" << json(std::string(1'048'577, ' '));
    QTest::newRow("action") << "action" << json("lights off");
    QTest::newRow("sub_action") << "sub_action" << json::array({"Cold"});
    QTest::newRow("next_run text") << "next_run" << json("tomorrow");
    QTest::newRow("next_run beyond 64 bits") << "next_run" << json(std::numeric_limits<std::uint64_t>::max());
    QTest::newRow("next_run huge double") << "next_run" << json(1e300);
    QTest::newRow("name") << "name" << json::object();
    QTest::newRow("run") << "run" << json("yes");
  }
  void unreadableMemberStopsTheStartOnly() {
    QFETCH(QString, member);
    QFETCH(json, value);
    const std::string key = member.toStdString();
    json stored = StoredRecord();
    stored[key] = value;

    StdoutCapture out;
    const taskrecordjson::Read read = taskrecordjson::FromJson(stored, *actions);
    const std::string printed = out.Finish();
    QVERIFY(!read.start);
    QCOMPARE(CountOf(printed, "Cannot read task record: "), 1);

    const TaskRecord& r = read.record;
    const TaskRecord fresh = taskrecordjson::NewRecord(*actions);
    QCOMPARE(r.name, key == "name" ? fresh.name : std::string("Evening"));
    QCOMPARE(r.expression, key == "cron_line" ? fresh.expression : std::string("0 0 20 * * ?"));
    QCOMPARE(r.action, 0);
    QCOMPARE(r.sub_action, key == "sub_action" ? std::string("Warm") : std::string("Cold"));
    QCOMPARE(r.next_run.time_since_epoch().count(), key == "next_run" ? 0 : std::int64_t{1'778'436'000'000'000});
  }

  // A title the host does not list now is kept, so that it is written back
  // and never lost; it names no effects action to trigger.
  void unlistedSubActionIsKeptByTitle_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("effects action") << int{TaskRecord::kEffectsAction} << "Rainbow";
    QTest::newRow("profile") << int{TaskRecord::kLoadProfile} << "Gone";
  }
  void unlistedSubActionIsKeptByTitle() {
    QFETCH(int, action);
    QFETCH(QString, title);
    const json stored = {{"action", action}, {"sub_action", title.toStdString()}, {"run", false}};
    const taskrecordjson::Read read = taskrecordjson::FromJson(stored, *actions);
    QCOMPARE(read.record.action, action);
    QCOMPARE(read.record.sub_action, title.toStdString());
    QCOMPARE(read.record.effects_action, std::string());
    QCOMPARE(taskrecordjson::ToJson(read.record).at("sub_action").get<std::string>(), title.toStdString());
  }

  // The effects action a record named before is dropped with its title.
  void unlistedEffectsTitleDropsTheOldObjectName() {
    TaskRecord record;
    record.action = TaskRecord::kEffectsAction;
    record.sub_action = "Waves";
    record.effects_action = "LumoraEffectsPlugin::Action::Waves";
    actions->ChooseSubAction(record, "Rainbow");
    QCOMPARE(record.sub_action, std::string("Rainbow"));
    QCOMPARE(record.effects_action, std::string());
  }

  void notAnObjectGivesANewTask_data() {
    QTest::addColumn<json>("stored");
    QTest::newRow("null") << json();
    QTest::newRow("array") << json::array({StoredRecord()});
    QTest::newRow("number") << json(7);
    QTest::newRow("text") << json("Evening");
  }
  void notAnObjectGivesANewTask() {
    QFETCH(json, stored);
    const taskrecordjson::Read read = taskrecordjson::FromJson(stored, *actions);
    QVERIFY(!read.start);
    QVERIFY(taskrecordjson::ToJson(read.record) == taskrecordjson::ToJson(taskrecordjson::NewRecord(*actions)));
    QCOMPARE(read.record.sub_action, std::string("Warm"));
  }

  // Numbers the action list cannot hold select nothing instead of wrapping
  // onto an action.
  void actionNumber_data() {
    QTest::addColumn<json>("stored");
    QTest::addColumn<int>("action");
    QTest::newRow("0") << json(0) << 0;
    QTest::newRow("2") << json(2) << 2;
    QTest::newRow("3") << json(3) << -1;
    QTest::newRow("-1") << json(-1) << -1;
    QTest::newRow("2^32 + 1") << json(std::int64_t{4'294'967'297}) << -1;
    QTest::newRow("largest unsigned") << json(std::numeric_limits<std::uint64_t>::max()) << -1;
    QTest::newRow("1.5") << json(1.5) << 1;
    QTest::newRow("3.0") << json(3.0) << -1;
    QTest::newRow("1e30") << json(1e30) << -1;
  }
  void actionNumber() {
    QFETCH(json, stored);
    QFETCH(int, action);
    json record = StoredRecord();
    record["action"] = stored;
    record.erase("sub_action");
    const taskrecordjson::Read read = taskrecordjson::FromJson(record, *actions);
    QCOMPARE(read.record.action, action);
    QVERIFY(read.start);
  }
};

QTEST_GUILESS_MAIN(TestTaskRecordJson)
#include "test_task_record_json.moc"
