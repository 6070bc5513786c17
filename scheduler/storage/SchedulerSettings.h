// The plugin's one settings file, plugins/settings/SchedulerSettings.json below
// the host's configuration directory, holding the whole task list as a JSON
// array. Keeps the host it was given (the view's) and, for the session, whether
// the file may be written and what went wrong last; user-interface thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "WholeFile.h"

class ResourceManager;

class SchedulerSettings {
 public:
  // Documents nested deeper than this are refused: a task list needs two
  // levels, and copying or printing a value recurses once per level.
  static constexpr std::size_t kMaxDepth = 64;
  // Larger files are refused, and never read past this: ten thousand tasks
  // take about 2 MiB, and the file is read on the user-interface thread.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  // Longer task lists are refused whole, as larger files are, before any task
  // is made: the panel holds 100,000 tasks in about 3 GB, restored in a
  // minute or less, each task a tab and a form's worth of memory; a list five
  // times that long fits in the file bound and would never be restored.
  static constexpr std::size_t kMaxTasks = 100'000;

  // Without a host (null) nothing is read or written.
  explicit SchedulerSettings(ResourceManager* resource_manager) : host(resource_manager) {}

  // Worked out anew from the host's answer on every call; empty without a host.
  std::filesystem::path SettingsFolder() const;
  // True when the settings folder exists afterwards (created with its parents).
  bool CreateSettingsDirectory() const;
  // Replaces the file as a whole, and only with a copy complete on disk: any
  // failure leaves the previous file byte for byte. Writes only a regular
  // file (or the one a link leads to), and nothing at all once a load of this
  // object met a file it could not read. True when the file holds the list.
  bool Save(nlohmann::json document);
  // The task list the file holds: an array of task records, or null when
  // nothing could be read. A lone record is read as a list of one. Whatever
  // the file holds besides records (other values, text after the list,
  // members of the wrong type) is reported and the file kept beside it as
  // "<file>.bad" before any save can replace it. Never blocks on a special
  // file, never returns a document nested deeper than kMaxDepth, and reads
  // no list of more than kMaxTasks elements.
  nlohmann::json Load();

  // What the last load could not read, as one sentence for the user, saying
  // where the file was kept; empty when it read everything.
  const std::string& ReadProblem() const { return read_problem; }
  // Why the last save failed, likewise; empty once a save succeeded.
  const std::string& WriteProblem() const { return write_problem; }

 private:
  friend class SchedulerSettingsTestAccess;
  // The calls a save makes on the file it writes; the tests replace them.
  static wholefile::FileCalls file_calls;
  static std::size_t max_file_bytes;  // kMaxFileBytes but in the tests
  static std::size_t max_tasks;       // kMaxTasks but in the tests

  std::filesystem::path SettingsFile() const;
  void ReportWrite(const std::string& reason);
  // Keeps `content`, the file as it was read, as "<file>.bad"; when that
  // fails, no save may replace the file.
  void KeepDamagedFile(const std::filesystem::path& file, const std::string& content, const std::string& problem);

  ResourceManager* host;  // not owned
  // Set by a load that met a file it could not read (or a link leading
  // nowhere), and kept for the object's life: the tasks in memory never held
  // what that file holds, so any later save would destroy it. Empty while
  // saves may go on.
  std::string write_refusal;
  std::string read_problem;
  std::string write_problem;
};
