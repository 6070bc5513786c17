// A sun task in the task file: its text stands in "cron_line" exactly as
// typed, read back unchanged, with no member added; the engine alone (a
// reader that knows no sun events) refuses the text rather than running it.
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "HostActions.h"
#include "ScopedHost.h"
#include "TaskRecord.h"
#include "TaskRecordJson.h"
#include "TriggerText.h"
#include "cronkit/diagnose.h"

class TestSunRecord : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<HostActions> actions;

 private slots:
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    actions = std::make_unique<HostActions>(host.get());
  }
  void cleanup() {
    actions.reset();
    host.reset();
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("running");
    QTest::newRow("stopped, as typed") << "@Sunset-30m MON-FRI" << false;
    QTest::newRow("running") << "@dusk+10m" << true;
    QTest::newRow("a slip, kept") << "@sunsett" << false;
  }

  void roundTrip() {
    QFETCH(QString, text);
    QFETCH(bool, running);
    TaskRecord record;
    record.name = "Lamps";
    record.action = TaskRecord::kLightsOff;
    record.expression = text.toStdString();
    record.running = running;
    if (running) record.applied = record.expression;
    const nlohmann::json stored = taskrecordjson::ToJson(record);
    QCOMPARE(stored["cron_line"].get<std::string>(), text.toStdString());
    // The members of every task, and no other.
    QCOMPARE(stored.size(), std::size_t{5});
    for (const char* key : {"action", "cron_line", "name", "next_run", "run"}) QVERIFY(stored.contains(key));
    const taskrecordjson::Read read = taskrecordjson::FromJson(nlohmann::json::parse(stored.dump(4)), *actions);
    QCOMPARE(read.record.expression, text.toStdString());
    QCOMPARE(read.start, running);
  }

  void theEngineAloneRefusesASunText() {
    for (const char* text : {"@sunset", "@sunset-30m MON-FRI", "@sunrise SAT,SUN"}) {
      QVERIFY(cronkit::diagnose(text).has_value());
      QVERIFY(triggers::Parse(text) != nullptr);
    }
  }
};

QTEST_MAIN(TestSunRecord)
#include "test_sun_record.moc"
