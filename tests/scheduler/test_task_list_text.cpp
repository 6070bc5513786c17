// The task file's text written straight from the records: the same bytes as
// the JSON library's dump of the records' stored forms, for every kind of
// record and text, and no text where the library's strict writer would refuse.
#include <QtTest>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "TaskListText.h"
#include "TaskRecord.h"
#include "TaskRecordJson.h"

using nlohmann::json;

namespace {

// Builds a record as if it had been started or left stopped: a running one gets its expression as
// the applied text too, a stopped one an empty applied text. A row that needs the two to differ
// changes the expression afterwards.
TaskRecord Make(const std::string& name, int action, bool running, std::int64_t next_run_us,
                const std::string& expression = TaskRecord::kDefaultExpression, const std::string& sub_action = {}) {
  TaskRecord record;
  record.name = name;
  record.action = action;
  record.running = running;
  record.expression = expression;
  record.applied = running ? expression : std::string();
  record.sub_action = sub_action;
  record.next_run = cronkit::SysTime{cronkit::Duration{next_run_us}};
  return record;
}

// What the settings file's writer makes of the same list.
std::string LibraryText(const std::vector<TaskRecord>& records) {
  // Starts as an array, since a default json value is null and an empty list would then dump as
  // "null" instead of "[]".
  json list = json::array();
  for (const TaskRecord& record : records) list.push_back(taskrecordjson::ToJson(record));
  return list.dump(4, ' ', false, json::error_handler_t::strict);
}

std::optional<std::string> DirectText(const std::vector<TaskRecord>& records) {
  std::vector<const TaskRecord*> pointers;
  // Taken by reference so that the pointers are to the caller's elements, which outlive the call,
  // and not to a loop copy.
  for (const TaskRecord& record : records) pointers.push_back(&record);
  return tasklisttext::Of(pointers);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<TaskRecord>)

class TestTaskListText : public QObject {
  Q_OBJECT

 private slots:
  void sameTextAsTheLibrary_data() {
    QTest::addColumn<std::vector<TaskRecord>>("records");
    QTest::newRow("no task") << std::vector<TaskRecord>{};
    QTest::newRow("new task") << std::vector<TaskRecord>{TaskRecord{}};
    QTest::newRow("every action") << std::vector<TaskRecord>{
        Make("Profile", TaskRecord::kLoadProfile, true, 1'700'000'000'000'000, "0 0 7 * * ?", "Warm"),
        Make("Off", TaskRecord::kLightsOff, true, 1'700'000'001'000'000),
        Make("Effects", TaskRecord::kEffectsAction, false, 0, "0 */5 * * * ?", "Rainbow wave"),
        Make("None", TaskRecord::kNoAction, false, -5)};
    // The minimum has no positive counterpart in 64 bits, so a writer that negates it first would
    // overflow; with its sign it takes 20 characters.
    QTest::newRow("extreme next runs") << std::vector<TaskRecord>{
        Make("max", 1, true, std::numeric_limits<std::int64_t>::max()),
        Make("min", 1, true, std::numeric_limits<std::int64_t>::min())};
    // The name with a NUL passes its length, 12, because a string made from the bare literal would
    // end after "nul ".
    QTest::newRow("escapes") << std::vector<TaskRecord>{
        Make("quote \" backslash \\ slash /", 0, false, 1, "* * * * * ?", "tab\there"),
        Make(std::string("controls \b\f\n\r\t \x01\x1f \x7f end"), 1, false, 2),
        Make(std::string("nul \0 inside", 12), 1, false, 3)};
    // Sequences of two, three and four bytes, up to U+10FFFF, the last code point; one byte step
    // further is refused below.
    QTest::newRow("unicode") << std::vector<TaskRecord>{
        Make("Abend \xe2\x98\xbe \xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\x99 \xe2\x80\xa8", 0, true, 4, "0 0 22 * * ?",
             "Nacht \xf4\x8f\xbf\xbf")};
    QTest::newRow("running task with an edited text") << [] {
      TaskRecord record = Make("Edited", 1, true, 7, "0 0 6 * * ?");
      record.expression = "0 0 8 * * ?";  // typed, not applied: the file holds what runs
      return std::vector<TaskRecord>{record};
    }();
  }
  void sameTextAsTheLibrary() {
    QFETCH(std::vector<TaskRecord>, records);
    const std::optional<std::string> direct = DirectText(records);
    // Checked first, as reading an empty optional is undefined.
    QVERIFY(direct.has_value());
    QCOMPARE(QByteArray::fromStdString(*direct), QByteArray::fromStdString(LibraryText(records)));
  }

  void noTextWhereTheLibraryRefuses_data() {
    // Raw bytes, because a QString would replace the invalid sequences before they reached a
    // record.
    QTest::addColumn<QByteArray>("bad");
    QTest::newRow("lone continuation") << QByteArray("a\x80");
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x98");
    // 0xC0 0xAF spells "/" (0x2F) in two bytes where one is enough; the next row does it in three.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf");
    // Decodes to U+D800, a UTF-16 surrogate, which UTF-8 may not encode.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("invalid lead") << QByteArray("\xff");
  }
  void noTextWhereTheLibraryRefuses() {
    QFETCH(QByteArray, bad);
    const std::string text = bad.toStdString();
    // In each text member of the file.
    for (int member = 0; member < 3; ++member) {
      // Made anew on each pass, so just one member is bad at a time. It is stopped because a
      // running task's file entry holds the applied text, which would hide a bad expression.
      TaskRecord record = Make("ok", TaskRecord::kLoadProfile, false, 1, "* * * * * ?", "Warm");
      (member == 0 ? record.name : member == 1 ? record.expression : record.sub_action) = text;
      const std::vector<TaskRecord> records{record};
      QVERIFY_EXCEPTION_THROWN(LibraryText(records), json::type_error);
      QVERIFY(!DirectText(records).has_value());
    }
  }
};

QTEST_MAIN(TestTaskListText)
#include "test_task_list_text.moc"
