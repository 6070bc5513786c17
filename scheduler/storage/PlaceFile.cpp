/*
 * Reads and writes one small JSON object holding a place. Load checks in stages, size, syntax,
 * members, then range, and the first failure ends it with a reason; Save either removes the file
 * or replaces it whole through wholefile. The two share nothing but the file, so each Load reads
 * it afresh.
 */
#include "PlaceFile.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "WholeFile.h"

namespace placefile {

namespace {

// A place file is a few dozen bytes: anything much larger is no place file.
constexpr std::streamsize kMostBytes = 4096;

}  // namespace

std::optional<StoredPlace> Load(const std::filesystem::path& folder, std::string* problem) {
  const std::filesystem::path file = folder / kFileName;
  std::error_code error;
  // A missing file is no problem: `problem` keeps whatever the caller had in it.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  auto refuse = [&](const std::string& why) -> std::optional<StoredPlace> {
    if (problem) *problem = file.string() + ": " + why;
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  // Room for one byte past the limit tells too large from just fitting: a 5000-byte file yields
  // 4097 bytes and is refused, one of 4096 passes.
  std::string bytes(static_cast<std::size_t>(kMostBytes + 1), '\0');
  in.read(bytes.data(), kMostBytes + 1);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (static_cast<std::streamsize>(bytes.size()) > kMostBytes) return refuse("larger than a place");
  // With exceptions off, broken text gives a discarded value, which the object test below refuses.
  const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (!doc.is_object()) return refuse("not a JSON object");
  const auto lat = doc.find("latitude");
  const auto lon = doc.find("longitude");
  if (lat == doc.end() || lon == doc.end() || !lat->is_number() || !lon->is_number())
    return refuse("no latitude and longitude");
  StoredPlace place{lat->get<double>(), lon->get<double>(), {}};
  if (!(place.latitude >= -90 && place.latitude <= 90 && place.longitude >= -180 && place.longitude <= 180))
    return refuse("latitude or longitude out of range");
  // The name is optional: missing or not a string, it stays empty and the coordinates still count.
  if (const auto name = doc.find("name"); name != doc.end() && name->is_string()) place.name = name->get<std::string>();
  return place;
}

std::string Save(const std::filesystem::path& folder, const std::optional<StoredPlace>& place) {
  const std::filesystem::path file = folder / kFileName;
  std::error_code error;
  if (!place) {
    // Removing a file that is not there sets no error, so clearing twice succeeds.
    std::filesystem::remove(file, error);
    return error ? error.message() : std::string();
  }
  std::filesystem::create_directories(folder, error);
  nlohmann::json doc = nlohmann::json::object();
  doc["latitude"] = place->latitude;
  doc["longitude"] = place->longitude;
  doc["name"] = place->name;
  return wholefile::Replace(file, doc.dump(4) + "\n", wholefile::kSystemCalls);
}

}  // namespace placefile
