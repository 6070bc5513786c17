#include "HostActions.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QVariant>
#include <exception>

#include "PluginLog.h"
#include "ResourceManager.h"

using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

const char kEffectsNamePattern[] = "^LumoraEffectsPlugin::Action::";
const char kEffectsTitleProperty[] = "LumoraEffectsPlugin::ActionTitle";

// The application's main windows, where the effects plugin publishes its
// actions. Qt finds top-level widgets by walking every widget there is.
std::vector<QMainWindow*> MainWindows() {
  std::vector<QMainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(widget)) windows.push_back(window);
  return windows;
}

// Every effects plugin action of every main window, in their order: a walk
// of every object in them.
std::vector<SubActionChoice> FindEffects() {
  std::vector<SubActionChoice> choices;
  const QRegularExpression pattern(QString::fromLatin1(kEffectsNamePattern));
  for (QMainWindow* window : MainWindows())
    for (QAction* found : window->findChildren<QAction*>(pattern))
      choices.push_back({found->property(kEffectsTitleProperty).toString(), found->objectName()});
  return choices;
}

// The host's actions of that object name, one per main window that has one;
// none for no name.
std::vector<QPointer<QAction>> ActionsNamed(const QString& object_name) {
  std::vector<QPointer<QAction>> found;
  if (object_name.isEmpty()) return found;
  for (QMainWindow* window : MainWindows())
    if (auto* action = window->findChild<QAction*>(object_name)) found.emplace_back(action);
  return found;
}

// The innermost EffectsListHeld; user-interface thread only.
const HostActions::EffectsListHeld* g_held_effects = nullptr;

}  // namespace

HostActions::EffectsListHeld::EffectsListHeld() : previous_(g_held_effects) { g_held_effects = this; }

HostActions::EffectsListHeld::~EffectsListHeld() { g_held_effects = previous_; }

std::vector<SubActionChoice> HostActions::Choices(int action) const {
  std::vector<SubActionChoice> choices;
  if (!host_) return choices;
  switch (action) {
    case TaskRecord::kLoadProfile: {
      const ::ProfileStore* store = host_->ProfileStore();
      if (!store) break;
      for (const std::string& profile : store->profileNames) choices.push_back({QString::fromStdString(profile), {}});
      break;
    }
    case TaskRecord::kEffectsAction:
      if (!g_held_effects) return FindEffects();
      if (!g_held_effects->listed_) g_held_effects->listed_ = FindEffects();
      return *g_held_effects->listed_;
    default:
      break;
  }
  return choices;
}

void HostActions::ChooseAction(TaskRecord& record, int action) const {
  record.action = action;
  ChooseFirst(record, Choices(action));
}

void HostActions::ChooseFirst(TaskRecord& record, const std::vector<SubActionChoice>& listed) {
  record.sub_action = listed.empty() ? std::string() : listed.front().title.toStdString();
  record.effects_action = listed.empty() ? std::string() : listed.front().object_name.toStdString();
}

void HostActions::ChooseSubAction(TaskRecord& record, const std::string& title) const {
  ChooseSubAction(record, title, Choices(record.action));
}

void HostActions::ChooseSubAction(TaskRecord& record, const std::string& title,
                                  const std::vector<SubActionChoice>& listed) {
  const QString wanted = QString::fromStdString(title);
  for (const SubActionChoice& choice : listed) {
    if (choice.title != wanted) continue;
    record.sub_action = title;
    record.effects_action = choice.object_name.toStdString();
    return;
  }
  if (title.empty()) return;
  // Written back unchanged by the record, and asked for by a run; an effects
  // run triggers nothing.
  record.sub_action = title;
  record.effects_action.clear();
}

std::optional<std::string> HostActions::CarryOut(const TaskRecord& record) const {
  std::optional<std::string> failure;
  try {
    failure = Perform(record);
  } catch (const std::exception& e) {
    failure = std::string("the action failed: ") + e.what();
  } catch (...) {
    failure = "the action failed";
  }
  // The reason quotes names from outside (a profile, an effect).
  if (failure) PrintLine({"Scheduled task run failed [", Outside(record.name), "]: ", Outside(*failure)});
  return failure;
}

std::optional<std::string> HostActions::Perform(const TaskRecord& record) const {
  if (!host_) return std::nullopt;  // without a host there is nothing to act on

  switch (record.action) {
    case TaskRecord::kLoadProfile: {
      const std::string& profile = record.sub_action;
      PrintLine({"Scheduled task run: load profile [", Outside(profile), "]"});
      bool activated = false;
      if (::ProfileStore* store = host_->ProfileStore()) activated = store->ActivateProfile(profile);
      const std::vector<DeviceController*> controllers = host_->ListControllers();
      for (DeviceController* controller : controllers)
        if (controller) controller->PushLEDs();
      if (activated) return std::nullopt;
      if (profile.empty()) return std::string("no profile is chosen: nothing changed");
      return "profile \u201C" + profile + "\u201D is not available: nothing changed";
    }
    case TaskRecord::kLightsOff: {
      const std::vector<DeviceController*> controllers = host_->ListControllers();
      bool any = false;
      for (DeviceController* controller : controllers) {
        if (!controller) continue;
        controller->FillAll(0);
        controller->PushLEDs();
        any = true;
      }
      if (!any) return std::string("the host has no device to switch off: nothing changed");
      return std::nullopt;
    }
    case TaskRecord::kEffectsAction: {
      const std::string& title = record.sub_action;
      if (title.empty() && record.effects_action.empty())
        return std::string("no effects action is chosen: nothing changed");
      // Collected first: a triggered action may close another window.
      std::vector<QPointer<QAction>> targets = ActionsNamed(QString::fromStdString(record.effects_action));
      // The action the record names has gone, or the host did not list it
      // when the record was read and no form has looked for it since: the
      // one the host lists now under the record's title.
      if (targets.empty() && !title.empty()) {
        const QString wanted = QString::fromStdString(title);
        for (const SubActionChoice& choice : Choices(TaskRecord::kEffectsAction))
          if (choice.title == wanted) {
            targets = ActionsNamed(choice.object_name);
            break;
          }
      }
      if (targets.empty()) return "effects action \u201C" + title + "\u201D is not available: nothing changed";
      for (const QPointer<QAction>& action : targets)
        if (action) action->activate(QAction::Trigger);
      return std::nullopt;
    }
    default:
      return std::string("no action is chosen: nothing changed");
  }
}
