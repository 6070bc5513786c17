// A task's record as the task file holds it: one JSON object with the members
// "action", "cron_line", "name", "next_run", "run" and, for an action with a
// sub-action, "sub_action". Written from the record alone; read into the
// record of a new task, with the host's lists deciding which sub-action a
// stored title stands for. User-interface thread (the host is asked).
#pragma once

#include <nlohmann/json.hpp>

#include "TaskRecord.h"

class HostActions;

namespace taskrecordjson {

nlohmann::json ToJson(const TaskRecord& record);

// A new task's record: every default, and the first sub-action the host
// lists for the first action, as a new form shows it.
TaskRecord NewRecord(const HostActions& actions);

struct Read {
  TaskRecord record;
  // The record said the task ran, and nothing in it was unreadable: a record
  // with a member it could not read has defaults in place of what it lost,
  // and such a task must not start on its own.
  bool start = false;
};

// A new task's record with what `stored` holds, member by member in the
// order "cron_line", "action", "sub_action", "next_run", "name", "run". Never
// throws: a member that cannot be read is reported and skipped; anything but
// an object gives a new task's record.
Read FromJson(const nlohmann::json& stored, const HostActions& actions);

}  // namespace taskrecordjson
