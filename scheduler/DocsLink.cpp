#include "DocsLink.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "BuildInfo.h"

namespace docslink {

namespace {

// The folder of the file this code was loaded from: the plugin library when
// the host loaded it, or the executable it is linked into.
QString ModuleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ModuleDirectory), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0')
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

bool IsPage(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString FileUrl(const QString& path) {
  return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString(QUrl::FullyEncoded);
}

}  // namespace

QString Choose(const Candidates& candidates) {
  const QUrl configured(candidates.configured);
  if (!configured.scheme().isEmpty() && !configured.isLocalFile()) return candidates.configured;
  if (!candidates.module_dir.isEmpty()) {
    const QDir module(candidates.module_dir);
    for (const QString& relative : candidates.relative_pages) {
      const QString page = module.filePath(relative);
      if (IsPage(page)) return FileUrl(page);
    }
  }
  if (IsPage(candidates.installed_page)) return FileUrl(candidates.installed_page);
  return candidates.configured;
}

Candidates ForThisLibrary() {
  return {QString::fromUtf8(BuildInfo::kDocsUrl), ModuleDirectory(),
          {QString::fromUtf8(BuildInfo::kDocsPageFromInstalledPlugin),
           QString::fromUtf8(BuildInfo::kDocsPageFromBuiltPlugin)},
          QString::fromUtf8(BuildInfo::kInstalledDocsPage)};
}

QString Anchor(const QString& url, const QColor& colour) {
  if (!colour.isValid()) return QStringLiteral("<a href=\"%1\">help</a>").arg(url.toHtmlEscaped());
  return QStringLiteral("<a href=\"%1\" style=\"color:%2\">help</a>")
      .arg(url.toHtmlEscaped(), colour.name(QColor::HexRgb));
}

QString HelpUrl() {
  // Every task's form shows it, and a restore makes thousands of forms: the
  // library and the page do not move while the process runs, so the files
  // are looked at once. User-interface thread, as every form.
  static const QString url = Choose(ForThisLibrary());
  return url;
}

QString HelpAnchor() { return Anchor(HelpUrl()); }

}  // namespace docslink
