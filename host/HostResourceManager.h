// What the host hands its plugins in Load(): the simulated devices, the
// profile store and the configuration folder. It owns the devices and the
// store and must outlive every plugin and plugin widget. User-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "HostProfileStore.h"
#include "ResourceManager.h"
#include "SimulatedDevice.h"

class HostResourceManager : public ResourceManager {
 public:
  // Builds the default devices ("Desk strip" 30 LEDs, "Keyboard" 24 keys,
  // "Fan" 8 LEDs), lit, and a profile store over <config_dir>/profiles.
  explicit HostResourceManager(const QString& config_dir);

  std::vector<DeviceController*>& ListControllers() override { return controllers_; }
  ::ProfileStore* ProfileStore() override { return &store_; }
  std::string ConfigDirectory() override { return config_dir_; }

  HostProfileStore& Profiles() { return store_; }
  std::vector<SimulatedDevice*> Devices() const;

 private:
  std::string config_dir_;
  std::vector<std::unique_ptr<SimulatedDevice>> devices_;
  std::vector<DeviceController*> controllers_;  // the same devices, as the plugins see them
  HostProfileStore store_;
};
