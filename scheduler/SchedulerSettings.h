// The plugin's one settings file, plugins/settings/SchedulerSettings.json below
// the host's configuration directory, holding the whole task list as a JSON
// array. Static operations only, no state; user-interface thread only.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

class SchedulerSettings {
 public:
  SchedulerSettings() = delete;

  // Worked out anew from the host's answer on every call; empty without a host.
  static std::filesystem::path SettingsFolder();
  // True when the settings folder exists afterwards (created with its parents).
  static bool CreateSettingsDirectory();
  // Replaces the file as a whole; an interrupted save leaves the previous file.
  static void Save(nlohmann::json document);
  // The file's content; null when nothing could be read.
  static nlohmann::json Load();
};
