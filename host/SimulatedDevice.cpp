/*
 * Keeps two colour buffers of equal length: FillAll and SetPending change the pending one, and
 * Present copies it to the shown one and announces it.
 */
#include "SimulatedDevice.h"

#include <algorithm>

#include "Colour.h"
#include "HostLog.h"

SimulatedDevice::SimulatedDevice(QString name, int led_count, RGBColor initial, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      pending_(static_cast<std::size_t>(std::max(led_count, 0)), initial),
      shown_(pending_) {}

void SimulatedDevice::FillAll(RGBColor colour) {
  hostlog::Line(QStringLiteral("%1: FillAll(%2)").arg(name_, colour::ToHex(colour)));
  std::fill(pending_.begin(), pending_.end(), colour);
  emit Filled();
}

void SimulatedDevice::PushLEDs() {
  hostlog::Line(QStringLiteral("%1: PushLEDs").arg(name_));
  Present();
}

void SimulatedDevice::SetPending(std::vector<RGBColor> colours) {
  // The LED count is the device's; a shorter frame leaves the rest dark.
  colours.resize(shown_.size(), 0);
  pending_ = std::move(colours);
}

void SimulatedDevice::Present() {
  // A copy, not a swap: pending_ keeps its colours, so a second push without a new fill shows the
  // same picture.
  shown_ = pending_;
  emit ColoursShown();
}
