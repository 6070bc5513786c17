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

std::vector<QMainWindow*> AllMainWindows() {
  std::vector<QMainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(widget)) windows.push_back(window);
  return windows;
}

// The list a MainWindowsHeld keeps; user-interface thread only.
const std::vector<QMainWindow*>* g_held_main_windows = nullptr;

// The application's main windows, where the effects plugin publishes its
// actions. Qt finds top-level widgets by walking every widget there is.
std::vector<QMainWindow*> MainWindows() {
  if (g_held_main_windows) return *g_held_main_windows;
  return AllMainWindows();
}

}  // namespace

HostActions::MainWindowsHeld::MainWindowsHeld() : previous_(g_held_main_windows), windows_(AllMainWindows()) {
  g_held_main_windows = &windows_;
}

HostActions::MainWindowsHeld::~MainWindowsHeld() { g_held_main_windows = previous_; }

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
    case TaskRecord::kEffectsAction: {
      const QRegularExpression pattern(QString::fromLatin1(kEffectsNamePattern));
      for (QMainWindow* window : MainWindows())
        for (QAction* found : window->findChildren<QAction*>(pattern))
          choices.push_back({found->property(kEffectsTitleProperty).toString(), found->objectName()});
      break;
    }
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
      const std::string not_available = "effects action \u201C" + title + "\u201D is not available: nothing changed";
      const QString object_name = QString::fromStdString(record.effects_action);
      if (object_name.isEmpty())
        return title.empty() ? std::string("no effects action is chosen: nothing changed") : not_available;
      // Collected first: a triggered action may close another window.
      std::vector<QPointer<QAction>> targets;
      for (QMainWindow* window : MainWindows())
        if (auto* action = window->findChild<QAction*>(object_name)) targets.emplace_back(action);
      if (targets.empty()) return not_available;
      for (const QPointer<QAction>& action : targets)
        if (action) action->activate(QAction::Trigger);
      return std::nullopt;
    }
    default:
      return std::string("no action is chosen: nothing changed");
  }
}
