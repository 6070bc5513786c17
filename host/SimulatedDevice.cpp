#include "SimulatedDevice.h"

#include <algorithm>

#include "Colour.h"
#include "HostLog.h"

SimulatedDevice::SimulatedDevice(QString name, int led_count, RGBColor initial, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      pending_(static_cast<std::size_t>(std::max(led_count, 0)), initial),
      shown_(pending_),
      push_line_(hostlog::Compose(QStringLiteral("%1: PushLEDs").arg(name_))) {}

void SimulatedDevice::FillAll(RGBColor colour) {
  // The same colour again and again (every run of a task) is one line made
  // once.
  if (!fill_line_colour_ || *fill_line_colour_ != colour) {
    fill_line_ = hostlog::Compose(QStringLiteral("%1: FillAll(%2)").arg(name_, colour::ToHex(colour)));
    fill_line_colour_ = colour;
  }
  hostlog::Write(fill_line_);
  std::fill(pending_.begin(), pending_.end(), colour);
  emit Filled();
}

void SimulatedDevice::PushLEDs() {
  hostlog::Write(push_line_);
  Present();
}

void SimulatedDevice::SetPending(std::vector<RGBColor> colours) {
  // The LED count is the device's; a shorter frame leaves the rest dark.
  colours.resize(shown_.size(), 0);
  pending_ = std::move(colours);
}

void SimulatedDevice::Present() {
  // Nothing new to show, nothing to redraw: a thousand tasks switching the
  // lights off in one second repaint the rows once, not a thousand times.
  if (shown_ == pending_) return;
  shown_ = pending_;
  emit ColoursShown();
}
