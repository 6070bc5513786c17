// The task file's text for a list of records, written straight from the
// records: byte for byte what the file's JSON library writes for the list of
// their stored forms (TaskRecordJson.h), four spaces an indent, keys in order,
// without building the document first. Every run of an every-second task moves
// its next run, so the whole list is written anew each second; building and
// freeing the document took most of that. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TaskRecord.h"

namespace tasklisttext {

// The list's text; none when a text member is not valid UTF-8, which only the
// library's own writer reports as it should.
std::optional<std::string> Of(const std::vector<const TaskRecord*>& records);

}  // namespace tasklisttext
