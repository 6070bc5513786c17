// Set-up helpers shared by the host tests: copying a built library or program
// into a test folder, writing a small file, making entries that are not
// regular files, and collecting the host's log.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// Entries of a folder that are not regular files, even through a link.
enum class SpecialEntry { Fifo, Socket, Folder, DanglingLink, LinkLoop, LinkToFolder, LinkToFifo, LinkToDevice };

// The rows of a table of special entries: columns "kind" (a SpecialEntry as
// int) and "reason" (what the host says of it).
inline void AddSpecialEntryRows() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << int(SpecialEntry::Fifo) << "a FIFO";
  QTest::newRow("socket") << int(SpecialEntry::Socket) << "a socket";
  QTest::newRow("folder") << int(SpecialEntry::Folder) << "a folder";
  QTest::newRow("dangling link") << int(SpecialEntry::DanglingLink) << "a dangling link";
  QTest::newRow("link loop") << int(SpecialEntry::LinkLoop) << "a link loop";
  QTest::newRow("link to a folder") << int(SpecialEntry::LinkToFolder) << "a link to a folder";
  QTest::newRow("link to a FIFO") << int(SpecialEntry::LinkToFifo) << "a link to a FIFO";
  QTest::newRow("link to a device") << int(SpecialEntry::LinkToDevice) << "a link to a device";
}

// Makes the entry at `path`; what a link points to goes into `outside`, a
// folder the host does not read.
inline bool MakeSpecialEntry(SpecialEntry kind, const QString& path, const QString& outside) {
  const QByteArray native = QFile::encodeName(path);
  const QByteArray fifo_outside = QFile::encodeName(QDir(outside).filePath("fifo"));
  switch (kind) {
    case SpecialEntry::Fifo:
      return ::mkfifo(native.constData(), 0600) == 0;
    case SpecialEntry::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (native.size() >= int(sizeof address.sun_path)) return false;
      std::memcpy(address.sun_path, native.constData(), native.size());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // The socket file stays after the descriptor is closed.
      const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) ::close(fd);
      return bound;
    }
    case SpecialEntry::Folder:
      return QDir().mkdir(path);
    case SpecialEntry::DanglingLink:
      return ::symlink(QFile::encodeName(QDir(outside).filePath("missing")).constData(), native.constData()) == 0;
    case SpecialEntry::LinkLoop:
      return ::symlink(native.constData(), native.constData()) == 0;
    case SpecialEntry::LinkToFolder:
      return ::symlink(QFile::encodeName(outside).constData(), native.constData()) == 0;
    case SpecialEntry::LinkToFifo:
      return ::mkfifo(fifo_outside.constData(), 0600) == 0 && ::symlink(fifo_outside.constData(), native.constData()) == 0;
    case SpecialEntry::LinkToDevice:
      return ::symlink("/dev/null", native.constData()) == 0;
  }
  return false;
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
