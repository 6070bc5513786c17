// A stand-in host for the tests: recording device controllers, a profile store
// and a resource manager over a temporary configuration folder. Every call on
// a controller or the store is appended to one shared journal, so tests can
// check the order of host calls across devices. User-interface thread only.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "ResourceManager.h"

class QAction;

namespace fake {

using Journal = std::vector<std::string>;

class RecordingController : public DeviceController {
 public:
  RecordingController(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {}
  // Journal lines: "<name>:FillAll(<colour>)" and "<name>:PushLEDs".
  void FillAll(RGBColor colour) override;
  void PushLEDs() override;

 private:
  std::string name_;
  Journal* journal_;
};

class RecordingProfileStore : public ProfileStore {
 public:
  explicit RecordingProfileStore(Journal* journal) : journal_(journal) {}
  // Journal line: "ActivateProfile(<name>)".
  bool ActivateProfile(std::string name) override;

 private:
  Journal* journal_;
};

class FakeResourceManager : public ResourceManager {
 public:
  // config_dir is returned as it is by ConfigDirectory().
  explicit FakeResourceManager(std::string config_dir = {});

  std::vector<DeviceController*>& ListControllers() override { return controller_ptrs_; }
  ::ProfileStore* ProfileStore() override { return &store_; }
  std::string ConfigDirectory() override { return config_dir_; }

  void AddController(const std::string& name);
  void SetProfiles(std::vector<std::string> names) { store_.profileNames = std::move(names); }
  void SetConfigDirectory(std::string dir) { config_dir_ = std::move(dir); }

  Journal journal;

 private:
  std::string config_dir_;
  RecordingProfileStore store_{&journal};
  std::vector<std::unique_ptr<RecordingController>> controllers_;
  std::vector<DeviceController*> controller_ptrs_;
};

// A main window publishing actions the way the effects plugin does. Each
// trigger appends "<window>:<object name>" to the journal.
class EffectsWindow : public QMainWindow {
 public:
  EffectsWindow(std::string window_name, Journal* journal);
  // Adds an action named "LumoraEffectsPlugin::Action::<suffix>"; a null title
  // leaves the title property unset. `nested` puts it one widget deeper.
  QAction* AddEffect(const std::string& suffix, const char* title, bool nested = false);

 private:
  std::string window_name_;
  Journal* journal_;
};

}  // namespace fake
