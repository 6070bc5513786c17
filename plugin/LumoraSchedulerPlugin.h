// The plugin's root object, created by the host's plugin loader. It also holds
// the one process-wide pointer to the host (RMPointer), set by Load() on the
// user-interface thread before any view exists. Only this class reads it: each
// view it makes is handed the host.
#pragma once

#include <QObject>

#include "LumoraPluginInterface.h"

class LumoraSchedulerPlugin : public QObject, public LumoraPluginInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID LumoraPluginInterface_iid)
  Q_INTERFACES(LumoraPluginInterface)

 public:
  ~LumoraSchedulerPlugin() override;

  LumoraPluginInfo GetPluginInfo() override;
  std::int32_t GetPluginAPIVersion() override;
  void Load(bool dark_theme, ResourceManager* resource_manager) override;
  QWidget* GetWidget() override;
  QMenu* GetTrayMenu() override;
  void Unload() override;

  static ResourceManager* RMPointer;
  static bool DarkTheme;
};
