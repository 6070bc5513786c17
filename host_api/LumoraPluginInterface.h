// The interface a Lumora plugin implements and the host calls, always on its
// user-interface thread. Load() comes before GetWidget(); the host owns every
// widget it is given.
#pragma once

#include <QtPlugin>
#include <cstdint>

#include "LumoraPluginInfo.h"
#include "ResourceManager.h"

class QMenu;
class QWidget;

class LumoraPluginInterface {
 public:
  virtual ~LumoraPluginInterface() = default;
  virtual LumoraPluginInfo GetPluginInfo() = 0;
  virtual std::int32_t GetPluginAPIVersion() = 0;
  virtual void Load(bool dark_theme, ResourceManager* resource_manager) = 0;
  virtual QWidget* GetWidget() = 0;
  virtual QMenu* GetTrayMenu() = 0;
  virtual void Unload() = 0;
};

#define LumoraPluginInterface_iid "com.LumoraPluginInterface"
Q_DECLARE_INTERFACE(LumoraPluginInterface, LumoraPluginInterface_iid)
