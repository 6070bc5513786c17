#include "HostLog.h"

#include <cstdio>

#include "LogText.h"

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

QString Printable(const QString& text) { return lumora::LogPrintable(text); }

void SetSink(std::function<void(const QString& line)> sink) { Sink() = std::move(sink); }

}  // namespace hostlog
