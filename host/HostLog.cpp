#include "HostLog.h"

#include <cstdio>

namespace hostlog {
namespace {

std::function<void(const QString&)>& Sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

}  // namespace

void Line(const QString& text) {
  const QString line = QStringLiteral("[Lumora] ") + Printable(text);
  if (Sink()) {
    Sink()(line);
    return;
  }
  // One fputs per line keeps the line whole next to the plugin's own output,
  // which shares this stdio stream.
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fputs(bytes.constData(), stdout);
  std::fflush(stdout);
}

QString Printable(const QString& text) {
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

void SetSink(std::function<void(const QString& line)> sink) { Sink() = std::move(sink); }

}  // namespace hostlog
