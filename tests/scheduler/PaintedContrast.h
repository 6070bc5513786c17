// The contrast of a text as painted, measured on the pixels of a grab: for
// the tests that check that a text reads on whatever a style and a theme
// paint behind it.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <map>

#include "ReadableColours.h"

namespace painted {

struct Measured {
  QColor background;
  QColor text;
  double ratio = 1.0;
};

// What is painted in `area` of `image`: its most frequent colour as the
// background, and of the others the one that stands out most from it as the
// text (glyph stems are drawn in the text's full colour).
inline Measured Measure(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  Measured m;
  int most = 0;
  for (const auto& [rgb, count] : counts)
    if (count > most) {
      most = count;
      m.background = QColor(rgb);
    }
  m.text = m.background;
  for (const auto& [rgb, count] : counts) {
    const double ratio = readable::ContrastRatio(QColor(rgb), m.background);
    if (ratio > m.ratio) {
      m.ratio = ratio;
      m.text = QColor(rgb);
    }
  }
  return m;
}

}  // namespace painted
