// Set-up helpers shared by the host tests: copying a built library or program
// into a test folder, writing a small file, and collecting the host's log.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "HostLog.h"

// Copies a built library to `target`; `target`, or empty on failure.
inline QString CopyTo(const QString& library, const QString& target) {
  return QFile::copy(library, target) ? target : QString();
}

// Copies a built library into `dir`, keeping its file name; empty on failure.
inline QString CopyInto(const QString& dir, const QString& library) {
  return CopyTo(library, QDir(dir).filePath(QFileInfo(library).fileName()));
}

inline bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Collects the host's log lines for one test instead of printing them.
class LogCapture {
 public:
  LogCapture() {
    hostlog::SetSink([this](const QString& line) { lines << line; });
  }
  ~LogCapture() { hostlog::SetSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList Containing(const QString& text) const { return lines.filter(text); }

  // The first line holding a control character, which would split or colour
  // the line on a terminal; empty when there is none.
  QString LineWithControlCharacter() const {
    for (const QString& line : lines)
      for (const QChar c : line)
        if (c.category() == QChar::Other_Control) return line;
    return {};
  }

  QStringList lines;
};
