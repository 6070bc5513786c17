/*
 * Computes a colour for each LED of the simulated devices and sends the result out in frames.
 * Start records the effect, resets the frame counter and draws once through Step; for the two
 * animated effects the timer then keeps calling Step. Step works from running_ and frame_ and
 * passes the finished frames to Show. Stop halts the timer and sends nothing, so it does not
 * darken the LEDs.
 */
#include "EffectsEngine.h"

#include <QAction>
#include <QMenu>
#include <cmath>

#include "Colour.h"
#include "HostLog.h"
#include "SimulatedDevice.h"

namespace {

// Also sets the speed of the colour cycle, which advances per frame: 150 frames of 40 ms make one
// turn in 6 s.
constexpr int kFrameMs = 40;
constexpr double kPi = 3.14159265358979323846;

struct EffectEntry {
  EffectsEngine::Effect effect;
  const char* suffix;
  const char* title;
};

constexpr EffectEntry kEffects[] = {
    {EffectsEngine::Effect::ColourCycle, "ColourCycle", "Colour cycle"},
    {EffectsEngine::Effect::BreathingPulse, "BreathingPulse", "Breathing pulse"},
    {EffectsEngine::Effect::StaticRainbow, "StaticRainbow", "Static rainbow"},
};

// fromHsvF takes a hue from 0 to 1, so fmod folds whole turns away first: 450 degrees becomes 90,
// then 0.25. Degrees must not be negative, as fmod keeps the sign.
RGBColor Hue(double degrees, double value = 1.0) {
  return colour::FromQColor(QColor::fromHsvF(std::fmod(degrees, 360.0) / 360.0, 1.0, value));
}

}  // namespace

// The device pointers are used without a null check and must stay valid for as long as effects can
// run.
EffectsEngine::EffectsEngine(std::vector<SimulatedDevice*> devices, QObject* parent)
    : QObject(parent), devices_(std::move(devices)), timer_(this) {
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, &EffectsEngine::Step);
  // Colours set from outside (a profile, "Lights Off") win over the effect, or
  // the next frame would undo them at once.
  for (SimulatedDevice* device : devices_) connect(device, &SimulatedDevice::Filled, this, &EffectsEngine::Stop);
}

void EffectsEngine::AddActions(QMenu* menu) {
  for (const EffectEntry& entry : kEffects) {
    auto* action = new QAction(QString::fromUtf8(entry.title), menu);
    action->setObjectName(QString::fromLatin1(kObjectNamePrefix) + QString::fromLatin1(entry.suffix));
    action->setProperty(kTitleProperty, QString::fromUtf8(entry.title));
    const Effect effect = entry.effect;
    const QString title = QString::fromUtf8(entry.title);
    // The lambda outlives the loop, so it holds its own copies of effect and title. Passing this
    // as the context ends the connection when the engine goes, even if the menu still has the
    // action.
    connect(action, &QAction::triggered, this, [this, effect, title] {
      hostlog::Line(QStringLiteral("Effect triggered: %1").arg(title));
      Start(effect);
    });
    menu->addAction(action);
  }
  menu->addSeparator();
  auto* stop = new QAction(tr("Stop effect"), menu);
  stop->setObjectName(QStringLiteral("hostStopEffect"));
  connect(stop, &QAction::triggered, this, &EffectsEngine::Stop);
  menu->addAction(stop);
}

void EffectsEngine::Start(Effect effect) {
  running_ = effect;
  frame_ = 0;
  // Shows the first frame without waiting for the timer; for the static rainbow it is the only
  // one.
  Step();
  if (effect == Effect::ColourCycle || effect == Effect::BreathingPulse) {
    timer_.start();
  } else {
    // An animated effect may have been running before; its timer would go on redrawing the still
    // picture.
    timer_.stop();
  }
}

void EffectsEngine::Stop() {
  timer_.stop();
  running_ = Effect::None;
}

void EffectsEngine::Step() {
  std::vector<std::vector<RGBColor>> frames;
  frames.reserve(devices_.size());
  for (SimulatedDevice* device : devices_) {
    const int count = device->LedCount();
    std::vector<RGBColor> leds(static_cast<std::size_t>(count), 0);
    // A device without LEDs skips this loop, so the divisions by count never see zero.
    for (int i = 0; i < count; ++i) {
      RGBColor c = 0;
      switch (running_) {
        case Effect::ColourCycle:
          // A full turn of the colour wheel in about six seconds, drifting along the row.
          c = Hue(frame_ * 2.4 + 90.0 * i / count);
          break;
        case Effect::BreathingPulse: {
          // At frame 0 the cosine is 1 and the brightness 0.12; at frame 50 the phase is pi, the
          // cosine -1 and the brightness 1.0.
          const double phase = frame_ * kFrameMs / 4000.0 * 2 * kPi;  // one breath in 4 s
          c = Hue(200, 0.12 + 0.88 * (0.5 - 0.5 * std::cos(phase)));
          break;
        }
        case Effect::StaticRainbow:
          c = Hue(360.0 * i / count);
          break;
        case Effect::None:
          // Leaves the whole method, so nothing is shown and frame_ stays as it is.
          return;
      }
      leds[static_cast<std::size_t>(i)] = c;
    }
    frames.push_back(std::move(leds));
  }
  frame_ = (frame_ + 1) % 300000;  // [0, 299999]: whole breaths (100 frames) and turns (150)
  Show(frames);
}

void EffectsEngine::Show(const std::vector<std::vector<RGBColor>>& frames) {
  for (std::size_t d = 0; d < devices_.size() && d < frames.size(); ++d) {
    devices_[d]->SetPending(frames[d]);
    devices_[d]->Present();
  }
}
