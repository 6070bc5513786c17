/*
 * Writes a packed colour as hex text and reads it back, leaving the byte order to the header's
 * Red, Green, Blue and Pack.
 */
#include "Colour.h"

namespace colour {

QString ToHex(RGBColor c) {
  return QStringLiteral("#%1%2%3")
      .arg(Red(c), 2, 16, QLatin1Char('0'))
      .arg(Green(c), 2, 16, QLatin1Char('0'))
      .arg(Blue(c), 2, 16, QLatin1Char('0'))
      .toUpper();
}

std::optional<RGBColor> FromHex(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int channels[3] = {0, 0, 0};
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char ch = text[i];
    int digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      digit = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Each pair of digits shares one channel: in "#1A0000", i = 1 and 2 both give index 0, so red
    // becomes 1 * 16 + 10 = 26.
    channels[(i - 1) / 2] = channels[(i - 1) / 2] * 16 + digit;  // [0, 255]
  }
  return Pack(channels[0], channels[1], channels[2]);
}

}  // namespace colour
