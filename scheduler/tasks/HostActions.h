// Carrying out a task's action on the host: load a profile, switch every light
// off, trigger an effects plugin's action; and the sub-actions the host lists
// for an action (its profiles, the effects plugin's actions). Keeps the host it
// was given (the panel's, possibly null) and only uses it. User-interface
// thread only: every host call and every widget walk happens there.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "TaskRecord.h"

class ResourceManager;

// One item the host lists for an action: its title and, for an effects action,
// the object name of the host's QAction that a run triggers.
struct SubActionChoice {
  QString title;
  QString object_name;
};

class HostActions {
 public:
  // `host` may be null: nothing is then listed and a run does nothing.
  explicit HostActions(ResourceManager* host) : host_(host) {}

  // What the host lists for `action`, in its order.
  std::vector<SubActionChoice> Choices(int action) const;
  // Sets the record's action and takes the first sub-action listed for it,
  // as a change of the action does.
  void ChooseAction(TaskRecord& record, int action) const;
  // Sets the record's sub-action to the one of that title the host lists
  // for its action, with the host's effects action of that title. One the
  // host does not list now is kept under its title, with no effects action,
  // so that a stored choice is never lost; an empty title changes nothing.
  void ChooseSubAction(TaskRecord& record, const std::string& title) const;
  // The first of `listed` as the record's sub-action.
  static void ChooseFirst(TaskRecord& record, const std::vector<SubActionChoice>& listed);
  // ChooseSubAction from `listed`, what the host lists for the record's
  // action, read already.
  static void ChooseSubAction(TaskRecord& record, const std::string& title,
                              const std::vector<SubActionChoice>& listed);

  // Carries out the record's action once. What kept it from doing what it was
  // set to do, in words for the user, or nothing when it did. An exception
  // from the host is such a failure too, and every failure is printed with
  // the task's name. An effects run triggers the host's action the record
  // names, or, when the host has none of that name (the record was read
  // before the effect was published, or the effect was published anew), the
  // one it lists now under the record's title.
  std::optional<std::string> CarryOut(const TaskRecord& record) const;

  // While one lives, the effects plugin's actions are looked for once, at the
  // first list asked for, and every later list is that one: the host's main
  // windows hold the panel with every task restored so far, so a walk of
  // them for each effects task made a restore of n tasks cost n^2. For code
  // during which the host is not expected to change its actions, such as a
  // restore; an effect it publishes meanwhile is still found by a run, under
  // the record's title. Nests.
  class EffectsListHeld {
   public:
    EffectsListHeld();
    ~EffectsListHeld();
    EffectsListHeld(const EffectsListHeld&) = delete;
    EffectsListHeld& operator=(const EffectsListHeld&) = delete;

   private:
    friend class HostActions;
    const EffectsListHeld* previous_;
    mutable std::optional<std::vector<SubActionChoice>> listed_;  // found at the first ask
  };

 private:
  std::optional<std::string> Perform(const TaskRecord& record) const;

  ResourceManager* const host_;  // not owned
};
