// The place the user set for the sun tasks, kept beside the task file as
// plugins/settings/SchedulerPlace.json ({"latitude": 52.52, "longitude":
// 13.4, "name": "Berlin"}), so that the task file keeps its form. No file, or
// one that does not hold a place, is no place: the zone's is used. Plain
// functions on a folder the caller names; user-interface thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace placefile {

inline constexpr const char* kFileName = "SchedulerPlace.json";

struct StoredPlace {
  double latitude = 0;
  double longitude = 0;
  std::string name;
  friend bool operator==(const StoredPlace&, const StoredPlace&) = default;
};

// The place `folder` keeps; none when there is no file or it holds no place
// (latitude within [-90, 90] and longitude within [-180, 180]). `problem`
// says why a file that is there was not taken.
std::optional<StoredPlace> Load(const std::filesystem::path& folder, std::string* problem = nullptr);

// Writes the place, or removes the file for none. Why it failed, or empty.
std::string Save(const std::filesystem::path& folder, const std::optional<StoredPlace>& place);

}  // namespace placefile
