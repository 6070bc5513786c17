// The plugin's one settings file, plugins/settings/SchedulerSettings.json below
// the host's configuration directory, holding the whole task list as a JSON
// array. Keeps the host it was given (the view's) and, for the session, whether
// the file may be written; user-interface thread only.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

class ResourceManager;

class SchedulerSettings {
 public:
  // Documents nested deeper than this are refused: a task list needs two
  // levels, and copying or printing a value recurses once per level.
  static constexpr std::size_t kMaxDepth = 64;

  // Without a host (null) nothing is read or written.
  explicit SchedulerSettings(ResourceManager* host) : host(host) {}

  // Worked out anew from the host's answer on every call; empty without a host.
  std::filesystem::path SettingsFolder() const;
  // True when the settings folder exists afterwards (created with its parents).
  bool CreateSettingsDirectory() const;
  // Replaces the file as a whole; an interrupted save leaves the previous file.
  // Writes only a regular file (or the one a link leads to), and nothing at
  // all once a load of this object met a file it could not read.
  void Save(nlohmann::json document);
  // The file's content; null when nothing could be read. Never blocks on a
  // special file and never returns a document nested deeper than kMaxDepth.
  nlohmann::json Load();

 private:
  std::filesystem::path SettingsFile() const;

  ResourceManager* host;  // not owned
  // Set by a load that met a file it could not read (or a link leading
  // nowhere), and kept for the object's life: the tasks in memory never held
  // what that file holds, so any later save would destroy it. Empty while
  // saves may go on.
  std::string write_refusal;
};
