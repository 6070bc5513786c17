/*
 * Paints a device's shown colours as a row of circles that shrink when the widget gets narrow.
 * ColoursShown schedules a repaint, and paintEvent reads Shown() afresh, so no colours are stored
 * here. The device pointer becomes null when the device is destroyed, which is why it is tested
 * before use.
 */
#include "LedRow.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "Colour.h"
#include "SimulatedDevice.h"

namespace {
constexpr int kPreferredPitch = 22;  // pixels per LED when there is room
constexpr int kMinimumPitch = 8;
}  // namespace

LedRow::LedRow(SimulatedDevice* device, QWidget* parent) : QWidget(parent), device_(device) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (device_) {
    connect(device_, &SimulatedDevice::ColoursShown, this, qOverload<>(&QWidget::update));
    setAccessibleName(device_->Name());
  }
}

QSize LedRow::sizeHint() const {
  // Counting at least one LED keeps the width above zero without a device; 30 LEDs ask for 660
  // pixels.
  const int count = device_ ? std::max(device_->LedCount(), 1) : 1;
  return {count * kPreferredPitch, kPreferredPitch};
}

QSize LedRow::minimumSizeHint() const {
  const int count = device_ ? std::max(device_->LedCount(), 1) : 1;
  return {count * kMinimumPitch, kPreferredPitch};
}

void LedRow::paintEvent(QPaintEvent*) {
  // The zero test also protects the division by count below.
  if (!device_ || device_->LedCount() == 0) return;
  const auto& colours = device_->Shown();
  const int count = static_cast<int>(colours.size());
  // With 30 LEDs in 300 pixels the pitch is 10 and the diameter 6; from 660 pixels up they stay at
  // 22 and 18.
  const qreal pitch = std::min<qreal>(kPreferredPitch, qreal(width()) / count);
  const qreal diameter = std::max<qreal>(pitch - 4, 3);

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor rim = palette().color(QPalette::Mid);
  for (int i = 0; i < count; ++i) {
    const QPointF centre(pitch * i + pitch / 2, height() / 2.0);
    const QRectF box(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    const QColor lit = colour::ToQColor(colours[static_cast<std::size_t>(i)]);
    if (colours[static_cast<std::size_t>(i)] == 0) {
      // An LED that is off still shows as a dark lens, so "off" reads as off.
      painter.setPen(QPen(rim, 1));
      painter.setBrush(QColor(24, 24, 24));
    } else {
      QRadialGradient glow(centre, diameter / 2, centre - QPointF(diameter / 6, diameter / 6));
      glow.setColorAt(0, lit.lighter(150));
      glow.setColorAt(1, lit);
      painter.setPen(QPen(lit.darker(160), 1));
      painter.setBrush(glow);
    }
    painter.drawEllipse(box);
  }
}
