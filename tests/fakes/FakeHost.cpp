/*
 * Calls made on the fake host become lines of text in a journal that the controllers, the profile
 * store and the effects windows reach through a pointer. The journal must therefore outlive them.
 * Effects are recorded when their action is triggered, through a Qt connection made as the action
 * is created.
 */
#include "FakeHost.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace fake {

void RecordingController::FillAll(RGBColor colour) {
  journal_->push_back(name_ + ":FillAll(" + std::to_string(colour) + ")");
}

void RecordingController::PushLEDs() { journal_->push_back(name_ + ":PushLEDs"); }

bool RecordingProfileStore::ActivateProfile(std::string name) {
  // Recorded before the lookup, so an unknown name leaves its line too.
  journal_->push_back("ActivateProfile(" + name + ")");
  for (const auto& known : profileNames)
    if (known == name) return true;
  return false;
}

FakeResourceManager::FakeResourceManager(std::string config_dir) : config_dir_(std::move(config_dir)) {}

void FakeResourceManager::AddController(const std::string& name) {
  controllers_.push_back(std::make_unique<RecordingController>(name, &journal));
  // The raw pointer stays valid when the owning vector grows, because only the unique_ptr moves.
  controller_ptrs_.push_back(controllers_.back().get());
}

EffectsWindow::EffectsWindow(std::string window_name, Journal* journal)
    : window_name_(std::move(window_name)), journal_(journal) {}

QAction* EffectsWindow::AddEffect(const std::string& suffix, const char* title, bool nested) {
  QObject* owner = this;
  if (nested) owner = new QMenu(this);
  auto* action = new QAction(owner);
  const QString object_name = QString::fromStdString("LumoraEffectsPlugin::Action::" + suffix);
  action->setObjectName(object_name);
  if (title) action->setProperty("LumoraEffectsPlugin::ActionTitle", QString::fromUtf8(title));
  QObject::connect(action, &QAction::triggered, [this, object_name] {
    journal_->push_back(window_name_ + ":" + object_name.toStdString());
  });
  return action;
}

}  // namespace fake
