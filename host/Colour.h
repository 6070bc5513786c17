// Conversions between the plugin interface's packed colour (0x00BBGGRR, red in
// the low byte) and the "#RRGGBB" text the host writes in its log and its
// profile files.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string_view>

#include "DeviceController.h"

namespace colour {

constexpr RGBColor Pack(int red, int green, int blue) {
  return static_cast<RGBColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int Red(RGBColor c) { return static_cast<int>(c & 0xFF); }
constexpr int Green(RGBColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(RGBColor c) { return static_cast<int>((c >> 16) & 0xFF); }

inline QColor ToQColor(RGBColor c) { return QColor(Red(c), Green(c), Blue(c)); }
inline RGBColor FromQColor(const QColor& c) { return Pack(c.red(), c.green(), c.blue()); }

// "#RRGGBB" in upper case; the byte above blue is not shown.
QString ToHex(RGBColor c);

// Reads exactly "#RRGGBB" (either case); anything else gives no value.
std::optional<RGBColor> FromHex(std::string_view text);

}  // namespace colour
