// One lighting device of the host, as the plugin sees it. Owned by the host;
// the plugin only calls it on the user-interface thread.
#pragma once

#include <cstdint>

// 0x00BBGGRR-style packed colour; 0 is every channel off.
using RGBColor = std::uint32_t;

class DeviceController {
 public:
  virtual ~DeviceController() = default;
  // Sets every LED to one colour; nothing reaches the device before PushLEDs.
  virtual void FillAll(RGBColor colour) = 0;
  virtual void PushLEDs() = 0;
};
