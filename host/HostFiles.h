// How the host looks at the entries of the folders it reads (a plugin folder,
// the profiles folder) before it opens any of them: opening a FIFO would block
// the host, and a special entry is skipped with a reason that says what it is.
// Free functions with no state; any thread.
#pragma once

#include <QFileInfoList>
#include <QString>

namespace hostfs {

// Every entry of `dir` in name order, hidden ones and special files (FIFOs,
// sockets, devices, dangling links) included; "." and ".." left out.
QFileInfoList Entries(const QString& dir);

// Why `path` is not a regular file once links are followed, e.g. "a folder",
// "a link to a FIFO", "a dangling link", "a link loop"; empty when it is one.
// Reads the type only; never opens the entry.
QString WhyNotARegularFile(const QString& path);

}  // namespace hostfs
