// The plugin's one settings file, plugins/settings/SchedulerSettings.json below
// the host's configuration directory, holding the whole task list as a JSON
// array. Keeps the host it was given (the view's) and, for the session, whether
// the file may be written and what went wrong last; user-interface thread only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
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
  // The file in that folder.
  std::filesystem::path SettingsFile() const;
  // True when the settings folder exists afterwards (created with its parents).
  bool CreateSettingsDirectory() const;
  // Replaces the file as a whole, and only with a copy complete on disk: any
  // failure leaves the previous file byte for byte. Writes only a regular
  // file (or the one a link leads to), and nothing at all once a load of this
  // object met a file it could not read. True when the file holds the list.
  //
  // A file another program changed since this object last read or wrote it
  // is held back from (false, nothing written) unless `over_changes` says to
  // keep a copy of it, as "<file>.changed", and then write.
  enum class OverChanges { kHold, kKeepACopy };
  bool Save(nlohmann::json document, OverChanges over_changes = OverChanges::kHold);
  // The same with the document's text made already, as the library writes it
  // (four spaces an indent): a list written straight from its records.
  bool SaveText(std::string text, OverChanges over_changes = OverChanges::kHold);
  // The task list the file holds: an array of task records, or null when
  // nothing could be read. A lone record is read as a list of one. Whatever
  // the file holds besides records (other values, objects with none of a
  // record's members, text after the list, members of the wrong type) is
  // reported, never made a task, and the file kept beside it as "<file>.bad",
  // with the file's permissions, before any save can replace it. Never blocks on a special
  // file, never returns a document nested deeper than kMaxDepth, and reads
  // no list of more than kMaxTasks elements.
  nlohmann::json Load();

  // Whether another program changed the file (wrote it, or put one where
  // there was none) since this object last read or wrote it. A file that
  // went away counts as no change: there is nothing of it to lose.
  bool ChangedElsewhere() const;
  // Where a save over such a change keeps the file as it found it.
  std::string TheirsCopy() const;

  // What the last load could not read, in plain words for the user: how many
  // tasks it read, what kept it from the rest, and where the file was kept;
  // empty when it read everything.
  const std::string& ReadProblem() const { return read_problem; }
  // Why the last save failed, likewise; empty once a save succeeded.
  const std::string& WriteProblem() const { return write_problem; }

 public:
  // Tells one state of the file from another.
  struct Stamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };

 private:
  friend class SchedulerSettingsTestAccess;
  // The calls a save makes on the file it writes; the tests replace them.
  static wholefile::FileCalls file_calls;
  static std::size_t max_file_bytes;  // kMaxFileBytes but in the tests
  static std::size_t max_tasks;       // kMaxTasks but in the tests

  void ReportWrite(const std::string& reason);
  // Save's steps, with the text made by `make_text` once the folder is there.
  template <typename MakeText>
  bool Write(MakeText&& make_text, OverChanges over_changes);
  // Keeps `content`, the file as it was read, as "<file>.bad"; when that
  // fails, no save may replace the file.
  void KeepDamagedFile(const std::filesystem::path& file, const std::string& content, mode_t mode,
                       const std::string& problem);
  // Copies the file as it is now to TheirsCopy(), with its permissions;
  // why that failed, or empty (also when there is no file to copy).
  std::string KeepTheirs(const std::filesystem::path& file);

  ResourceManager* host;  // not owned
  // The file as this object last read or wrote it: which file (device and
  // inode: a save renames a new one into place), its size and times.
  // Unset before the first load or save.
  std::optional<Stamp> seen;
  // Set by a load that met a file it could not read (or a link leading
  // nowhere), and kept for the object's life: the tasks in memory never held
  // what that file holds, so any later save would destroy it. Empty while
  // saves may go on.
  std::string write_refusal;
  std::string read_problem;
  std::string write_problem;
};
