// How outside text (a file, profile or task name, an error message) is written
// into a log line: the host and its plugins share one log, so both escape it
// alike and a name can never end a line, forge another or reach the terminal
// as a control character. Pure function; any thread.
#pragma once

#include <QString>

namespace lumora {

// `\\`, `\n`, `\r` and `\t` as such, other C0 and C1 controls as `\xNN`, the
// line and paragraph separators as `\uNNNN`; everything else as it is.
inline QString LogPrintable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const uint u = c.unicode();
    if (u == '\\') {
      out += QLatin1String("\\\\");
    } else if (u == '\n') {
      out += QLatin1String("\\n");
    } else if (u == '\r') {
      out += QLatin1String("\\r");
    } else if (u == '\t') {
      out += QLatin1String("\\t");
    } else if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) {
      out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    } else if (u == 0x2028 || u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace lumora
