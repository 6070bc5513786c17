// Loads Lumora plugins the way the host does: every entry of the given folders
// through QPluginLoader, keeping those that declare the interface id
// "com.LumoraPluginInterface" and API version 3, then Load() before
// GetWidget(). Each plugin is loaded once: a library whose metadata names the
// class of a plugin already loaded is a copy of it. Files that do not fit are
// skipped with a log line.
// The host owns one PluginHost; it owns the loaders. A plugin's widget is
// handed to the window (Qt parent-child) but deleted here, before its library
// is unloaded. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "LumoraPluginInfo.h"

class LumoraPluginInterface;
class QAction;
class QMenu;
class QPluginLoader;
class QWidget;
class ResourceManager;

class PluginHost {
 public:
  static constexpr int kApiVersion = 3;
  // The sub-folder of a plugin folder where plugins keep their settings.
  static constexpr const char* kSettingsFolder = "settings";

  struct Loaded {
    QString path;
    QString class_name;  // the root object's class, from the plugin metadata
    std::unique_ptr<QPluginLoader> loader;
    LumoraPluginInterface* plugin = nullptr;  // the loader's root object
    LumoraPluginInfo info;
    QPointer<QWidget> widget;
    QPointer<QMenu> tray_menu;  // the plugin's; the host only shows it
  };

  PluginHost(ResourceManager* resources, bool dark_theme);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Tries every entry of the folder, in name order; each one that does not
  // become a plugin gets a "Skipping" line, except the plugins' settings
  // folder. A folder that does not exist is reported only when
  // `report_missing` is set.
  void LoadDirectory(const QString& dir, bool report_missing);
  // True when the file became a loaded plugin. Anything but a regular file
  // (once links are followed) is skipped unopened.
  bool LoadFile(const QString& path);

  const std::vector<std::unique_ptr<Loaded>>& Plugins() const { return plugins_; }

  // Unload() on every plugin, then deletes their widgets, then unloads the
  // libraries. Safe to call twice.
  void UnloadAll();

 private:
  bool Skip(const QString& path, const QString& reason);

  ResourceManager* resources_;  // the host's; outlives this object
  bool dark_theme_;
  std::vector<std::unique_ptr<Loaded>> plugins_;
};
