// What one task is, apart from any widget: what the user chose (name,
// expression as typed, action and sub-action) and what its runs left (the
// expression applied, next and last run). A plain value, owned by its
// ScheduledTask and touched on the user-interface thread only; the task file
// is written from it and read into it, the form shows it and reports edits
// into it, and runs read it.
#pragma once

#include <optional>
#include <string>

#include "cronkit/time.h"

struct TaskRecord {
  // The actions, by their place in the form's action list and the number the
  // task file stores; -1 is none.
  enum Action : int { kNoAction = -1, kLoadProfile = 0, kLightsOff = 1, kEffectsAction = 2 };
  static constexpr const char* kDefaultExpression = "* * * * * ?";

  std::string name = "Untitled";
  // As typed: it may be invalid, or differ from what runs (`applied`).
  std::string expression = kDefaultExpression;
  int action = kLoadProfile;
  // The profile or effects action chosen, by its title; it may be one the
  // host does not list now, which is kept so that it is never lost.
  std::string sub_action;
  // For an effects action the host listed when it was chosen: the object
  // name of the host's action that a run triggers. Empty otherwise.
  std::string effects_action;

  // The expression the task runs, from its start to its stop; empty while
  // stopped.
  std::string applied;
  cronkit::SysTime next_run{};           // the epoch for none
  cronkit::SysTime restored_next_run{};  // the next run the task file held
  cronkit::SysTime last_run{};           // the epoch before the first
  std::optional<std::string> last_run_failure;  // why that run did nothing

  // Whether the task file stores a sub-action for the action.
  static bool HasSubAction(int action) { return action == kLoadProfile || action == kEffectsAction; }
};
