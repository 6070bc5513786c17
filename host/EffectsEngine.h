// The host's stand-in for the effects plugin: it publishes its effects as
// QActions named and titled the way that plugin does, so that other plugins
// can list and trigger them, and animates the simulated devices with a
// QTimer. The actions are children of the menu they are added to; the engine
// does not own the devices. User-interface thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

#include "DeviceController.h"

class QAction;
class QMenu;
class SimulatedDevice;

class EffectsEngine : public QObject {
  Q_OBJECT

 public:
  enum class Effect { None, ColourCycle, BreathingPulse, StaticRainbow };

  static constexpr const char* kObjectNamePrefix = "LumoraEffectsPlugin::Action::";
  static constexpr const char* kTitleProperty = "LumoraEffectsPlugin::ActionTitle";

  EffectsEngine(std::vector<SimulatedDevice*> devices, QObject* parent = nullptr);

  // Adds "Colour cycle", "Breathing pulse", "Static rainbow" and, apart from
  // them, a host action that stops the running effect.
  void AddActions(QMenu* menu);

  void Start(Effect effect);
  void Stop();
  Effect Running() const { return running_; }

 private:
  void Step();
  void Show(const std::vector<std::vector<RGBColor>>& frames);

  std::vector<SimulatedDevice*> devices_;
  QTimer timer_;  // paces the animated effects; a child of the engine
  Effect running_ = Effect::None;
  int frame_ = 0;  // frames since the effect started, wrapped
};
