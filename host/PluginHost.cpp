#include "PluginHost.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QMenu>
#include <QPluginLoader>
#include <QWidget>
#include <exception>

#include "HostFiles.h"
#include "HostLog.h"
#include "LumoraPluginInterface.h"

namespace {

QString Describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

PluginHost::PluginHost(ResourceManager* resources, bool dark_theme)
    : resources_(resources), dark_theme_(dark_theme) {}

PluginHost::~PluginHost() { UnloadAll(); }

void PluginHost::LoadDirectory(const QString& dir, bool report_missing) {
  const QFileInfo info(dir);
  if (!info.isDir()) {
    if (report_missing) hostlog::Line(QStringLiteral("Plugin folder %1 does not exist").arg(dir));
    return;
  }
  for (const QFileInfo& entry : hostfs::Entries(dir)) {
    // The plugins keep their settings in <config>/plugins/settings: that
    // folder belongs here and is passed over without a word. Every other
    // entry is loaded or gets its "Skipping" line.
    if (entry.fileName() == QLatin1String(kSettingsFolder) && entry.isDir()) continue;
    if (entry.fileName().startsWith(QLatin1Char('.'))) {
      // Hidden files are not taken for plugins: they are what editors and
      // file managers leave behind.
      const QString why = hostfs::WhyNotARegularFile(entry.absoluteFilePath());
      Skip(entry.absoluteFilePath(), why.isEmpty() ? QStringLiteral("a hidden file") : why);
      continue;
    }
    LoadFile(entry.absoluteFilePath());
  }
}

bool PluginHost::Skip(const QString& path, const QString& reason) {
  hostlog::Line(QStringLiteral("Skipping %1: %2").arg(path, reason));
  return false;
}

bool PluginHost::LoadFile(const QString& path) {
  // Before anything opens the file: opening a FIFO would block the host.
  if (const QString why = hostfs::WhyNotARegularFile(path); !why.isEmpty()) return Skip(path, why);
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  for (const auto& p : plugins_) {
    // The same library met twice (a link, or a folder listed twice), or a
    // second copy of a plugin: the first folder searched wins.
    if (QFileInfo(p->path).canonicalFilePath() == canonical)
      return Skip(path, QStringLiteral("already loaded"));
    if (QFileInfo(p->path).fileName() == info.fileName())
      return Skip(path, QStringLiteral("a plugin of that file name is already loaded from %1").arg(p->path));
  }

  auto loaded = std::make_unique<Loaded>();
  loaded->path = path;
  loaded->loader = std::make_unique<QPluginLoader>(path);
  QPluginLoader& loader = *loaded->loader;

  const QJsonObject meta = loader.metaData();
  if (meta.isEmpty()) {
    return Skip(path, loader.errorString().isEmpty() ? QStringLiteral("not a Qt plugin") : loader.errorString());
  }
  const QString iid = meta.value(QStringLiteral("IID")).toString();
  if (iid != QLatin1String(LumoraPluginInterface_iid)) {
    return Skip(path, QStringLiteral("interface id \"%1\" is not \"%2\"").arg(iid, QLatin1String(LumoraPluginInterface_iid)));
  }
  // A copy of a loaded plugin under another file name would be a second
  // instance of it, sharing its settings (two schedulers would run every task
  // twice). Its metadata gives it away before any of its code runs.
  loaded->class_name = meta.value(QStringLiteral("className")).toString();
  for (const auto& p : plugins_) {
    if (!loaded->class_name.isEmpty() && p->class_name == loaded->class_name)
      return Skip(path, QStringLiteral("plugin class \"%1\" is already loaded from %2").arg(loaded->class_name, p->path));
  }
  QObject* root = loader.instance();
  if (!root) return Skip(path, loader.errorString());
  auto* plugin = qobject_cast<LumoraPluginInterface*>(root);
  if (!plugin) {
    loader.unload();
    return Skip(path, QStringLiteral("its root object does not implement LumoraPluginInterface"));
  }

  // A plugin is foreign code: nothing it throws may reach the event loop.
  try {
    const std::int32_t version = plugin->GetPluginAPIVersion();
    if (version != kApiVersion) {
      loader.unload();
      return Skip(path, QStringLiteral("plugin API version %1, this host needs %2").arg(version).arg(kApiVersion));
    }
    loaded->info = plugin->GetPluginInfo();
    plugin->Load(dark_theme_, resources_);
    loaded->plugin = plugin;
    loaded->widget = plugin->GetWidget();
    loaded->tray_menu = plugin->GetTrayMenu();
  } catch (const std::exception& e) {
    if (loaded->plugin) loaded->plugin->Unload();
    delete loaded->widget.data();
    loader.unload();
    return Skip(path, QStringLiteral("it threw: %1").arg(Describe(e)));
  } catch (...) {
    if (loaded->plugin) loaded->plugin->Unload();
    delete loaded->widget.data();
    loader.unload();
    return Skip(path, QStringLiteral("it threw"));
  }

  hostlog::Line(QStringLiteral("Loaded plugin \"%1\" %2 from %3")
                    .arg(QString::fromStdString(loaded->info.display_name),
                         QString::fromStdString(loaded->info.version_text),
                         path));
  plugins_.push_back(std::move(loaded));
  return true;
}

void PluginHost::UnloadAll() {
  for (const auto& p : plugins_) {
    try {
      p->plugin->Unload();
    } catch (...) {
      hostlog::Line(QStringLiteral("%1 threw in Unload()").arg(p->path));
    }
  }
  // The widgets' code lives in the libraries: they go before the libraries do.
  for (const auto& p : plugins_) delete p->widget.data();
  for (const auto& p : plugins_) {
    if (!p->loader->unload())
      hostlog::Line(QStringLiteral("Cannot unload %1: %2")
                        .arg(p->path, p->loader->errorString()));
  }
  plugins_.clear();
}
