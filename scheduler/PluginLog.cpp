#include "PluginLog.h"

#include <QString>
#include <cstdio>

namespace pluginlog {

std::string Printable(std::string_view text) {
  // Read as UTF-8 through Qt, so that C1 controls and the separators are
  // recognised as the characters they encode and broken bytes never pass.
  const QString in = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  QString out;
  out.reserve(in.size());
  for (const QChar c : in) {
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
  return out.toStdString();
}

std::string Compose(std::initializer_list<Piece> pieces) {
  std::string line;
  for (const Piece& piece : pieces) {
    if (piece.outside())
      line += Printable(piece.text());
    else
      line += piece.text();
  }
  return line;
}

void PrintLine(std::initializer_list<Piece> pieces) {
  // One write for the line and its break, so lines from the task threads and
  // the user-interface thread never interleave mid-line.
  std::string out = Compose(pieces);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace pluginlog
