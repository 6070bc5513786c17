/*
 * Builds the three simulated devices and offers the same objects as raw pointers to the store and
 * the window, and as DeviceController pointers to the plugins.
 */
#include "HostResourceManager.h"

#include <QDir>

#include "Colour.h"

namespace {

std::vector<std::unique_ptr<SimulatedDevice>> DefaultDevices() {
  std::vector<std::unique_ptr<SimulatedDevice>> devices;
  devices.push_back(std::make_unique<SimulatedDevice>(QStringLiteral("Desk strip"), 30, colour::Pack(0xFF, 0xB3, 0x47)));
  devices.push_back(std::make_unique<SimulatedDevice>(QStringLiteral("Keyboard"), 24, colour::Pack(0x4F, 0xC3, 0xF7)));
  devices.push_back(std::make_unique<SimulatedDevice>(QStringLiteral("Fan"), 8, colour::Pack(0xBA, 0x68, 0xC8)));
  return devices;
}

std::vector<SimulatedDevice*> Raw(const std::vector<std::unique_ptr<SimulatedDevice>>& devices) {
  std::vector<SimulatedDevice*> raw;
  for (const auto& d : devices) raw.push_back(d.get());
  return raw;
}

}  // namespace

// Members are initialised in the order the class declares them, so devices_ must stay ahead of
// store_, whose argument reads it. Destruction runs the other way, so the store goes before the
// devices it points to.
HostResourceManager::HostResourceManager(const QString& config_dir)
    : config_dir_(QDir::cleanPath(config_dir).toStdString()),
      devices_(DefaultDevices()),
      store_(QDir(config_dir).filePath(QStringLiteral("profiles")), Raw(devices_)) {
  for (const auto& d : devices_) controllers_.push_back(d.get());
}

std::vector<SimulatedDevice*> HostResourceManager::Devices() const { return Raw(devices_); }
