/*
 * Keeps the saved lighting profiles in memory and paints them onto the simulated devices.
 * CreateDefaultsOnFirstStart writes the built-in files, Reload reads the folder into profiles_ and
 * the list of names, and ActivateProfile answers from that map alone. New or changed files
 * therefore count only after the next Reload. An entry that cannot be used is logged and passed
 * over, and the others still load. Profiles and devices are tied together by the text of the
 * device name.
 */
#include "HostProfileStore.h"

#include <dirent.h>

#include <cerrno>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "Colour.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "SimulatedDevice.h"

using json = nlohmann::json;

namespace {

struct DefaultProfile {
  const char* file;
  const char* name;
  const char* desk;
  const char* keyboard;
  const char* fan;
};

constexpr DefaultProfile kDefaults[] = {
    {"daylight.json", "Daylight", "#FFF1DC", "#FFFFFF", "#CDE8FF"},
    {"evening.json", "Evening", "#FF8C32", "#FF6A1A", "#D9480F"},
    {"night.json", "Night", "#2A1B5C", "#1B1240", "#120A30"},
};

// Why the text is not a profile; empty when it is one.
QString ParseProfile(const QByteArray& text, std::string* name,
                     std::map<std::string, RGBColor>* colours) {
  json doc;
  try {
    doc = json::parse(text.constData(), text.constData() + text.size());
  } catch (const json::exception& e) {
    return QStringLiteral("not valid JSON: %1").arg(QString::fromUtf8(e.what()));
  }
  if (!doc.is_object()) return QStringLiteral("not a JSON object");
  const auto name_it = doc.find("name");
  // The order matters: get<std::string>() throws on a value of another type, and the try block
  // above covers only the parsing.
  if (name_it == doc.end() || !name_it->is_string() || name_it->get<std::string>().empty())
    return QStringLiteral("no \"name\" text");
  const auto devices_it = doc.find("devices");
  if (devices_it == doc.end() || !devices_it->is_object())
    return QStringLiteral("no \"devices\" object");
  // Colours are stored as they are checked, so after a failure the map may hold some of them;
  // Reload then drops it. One bad value, such as "Fan": 5, refuses the whole profile, while an
  // empty "devices" object is accepted.
  for (const auto& [device, value] : devices_it->items()) {
    const auto parsed = value.is_string() ? colour::FromHex(value.get<std::string>()) : std::nullopt;
    if (!parsed)
      return QStringLiteral("the colour of \"%1\" is not \"#RRGGBB\"").arg(QString::fromStdString(device));
    (*colours)[device] = *parsed;
  }
  *name = name_it->get<std::string>();
  return {};
}

void SkipProfile(const QString& path, const QString& reason) {
  hostlog::Line(QStringLiteral("Skipping profile %1: %2").arg(path, reason));
}

}  // namespace

HostProfileStore::HostProfileStore(QString folder, std::vector<SimulatedDevice*> devices)
    : folder_(std::move(folder)), devices_(std::move(devices)) {}

bool HostProfileStore::CreateDefaultsOnFirstStart() {
  // An existing folder is left alone even when it is empty, so defaults that the user deleted do
  // not come back.
  if (QFileInfo(folder_).isDir()) return true;
  if (!QDir().mkpath(folder_)) {
    hostlog::Line(QStringLiteral("Cannot create the profiles folder %1").arg(folder_));
    return false;
  }
  for (const auto& p : kDefaults) {
    // Pairs that begin with a string become JSON objects here, not arrays. The device names must
    // match what SimulatedDevice::Name() returns, or ActivateProfile finds no colour for that
    // device.
    const json doc = {{"name", p.name},
                      {"devices", {{"Desk strip", p.desk}, {"Keyboard", p.keyboard}, {"Fan", p.fan}}}};
    QFile file(QDir(folder_).filePath(QString::fromLatin1(p.file)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      hostlog::Line(QStringLiteral("Cannot write profile %1: %2")
                        .arg(file.fileName(), file.errorString()));
      // One file that fails does not stop the others, and the result stays true: it tells only
      // whether the folder is there.
      continue;
    }
    file.write(QByteArray::fromStdString(doc.dump(4) + "\n"));
  }
  return true;
}

void HostProfileStore::Reload() {
  // The old profiles go first, so a folder that cannot be read leaves the store empty, not with
  // stale entries.
  profiles_.clear();
  // Listing a folder that cannot be read gives no entries, which would look
  // like a folder without profiles.
  if (DIR* listing = ::opendir(QFile::encodeName(folder_).constData())) {
    ::closedir(listing);
  } else {
    // Saved at once, since building the log line may change errno.
    const int error = errno;
    hostlog::Line(QStringLiteral("Cannot read the profiles folder %1: %2")
                      .arg(folder_, QString::fromStdString(std::system_category().message(error))));
  }
  for (const QFileInfo& info : hostfs::Entries(folder_)) {
    const QString path = info.filePath();
    // The type is read before the file is opened: opening a FIFO would block.
    if (const QString why = hostfs::WhyNotARegularFile(path); !why.isEmpty()) {
      SkipProfile(path, why);
      continue;
    }
    // Tested after the type, so a hidden folder is reported as a folder.
    if (info.fileName().startsWith(QLatin1Char('.'))) {
      SkipProfile(path, QStringLiteral("a hidden file"));
      continue;
    }
    if (!info.fileName().endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
      SkipProfile(path, QStringLiteral("not a .json file"));
      continue;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      SkipProfile(path, file.errorString());
      continue;
    }
    // Bounded by the read, not by the size the file tells: a file may grow
    // while it is read, or (as /proc files do) tell no size.
    const QByteArray text = file.read(kMaxProfileBytes + 1);
    if (text.size() > kMaxProfileBytes) {
      SkipProfile(path, QStringLiteral("larger than %1 bytes").arg(kMaxProfileBytes));
      continue;
    }
    std::string name;
    std::map<std::string, RGBColor> colours;
    const QString reason = ParseProfile(text, &name, &colours);
    if (!reason.isEmpty()) {
      SkipProfile(path, reason);
      continue;
    }
    // Entries come in file name order, so if a.json and b.json both hold "Night", a.json is kept.
    if (const auto it = profiles_.find(name); it != profiles_.end()) {
      SkipProfile(path, QStringLiteral("the name \"%1\" is already used by %2")
                            .arg(QString::fromStdString(name), it->second.file));
      continue;
    }
    profiles_.emplace(std::move(name), Profile{path, std::move(colours)});
  }
  profileNames.clear();
  // The order is that of std::string, by character code: "Zoo" comes before "apple".
  for (const auto& entry : profiles_) profileNames.push_back(entry.first);  // std::map: sorted
}

bool HostProfileStore::ActivateProfile(std::string name) {
  const QString shown = QString::fromStdString(name);
  hostlog::Line(QStringLiteral("ActivateProfile(%1)").arg(shown));
  const auto it = profiles_.find(name);
  if (it == profiles_.end()) {
    hostlog::Line(QStringLiteral("No saved profile is named \"%1\": nothing changed").arg(shown));
    return false;
  }
  for (SimulatedDevice* device : devices_) {
    // A device the profile does not mention keeps its colours, and a name in the profile that fits
    // no device is ignored.
    const auto c = it->second.colours.find(device->Name().toStdString());
    if (c != it->second.colours.end()) device->FillAll(c->second);
  }
  return true;
}
