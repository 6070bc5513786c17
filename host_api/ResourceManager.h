// The host's door to its devices, profiles and configuration folder. The host
// owns it and hands a pointer to the plugin in Load(); it outlives the plugin.
#pragma once

#include <string>
#include <vector>

#include "DeviceController.h"
#include "ProfileStore.h"

class ResourceManager {
 public:
  virtual ~ResourceManager() = default;
  virtual std::vector<DeviceController*>& ListControllers() = 0;
  virtual ::ProfileStore* ProfileStore() = 0;
  virtual std::string ConfigDirectory() = 0;
};
