// Kept apart from the plugin entry so that the task and view libraries, and
// their tests, can reach the host pointer without the entry's metadata.
#include "LumoraSchedulerPlugin.h"

ResourceManager* LumoraSchedulerPlugin::RMPointer = nullptr;
bool LumoraSchedulerPlugin::DarkTheme = false;
