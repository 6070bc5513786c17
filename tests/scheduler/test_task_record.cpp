// The task record: ToJson of the present state, FromJson of saved and of
// damaged records, and the round trip between them.
#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <memory>

#include "TaskTestSupport.h"

using namespace tasktest;
using nlohmann::json;

// Feeds hand-written records through Restore, then compares the task's own record, its widgets and
// the fake host's journal with what each record should give. A fresh host is made before each test
// and dropped after it, so no journal entry or profile list carries over. Most tests compare whole
// records as text, and many also check standard output: nothing printed means the record was taken
// without complaint, while a member of the wrong type or out of range prints a line. JSON values
// travel in the data tables as columns, which is why the type is declared to Qt here.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Objects keep their keys sorted, so the text doesn't depend on the order in which a test lists
// the members. Text is also stricter than comparing JSON values, where 1 equals 1.0, and a failing
// QCOMPARE prints both records.
QString Dump(const json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

class TestTaskRecord : public QObject {
  Q_OBJECT

 private:
  // Tasks are built on the raw pointer from here, so the host has to outlive them. The tests hold
  // their tasks in locals, which are gone before cleanup resets this.
  std::unique_ptr<fake::ScopedHost> host;

  // Restores a record with standard output captured; `out` gets the lines.
  tasktest::OwnedTask Restore(const json& record, std::string* out = nullptr) const {
    // Capture begins before the task exists and ends before it is returned, so `out` holds nothing
    // a test prints later.
    StdoutCapture capture;
    tasktest::OwnedTask task = tasktest::TaskFromJson(host.get(), record);
    const std::string text = capture.Finish();
    if (out) *out = text;
    return task;
  }

 private slots:
  // The order of the profiles matters: "Warm" comes first and is what a new task selects, so tests
  // use "Cold" to show that a stored choice was really applied.
  void init() { host = InstallHost({"A"}, {"Warm", "Cold"}); }
  void cleanup() { host.reset(); }

  // Without profiles the member is still written, as an empty string. Only actions that have no
  // list to choose from leave it out, as the next test shows.
  void recordOfNewTask_data() {
    QTest::addColumn<bool>("with_profiles");
    QTest::addColumn<QString>("sub_action");
    QTest::newRow("host with profiles") << true << "Warm";
    QTest::newRow("host without profiles") << false << "";
  }
  void recordOfNewTask() {
    QFETCH(bool, with_profiles);
    QFETCH(QString, sub_action);
    // Has to come before the task is made, so that the task starts with nothing to select.
    if (!with_profiles) host->SetProfiles({});
    tasktest::OwnedTask owned_task = tasktest::NewTask(host.get());
    ScheduledTask& task = *owned_task;
    const json expected = {{"action", 0},       {"cron_line", "* * * * * ?"}, {"name", "Untitled"},
                           {"next_run", 0},     {"run", false},              {"sub_action", sub_action.toStdString()}};
    QCOMPARE(Dump(task.ToJson()), Dump(expected));
  }

  // Action 5 names no entry and comes back as -1, so the unknown number itself isn't kept.
  void recordWithoutSubAction_data() {
    QTest::addColumn<json>("record");
    QTest::addColumn<int>("action");
    QTest::newRow("lights off") << json{{"action", 1}} << 1;
    QTest::newRow("no action") << json{{"action", 5}} << -1;
  }
  void recordWithoutSubAction() {
    QFETCH(json, record);
    QFETCH(int, action);
    auto task = Restore(record);
    const json saved = task->ToJson();
    QCOMPARE(saved["action"].get<int>(), action);
    QVERIFY(!saved.contains("sub_action"));
    // The five are action, cron_line, name, next_run and run; the count also catches a member
    // nobody expected.
    QCOMPARE(saved.size(), std::size_t{5});
  }

  // The effect's id and title differ only in case here, and it is the title that goes into the
  // record. The window exists before the action is chosen, so the effect is there to be listed.
  void recordOfEffectsActionStoresTitle() {
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("glow", "Glow");
    tasktest::OwnedTask owned_task = tasktest::NewTask(host.get());
    ScheduledTask& task = *owned_task;
    Actions(&task)->setCurrentIndex(2);
    QCOMPARE(task.ToJson()["sub_action"], json("Glow"));
  }

  void recordOfRunningTask() {
    tasktest::OwnedTask owned_task = tasktest::NewTask(host.get());
    ScheduledTask& task = *owned_task;
    task.Rename("Desk");
    task.Start();
    const json saved = task.ToJson();
    QCOMPARE(saved["run"], json(true));
    QCOMPARE(saved["name"], json("Desk"));
    QCOMPARE(saved["next_run"].get<std::int64_t>(), task.GetNextRun());
    // A new task has 0 here, so without this check the comparison above would also pass if Start
    // had planned nothing.
    QVERIFY(task.GetNextRun() != 0);
  }

  // The reference is a task made on the same host, not a literal record, so this keeps holding if
  // the defaults change.
  void emptyObjectGivesNewTask() {
    tasktest::OwnedTask owned_fresh = tasktest::NewTask(host.get());
    ScheduledTask& fresh = *owned_fresh;
    std::string out;
    auto task = Restore(json::object(), &out);
    QCOMPARE(Dump(task->ToJson()), Dump(fresh.ToJson()));
    QVERIFY(out.empty());
  }

  // The array row wraps a record that asks to run: an array is not searched for a record inside
  // it, so the task must stay stopped. None of these values prints a message either, unlike a
  // damaged member of an object.
  void nonObjectGivesNewTask_data() {
    QTest::addColumn<json>("record");
    QTest::newRow("null") << json();
    QTest::newRow("array") << json::array({{{"run", true}}});
    QTest::newRow("string") << json("run");
    QTest::newRow("number") << json(7);
    QTest::newRow("boolean") << json(true);
  }
  void nonObjectGivesNewTask() {
    QFETCH(json, record);
    tasktest::OwnedTask owned_fresh = tasktest::NewTask(host.get());
    ScheduledTask& fresh = *owned_fresh;
    std::string out;
    auto task = Restore(record, &out);
    QVERIFY(task);
    QVERIFY(!task->IsRunning());
    QCOMPARE(Dump(task->ToJson()), Dump(fresh.ToJson()));
    QVERIFY(out.empty());
  }

  void restoredTaskBelongsToParent() {
    auto parent = std::make_unique<QWidget>();
    TaskList list(host.get(), cronkit::Clocks::system());
    // The parent owns this task, so it is made without the owning wrapper that Restore returns.
    // QPointer turns null when the task is deleted, which is how the last check sees that it went
    // with its parent.
    QPointer<ScheduledTask> task = ScheduledTask::FromJson(list, parent.get(), {{"name", "Child"}});
    QVERIFY(task);
    QCOMPARE(task->parentWidget(), parent.get());
    parent.reset();
    QVERIFY(task.isNull());
  }

  // Every row is stopped, because starting a task replaces next_run and the text could then not
  // match. Rows with action 1 carry no sub_action, since the task would not write one back. An
  // expression that doesn't parse is kept as it stands and prints nothing.
  void roundTrip_data() {
    QTest::addColumn<json>("record");
    QTest::newRow("stopped profile task")
        << json{{"action", 0}, {"cron_line", "0 30 8 * * ?"}, {"name", "Morning"}, {"next_run", 1234567},
                {"run", false}, {"sub_action", "Cold"}};
    QTest::newRow("stopped lights off, invalid expression")
        << json{{"action", 1}, {"cron_line", "not cron"}, {"name", "Off"}, {"next_run", 0}, {"run", false}};
    QTest::newRow("empty name") << json{{"action", 1}, {"cron_line", "* * * * * ?"}, {"name", ""},
                                        {"next_run", -5}, {"run", false}};
    QTest::newRow("non-ASCII name") << json{{"action", 0}, {"cron_line", "0 0 12 * * MON-FRI"},
                                            {"name", "L\u00e4mpchen \u2600"}, {"next_run", 99},
                                            {"run", false}, {"sub_action", "Warm"}};
    // Longer than a line edit holds by default (32,767): the file keeps it all.
    QTest::newRow("40,000-character expression")
        << json{{"action", 1}, {"cron_line", "0 0 12 * * ?" + std::string(40'000 - 12, ' ')}, {"name", "Long"},
                {"next_run", 0}, {"run", false}};
  }
  void roundTrip() {
    QFETCH(json, record);
    std::string out;
    auto task = Restore(record, &out);
    QCOMPARE(Dump(task->ToJson()), Dump(record));
    QCOMPARE(task->GetName(), record["name"].get<std::string>());
    QVERIFY(out.empty());
    // A second pass starts from the task's own output, showing that saving and restoring
    // repeatedly doesn't drift.
    auto again = Restore(task->ToJson());
    QCOMPARE(Dump(again->ToJson()), Dump(record));
  }

  // The saved 12345 lies far in the past. Restoring with run set starts the task, which plans anew
  // from the present, so next_run is checked against the clock and the other members against the
  // record.
  void runningTaskRoundTripGetsFreshNextRun() {
    const json record = {{"action", 1}, {"cron_line", "* * * * * ?"}, {"name", "Blink"},
                         {"next_run", 12345},     {"run", true}};
    const std::int64_t before = RealNowUs();
    auto task = Restore(record);
    QVERIFY(task->IsRunning());
    QCOMPARE(task->GetName(), std::string("Blink"));
    // The expression is due every second, so the planned time lies within about one second,
    // 1'000'000 microseconds, of the restore.
    QVERIFY(task->GetNextRun() >= before - 1'000'000);
    QVERIFY(task->GetNextRun() <= RealNowUs() + 1'000'000);
    json saved = task->ToJson();
    QCOMPARE(saved["run"], json(true));
    // Puts the saved value back over the fresh one, so that the remaining members can be compared
    // exactly.
    saved["next_run"] = 12345;
    QCOMPARE(Dump(saved), Dump(record));
  }

  void stoppedTaskKeepsSavedNextRun() {
    auto task = Restore({{"cron_line", "* * * * * ?"}, {"next_run", 12345}, {"run", false}});
    QVERIFY(!task->IsRunning());
    QCOMPARE(task->GetNextRun(), std::int64_t{12345});
  }

  // The expression has five fields where the valid ones in these tests have six. The task is not
  // started, so nothing replans it and the stored 777 survives, while the red border marks the
  // field.
  void runWithInvalidExpressionStaysStopped() {
    auto task = Restore({{"cron_line", "* * * * *"}, {"run", true}, {"next_run", 777}});
    QVERIFY(!task->IsRunning());
    QCOMPARE(CronLine(task.get())->styleSheet(), QString("border:2px solid red"));
    QCOMPARE(task->GetNextRun(), std::int64_t{777});
  }

  // The "type must be" texts come from the JSON library, the range text from the task's own check.
  // Both 1e300 and 18446744073709551615 are numbers, so they pass the type check and fail only on
  // range, the latter being above the int64 maximum of 9223372036854775807. A boolean is refused
  // for next_run, though action accepts one as 0 or 1.
  void unusableMember_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<json>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("cron_line null") << "cron_line" << json() << "type must be string, but is null";
    QTest::newRow("cron_line number") << "cron_line" << json(5) << "type must be string, but is number";
    QTest::newRow("action string") << "action" << json("1") << "type must be number, but is string";
    QTest::newRow("action null") << "action" << json() << "type must be number, but is null";
    QTest::newRow("sub_action number") << "sub_action" << json(3) << "type must be string, but is number";
    QTest::newRow("next_run string") << "next_run" << json("42") << "type must be number, but is string";
    QTest::newRow("next_run boolean") << "next_run" << json(true) << "type must be number, but is boolean";
    QTest::newRow("next_run too large") << "next_run" << json(1e300) << "next_run is outside the range";
    QTest::newRow("next_run beyond int64") << "next_run" << json(std::numeric_limits<std::uint64_t>::max())
                                           << "next_run is outside the range";
    QTest::newRow("name null") << "name" << json() << "type must be string, but is null";
    QTest::newRow("name object") << "name" << json::object() << "type must be string, but is object";
    QTest::newRow("run string") << "run" << json("yes") << "type must be boolean, but is string";
    QTest::newRow("run number") << "run" << json(1) << "type must be boolean, but is number";
  }
  void unusableMember() {
    QFETCH(QString, key);
    QFETCH(json, value);
    QFETCH(QString, message);
    // Marked to run with a valid expression: only the damage keeps it stopped.
    const json good = {{"action", 0},      {"cron_line", "0 * * * * ?"}, {"name", "Lamp"},
                       {"next_run", 4242}, {"run", true},               {"sub_action", "Cold"}};
    // What a task has when a member is missing. With a null name, for example, the result must
    // show "Untitled" in place of "Lamp" while cron_line, next_run and the rest stay as in `good`.
    const json defaults = {{"action", 0},   {"cron_line", "* * * * * ?"}, {"name", "Untitled"},
                           {"next_run", 0}, {"run", false},              {"sub_action", "Warm"}};
    json record = good;
    record[key.toStdString()] = value;

    std::string out;
    auto task = Restore(record, &out);
    QVERIFY(task);
    QVERIFY(!task->IsRunning());
    QCOMPARE(CountOf(out, "Cannot read task record: "), 1);
    // Type errors must carry the library's own prefix; only rows expecting the range message are
    // excused from it.
    QVERIFY2(out.find("Cannot read task record: [json.exception") != std::string::npos ||
                 message.startsWith("next_run"),
             out.c_str());
    QVERIFY2(out.find(message.toStdString()) != std::string::npos, out.c_str());

    // Every other member was applied; the unusable one kept its default.
    json expected = good;
    // One damaged member is enough to keep the task stopped, even when it is only the name. Since
    // it never starts, next_run stays at the stored 4242.
    expected["run"] = false;
    expected[key.toStdString()] = defaults[key.toStdString()];
    QCOMPARE(Dump(task->ToJson()), Dump(expected));
  }

  // Reading goes on after the first bad member, so two bad ones give two lines. The valid run flag
  // still doesn't start the task.
  void everyUnusableMemberIsReported() {
    std::string out;
    auto task = Restore({{"cron_line", nullptr}, {"name", 3}, {"run", true}}, &out);
    QCOMPARE(CountOf(out, "Cannot read task record: "), 2);
    QVERIFY(!task->IsRunning());
  }

  // Indexes 0 to 2 exist and any other number selects nothing. Fractions are cut toward zero
  // before the range check, so 2.7 gives 2 and -0.5 gives 0, not -1. None of these values counts
  // as damage, so nothing is printed.
  void actionNumber_data() {
    QTest::addColumn<json>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << json(0) << 0;
    QTest::newRow("2") << json(2) << 2;
    QTest::newRow("3") << json(3) << -1;
    QTest::newRow("5") << json(5) << -1;
    QTest::newRow("-1") << json(-1) << -1;
    QTest::newRow("2.7 truncated") << json(2.7) << 2;
    QTest::newRow("-0.5 truncated") << json(-0.5) << 0;
    QTest::newRow("true") << json(true) << 1;
    QTest::newRow("false") << json(false) << 0;
    QTest::newRow("1e20") << json(1e20) << -1;
    // 2^32 + 1 would wrap to 1 in a plain int conversion.
    QTest::newRow("2^32+1") << json(std::int64_t{4294967297}) << -1;
    QTest::newRow("largest unsigned") << json(std::numeric_limits<std::uint64_t>::max()) << -1;
  }
  void actionNumber() {
    QFETCH(json, value);
    QFETCH(int, index);
    std::string out;
    auto task = Restore({{"action", value}}, &out);
    QVERIFY(out.empty());
    QCOMPARE(Actions(task.get())->currentIndex(), index);
    // Only profiles (0) and effects (2) offer a list. isHidden reads the widget's own flag, so the
    // check doesn't need the form to be on screen.
    const bool has_list = index == 0 || index == 2;
    QCOMPARE(SubActions(task.get())->isHidden(), !has_list);
    QCOMPARE(ReloadButton(task.get())->isHidden(), !has_list);
    if (index == -1) {
      // Running with no action selected must do nothing to the host.
      task->TaskFunction();
      QVERIFY(host->journal.empty());
    }
  }

  // Both ends of the int64 range are accepted, and fractions are cut toward zero. The records have
  // no run member, so the task stays stopped and the number isn't replaced by a planned time.
  void nextRunNumber_data() {
    QTest::addColumn<json>("value");
    QTest::addColumn<qint64>("next_run");
    QTest::newRow("integer") << json(1'700'000'000'000'000) << qint64{1'700'000'000'000'000};
    QTest::newRow("negative") << json(-3) << qint64{-3};
    QTest::newRow("float truncated") << json(1234.9) << qint64{1234};
    QTest::newRow("negative float truncated") << json(-1234.9) << qint64{-1234};
    QTest::newRow("largest") << json(std::numeric_limits<std::int64_t>::max())
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << json(std::numeric_limits<std::int64_t>::min())
                              << std::numeric_limits<qint64>::min();
  }
  void nextRunNumber() {
    QFETCH(json, value);
    QFETCH(qint64, next_run);
    std::string out;
    auto task = Restore({{"next_run", value}}, &out);
    QVERIFY(out.empty());
    QCOMPARE(task->GetNextRun(), std::int64_t{next_run});
  }

  void subActionSelection_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("available");
    QTest::newRow("listed profile") << "Cold" << QStringList{"Warm", "Cold"} << true;
    // A stored choice the host does not list now is kept, marked, not replaced.
    QTest::newRow("profile gone") << "Gone" << QStringList{"Warm", "Cold", "Gone"} << false;
    // Matching is case-sensitive: "cold" is not taken for "Cold" but added as an entry of its own
    // after the host's profiles.
    QTest::newRow("case differs") << "cold" << QStringList{"Warm", "Cold", "cold"} << false;
  }
  void subActionSelection() {
    QFETCH(QString, saved);
    QFETCH(QStringList, listed);
    QFETCH(bool, available);
    auto task = Restore({{"action", 0}, {"sub_action", saved.toStdString()}});
    QCOMPARE(SubActions(task.get())->currentText(), saved);
    QCOMPARE(Items(SubActions(task.get())), listed);
    // An empty tooltip stands for an available choice; the mark on a missing one is a tooltip
    // text.
    QCOMPARE(SubActions(task.get())->toolTip().isEmpty(), available);
    // Written back unchanged, and a run asks the host for it all the same.
    QCOMPARE(task->ToJson()["sub_action"], json(saved.toStdString()));
    task->TaskFunction();
    QCOMPARE(host->journal.front(), "ActivateProfile(" + saved.toStdString() + ")");
  }

  // An empty string counts as no choice: it isn't added to the list the way a missing profile's
  // name is.
  void emptyStoredSubActionSelectsTheFirstProfile() {
    auto task = Restore({{"action", 0}, {"sub_action", ""}});
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Warm", "Cold"}));
    QCOMPARE(SubActions(task.get())->currentText(), QString("Warm"));
  }

  // The record holds only the title, so two effects sharing it can't be told apart after a
  // restore. The first listed wins, and the journal shows id "one" being triggered.
  void effectsRestoreSelectsFirstOfSameTitle() {
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    window.AddEffect("two", "Glow");
    auto task = Restore({{"action", 2}, {"sub_action", "Glow"}});
    QCOMPARE(SubActions(task.get())->currentIndex(), 0);
    task->TaskFunction();
    QCOMPARE(host->journal, (fake::Journal{"w1:LumoraEffectsPlugin::Action::one"}));
  }

  void effectsRestoreBeforeActionsArePublished() {
    auto task = Restore({{"action", 2}, {"sub_action", "Glow"}});
    // The title is kept: written back, but there is nothing to trigger yet.
    QCOMPARE(Items(SubActions(task.get())), QStringList{"Glow"});
    QCOMPARE(task->ToJson()["sub_action"], json("Glow"));
    task->TaskFunction();
    QVERIFY(host->journal.empty());

    // Once published, a reload finds it and a run triggers it.
    fake::EffectsWindow window("w1", &host->journal);
    // Puts "Glow" second, where it was the only entry before. The reload must therefore find it
    // again by title, not by position, and must not leave the kept entry behind as a duplicate.
    window.AddEffect("one", "Other");
    window.AddEffect("two", "Glow");
    QTest::mouseClick(ReloadButton(task.get()), Qt::LeftButton);
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Other", "Glow"}));
    QCOMPARE(SubActions(task.get())->currentText(), QString("Glow"));
    task->TaskFunction();
    QCOMPARE(host->journal, (fake::Journal{"w1:LumoraEffectsPlugin::Action::two"}));
  }
};

// Supplies a main that creates the application object the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestTaskRecord)
#include "test_task_record.moc"
