#include "TaskRecordJson.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "HostActions.h"
#include "TaskFileMembers.h"
#include "cronkit/cron_data.h"
#include "PluginLog.h"

using nlohmann::json;
using pluginlog::Guarded;
using pluginlog::Outside;
using pluginlog::PrintLine;

namespace taskrecordjson {

namespace {

const char kRecordError[] = "Cannot read task record: ";

// The action list's index for a record's "action": numbers outside 0 to 2,
// however large, select nothing; the library's conversion would wrap them.
int ActionIndex(const json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    return (d > -1.0 && d < 3.0) ? static_cast<int>(d) : -1;  // NaN fails both
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u <= 2 ? static_cast<int>(u) : -1;
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    return (i >= 0 && i <= 2) ? static_cast<int>(i) : -1;
  }
  const int index = value.get<int>();  // booleans; any other type throws
  return (index >= 0 && index <= 2) ? index : -1;
}

// A record's "next_run". Values that no 64-bit count can hold are unusable
// rather than silently wrapped (or, for floating point, undefined).
cronkit::SysTime NextRunValue(const json& value) {
  std::int64_t count = 0;
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // [-2^63, 2^63): the doubles whose truncation fits; NaN fails both.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      throw std::out_of_range("next_run is outside the range of a 64-bit count");
    count = static_cast<std::int64_t>(d);
  } else {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw std::out_of_range("next_run is outside the range of a 64-bit count");
    count = value.get<std::int64_t>();
  }
  return cronkit::SysTime{cronkit::Duration{count}};
}

}  // namespace

json ToJson(const TaskRecord& record) {
  json stored;
  stored[taskfile::member::kCronLine] = record.StoredExpression();
  stored[taskfile::member::kRun] = record.running;
  stored[taskfile::member::kAction] = record.action;
  stored[taskfile::member::kName] = record.name;
  stored[taskfile::member::kNextRun] = record.next_run.time_since_epoch().count();
  if (TaskRecord::HasSubAction(record.action)) stored[taskfile::member::kSubAction] = record.sub_action;
  return stored;
}

TaskRecord NewRecord(const HostActions& actions) {
  TaskRecord record;
  actions.ChooseAction(record, record.action);
  return record;
}

Read FromJson(const json& stored, const HostActions& actions) {
  Read read{NewRecord(actions), false};
  if (!stored.is_object()) return read;

  // Each member on its own: an unreadable one is reported and skipped, and
  // marks the record as damaged.
  bool damaged = false;
  auto apply = [&](const char* key, auto&& use) {
    const auto member = stored.find(key);
    if (member == stored.end()) return;
    try {
      use(*member);
    } catch (const std::exception& e) {
      damaged = true;
      Guarded("Reporting a task record", [&] { PrintLine({kRecordError, Outside(e.what())}); });
    }
  };
  TaskRecord& r = read.record;
  apply(taskfile::member::kCronLine, [&](const json& v) {
    // Never an expression, and a field holding tens of megabytes takes
    // seconds and gigabytes to draw.
    if (v.is_string() && v.get_ref<const std::string&>().size() > cronkit::kLongestExpression)
      throw std::length_error("cron_line is " + std::to_string(v.get_ref<const std::string&>().size()) +
                              " bytes long, more than the " + std::to_string(cronkit::kLongestExpression) +
                              " of the longest expression");
    r.expression = v.get<std::string>();
  });
  apply(taskfile::member::kAction, [&](const json& v) {
    // The same action lists nothing anew, as the form's list does.
    const int action = ActionIndex(v);
    if (action != r.action) actions.ChooseAction(r, action);
  });
  apply(taskfile::member::kSubAction, [&](const json& v) { actions.ChooseSubAction(r, v.get<std::string>()); });
  apply(taskfile::member::kNextRun, [&](const json& v) {
    r.next_run = NextRunValue(v);
    r.restored_next_run = r.next_run;
  });
  apply(taskfile::member::kName, [&](const json& v) { r.name = v.get<std::string>(); });
  bool run = false;
  apply(taskfile::member::kRun, [&](const json& v) { run = v.get<bool>(); });
  read.start = run && !damaged;
  return read;
}

}  // namespace taskrecordjson
