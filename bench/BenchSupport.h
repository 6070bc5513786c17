// What the task and view benchmarks share: the process's CPU time and resident
// memory, and a host of one device that hands every "Lights Off" fill to a function of the
// benchmark's own. Benchmarks run on the user-interface thread only.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ResourceManager.h"

namespace bench {

// User and system CPU time of the whole process so far, in seconds.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's resident memory now, in KiB.
inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size_pages = 0, resident_pages = 0;
  statm >> size_pages >> resident_pages;
  return resident_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

class OneDeviceHost : public ResourceManager, public DeviceController, public ProfileStore {
 public:
  OneDeviceHost(std::function<void()> on_fill, std::string config = {})
      : on_fill_(std::move(on_fill)), config_(std::move(config)) {}
  std::vector<DeviceController*>& ListControllers() override { return controllers_; }
  ::ProfileStore* ProfileStore() override { return this; }
  std::string ConfigDirectory() override { return config_; }
  void FillAll(RGBColor) override { on_fill_(); }
  void PushLEDs() override {}
  bool ActivateProfile(std::string) override { return true; }

 private:
  std::function<void()> on_fill_;
  std::string config_;
  std::vector<DeviceController*> controllers_{this};
};

}  // namespace bench
