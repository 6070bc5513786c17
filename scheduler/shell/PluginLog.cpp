#include "PluginLog.h"

#include <QString>
#include <cstdio>

#include "LogText.h"

namespace pluginlog {

std::string Printable(std::string_view text) {
  // Read as UTF-8 through Qt, so that C1 controls and the separators are
  // recognised as the characters they encode and broken bytes never pass.
  return lumora::LogPrintable(QString::fromUtf8(text.data(), static_cast<int>(text.size()))).toStdString();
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
