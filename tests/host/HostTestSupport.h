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

// Copies a built library into `dir`, keeping its file name; empty on failure.
inline QString CopyInto(const QString& dir, const QString& library) {
  const QString target = QDir(dir).filePath(QFileInfo(library).fileName());
  return QFile::copy(library, target) ? target : QString();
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

  QStringList lines;
};
