/*
 * Answers the host's calls: describes the plugin, keeps the theme flag and host pointer that
 * Load() receives, and builds the scheduler panel in GetWidget(). Load() has to come first,
 * because the panel works with the host stored there. Each entry point prints a line before
 * anything else, so the log shows the order of the host's calls.
 */
#include "LumoraSchedulerPlugin.h"

#include <QImage>

#include "BuildInfo.h"
#include "PluginLog.h"
#include "SchedulerMainView.h"

namespace {

constexpr const char* kIconPath = ":/LumoraSchedulerPlugin.png";

}  // namespace

ResourceManager* LumoraSchedulerPlugin::RMPointer = nullptr;
bool LumoraSchedulerPlugin::DarkTheme = false;

LumoraSchedulerPlugin::~LumoraSchedulerPlugin() { pluginlog::PrintLine("[LumoraSchedulerPlugin] Time to free some memory."); }

LumoraPluginInfo LumoraSchedulerPlugin::GetPluginInfo() {
  pluginlog::PrintLine("[LumoraSchedulerPlugin] Loading plugin info.");
  LumoraPluginInfo info;
  info.display_name = "Scheduler plugin";
  info.summary = "Schedule some Lumora actions";
  info.version_text = BuildInfo::kVersion;
  info.commit_id = BuildInfo::kCommitId;
  info.project_url = BuildInfo::kProjectUrl;
  // A missing image leaves both icons null; the record is returned all the same.
  info.icon_image.load(kIconPath);
  info.host_option = 0;
  info.short_label = "Scheduler";
  info.short_label_2 = "Scheduler";
  info.icon_image_2.load(kIconPath);
  return info;
}

std::int32_t LumoraSchedulerPlugin::GetPluginAPIVersion() {
  pluginlog::PrintLine("[LumoraSchedulerPlugin] Loading plugin API version.");
  return 3;
}

void LumoraSchedulerPlugin::Load(bool dark_theme, ResourceManager* resource_manager) {
  pluginlog::PrintLine("[LumoraSchedulerPlugin] Loading plugin.");
  DarkTheme = dark_theme;
  // Borrowed, not owned. While it is null the scheduler view neither restores nor saves tasks.
  RMPointer = resource_manager;
}

QWidget* LumoraSchedulerPlugin::GetWidget() {
  pluginlog::PrintLine("[LumoraSchedulerPlugin] Creating widget.");
  // Each call builds another view and the plugin keeps no pointer to it; deleting it is up to the
  // host.
  return new SchedulerMainView(RMPointer, nullptr);
}

QMenu* LumoraSchedulerPlugin::GetTrayMenu() {
  pluginlog::PrintLine("[LumoraSchedulerPlugin] Creating tray menu.");
  return nullptr;
}

// Prints only: RMPointer and DarkTheme keep their values.
void LumoraSchedulerPlugin::Unload() { pluginlog::PrintLine("[LumoraSchedulerPlugin] Time to call some cleaning stuff."); }
