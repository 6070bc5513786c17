/*
 * Lists folder entries and tells from the file type alone whether a path leads to a regular file.
 * WhyNotARegularFile looks at the entry itself first and, if that is a link, at its target; an
 * empty answer means the path passed.
 */
#include "HostFiles.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace hostfs {

QFileInfoList Entries(const QString& dir) {
  // QDir::System is what brings in FIFOs, sockets, devices and dangling links, which Qt otherwise
  // leaves out.
  return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// std::filesystem rather than QFileInfo: Qt tells a regular file from a
// folder but not a FIFO from a socket, nor a dangling link from a link loop.
QString WhyNotARegularFile(const QString& path) {
  namespace fs = std::filesystem;
  const fs::path native(QFile::encodeName(path).toStdString());
  std::error_code error;
  // symlink_status does not follow links, so a link still shows up as one here.
  const fs::file_status own = fs::symlink_status(native, error);
  if (error) return QStringLiteral("cannot be examined: %1").arg(QString::fromLocal8Bit(error.message().c_str()));
  const bool link = fs::is_symlink(own);
  const fs::file_status target = link ? fs::status(native, error) : own;
  // The two link cases come before the general error test because they can set error as well, and
  // would otherwise lose their own wording.
  if (link && error == std::errc::too_many_symbolic_link_levels) return QStringLiteral("a link loop");
  if (link && (target.type() == fs::file_type::not_found || error == std::errc::no_such_file_or_directory))
    return QStringLiteral("a dangling link");
  if (error) return QStringLiteral("cannot be examined: %1").arg(QString::fromLocal8Bit(error.message().c_str()));

  const char* kind = nullptr;
  switch (target.type()) {
    case fs::file_type::regular: return {};
    case fs::file_type::directory: kind = "folder"; break;
    case fs::file_type::fifo: kind = "FIFO"; break;
    case fs::file_type::socket: kind = "socket"; break;
    case fs::file_type::block:
    case fs::file_type::character: kind = "device"; break;
    default: return QStringLiteral("not a regular file");
  }
  // For a link whose target is a FIFO this gives "a link to a FIFO".
  return (link ? QStringLiteral("a link to a %1") : QStringLiteral("a %1")).arg(QLatin1String(kind));
}

}  // namespace hostfs
