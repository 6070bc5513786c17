// What one task is, apart from any widget: what the user chose (name,
// expression as typed, action and sub-action) and what its runs left (whether
// it runs and what, next and last run, the countdown). A plain value; the
// task list's model owns one per task and it is touched on the user-interface
// thread only. The task file is written from it and read into it
// (TaskRecordJson.h), the form shows it and reports edits into it, the runner
// reads it and writes what its runs leave.
#pragma once

#include <optional>
#include <string>

#include "cronkit/time.h"

struct TaskRecord {
  // The actions, by their place in the form's action list and the number the
  // task file stores; -1 is none.
  enum Action : int { kNoAction = -1, kLoadProfile = 0, kLightsOff = 1, kEffectsAction = 2 };
  static constexpr const char* kDefaultExpression = "* * * * * ?";

  // The members a change sets, as the views hear of it: a set member may hold
  // the value it held (a stop of a stopped task sets `running` again).
  enum Field : unsigned {
    kNoField = 0,
    kName = 1u << 0,
    kExpression = 1u << 1,
    kAction = 1u << 2,
    kSubAction = 1u << 3,
    kRunning = 1u << 4,
    kApplied = 1u << 5,
    kNextRun = 1u << 6,
    kLastRun = 1u << 7,
    kCountdown = 1u << 8,
  };
  using Fields = unsigned;
  // What the task file holds of a task: a change of any of them is saved.
  static constexpr Fields kStored = kName | kExpression | kAction | kSubAction | kRunning | kApplied | kNextRun;
  // What the user changes in the form.
  static constexpr Fields kEdits = kExpression | kAction | kSubAction;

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

  // From its start to its stop.
  bool running = false;
  // The expression the task runs, from its start to its stop; empty while
  // stopped.
  std::string applied;
  cronkit::SysTime next_run{};           // the epoch for none
  cronkit::SysTime restored_next_run{};  // the next run the task file held
  cronkit::SysTime last_run{};           // the epoch before the first
  std::optional<std::string> last_run_failure;  // why that run did nothing
  // The time left until the next run as the countdown writes it; none before
  // the first (the form shows "-"), empty once a stop cleared it.
  std::optional<std::string> countdown;

  // Whether the task file stores a sub-action for the action.
  static bool HasSubAction(int action) { return action == kLoadProfile || action == kEffectsAction; }
  // The expression the task file holds: what runs, for a running task (a
  // text typed and not applied, or rejected, must not change what runs after
  // a restart); the text as typed, for a stopped one.
  const std::string& StoredExpression() const { return running ? applied : expression; }
};
