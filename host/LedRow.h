// Draws one simulated device as a row of round LEDs in the colours it last
// showed. The widget does not own the device; it stops drawing if the device
// goes first.
#pragma once

#include <QPointer>
#include <QWidget>

class SimulatedDevice;

class LedRow : public QWidget {
  Q_OBJECT

 public:
  explicit LedRow(SimulatedDevice* device, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<SimulatedDevice> device_;
};
