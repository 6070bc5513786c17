// The plugin's one settings file, plugins/settings/SchedulerSettings.json below
// the host's configuration directory, holding the whole task list as a JSON
// array. Keeps only the host it was given (the view's); user-interface thread
// only.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

class ResourceManager;

class SchedulerSettings {
 public:
  // Without a host (null) nothing is read or written.
  explicit SchedulerSettings(ResourceManager* host) : host(host) {}

  // Worked out anew from the host's answer on every call; empty without a host.
  std::filesystem::path SettingsFolder() const;
  // True when the settings folder exists afterwards (created with its parents).
  bool CreateSettingsDirectory() const;
  // Replaces the file as a whole; an interrupted save leaves the previous file.
  void Save(nlohmann::json document);
  // The file's content; null when nothing could be read.
  nlohmann::json Load();

 private:
  std::filesystem::path SettingsFile() const;

  ResourceManager* host;  // not owned
};
