// The members of a task's record in the task file: the one table of their
// names, for the file's reading here and for the record's readers and
// writers above.
#pragma once

namespace taskfile::member {

inline constexpr char kAction[] = "action";
inline constexpr char kCronLine[] = "cron_line";
inline constexpr char kName[] = "name";
inline constexpr char kNextRun[] = "next_run";
inline constexpr char kRun[] = "run";
inline constexpr char kSubAction[] = "sub_action";

inline constexpr const char* kAll[] = {kAction, kCronLine, kName, kNextRun, kRun, kSubAction};

}  // namespace taskfile::member
