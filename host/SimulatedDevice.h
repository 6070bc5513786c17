// A lighting device that exists only in the host: it keeps the colours set by
// FillAll (pending) apart from those last sent by PushLEDs (shown), the way a
// real controller keeps a buffer until it writes to the hardware. The resource
// manager owns the devices; everything runs on the user-interface thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "DeviceController.h"

class SimulatedDevice : public QObject, public DeviceController {
  Q_OBJECT

 public:
  SimulatedDevice(QString name, int led_count, RGBColor initial, QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  int LedCount() const { return static_cast<int>(shown_.size()); }
  const std::vector<RGBColor>& Pending() const { return pending_; }
  const std::vector<RGBColor>& Shown() const { return shown_; }

  // The plugin interface: each call is written to the log.
  void FillAll(RGBColor colour) override;
  void PushLEDs() override;

  // The host's own drawing (effects animations): not logged, since a frame
  // every few milliseconds would bury the plugin's calls.
  void SetPending(std::vector<RGBColor> colours);
  void Present();

 signals:
  // New colours are shown; a push of the colours already shown is silent.
  void ColoursShown();
  // Someone outside the host's effects set the colours through FillAll.
  void Filled();

 private:
  QString name_;
  std::vector<RGBColor> pending_;
  std::vector<RGBColor> shown_;
  // The log lines of the calls, made once: a device's name never changes.
  QByteArray push_line_;
  QByteArray fill_line_;                    // for fill_line_colour_
  std::optional<RGBColor> fill_line_colour_;
};
