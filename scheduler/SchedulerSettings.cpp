#include "SchedulerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>

#include "LumoraSchedulerPlugin.h"

namespace {

constexpr const char* kFileName = "SchedulerSettings.json";
constexpr const char* kKeptSuffix = ".bad";

// The host's log is read through a pipe, so every line goes out at once.
void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QString ToQString(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::filesystem::path SettingsFile() { return SchedulerSettings::SettingsFolder() / kFileName; }

// Keeps a copy of a file that could not be parsed, so that the next save, which
// rewrites the file whole, cannot destroy what the user might still recover.
void KeepUnreadableFile(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += kKeptSuffix;
  std::error_code error;
  std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, error);
  if (error)
    PrintLine("Cannot keep unreadable settings file as " + kept.string() + ": " + error.message());
  else
    PrintLine("Kept unreadable settings file as " + kept.string());
}

}  // namespace

std::filesystem::path SchedulerSettings::SettingsFolder() {
  ResourceManager* host = LumoraSchedulerPlugin::RMPointer;
  if (host == nullptr) return {};
  return std::filesystem::path(host->ConfigDirectory()) / "plugins" / "settings";
}

bool SchedulerSettings::CreateSettingsDirectory() {
  if (LumoraSchedulerPlugin::RMPointer == nullptr) return false;
  const QString folder = ToQString(SettingsFolder());
  if (QFileInfo(folder).isDir()) return true;
  return QDir().mkpath(folder);
}

void SchedulerSettings::Save(nlohmann::json document) {
  if (LumoraSchedulerPlugin::RMPointer == nullptr) return;
  if (!CreateSettingsDirectory()) {
    PrintLine("Cannot create settings directory.");
    return;
  }
  try {
    // Serialised before the file is touched: an unencodable string leaves the
    // last good file as it was.
    const std::string text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);

    // Written beside the old file and renamed over it on commit, so a crash or
    // a full disk leaves either the old file or the new one, never a torn one.
    QSaveFile file(ToQString(SettingsFile()));
    if (!file.open(QIODevice::WriteOnly)) {
      PrintLine("Cannot write settings: " + file.errorString().toStdString());
      return;
    }
    const qint64 written = file.write(text.data(), static_cast<qint64>(text.size()));
    if (written != static_cast<qint64>(text.size())) {
      PrintLine("Cannot write settings: " + file.errorString().toStdString());
      file.cancelWriting();
      return;
    }
    if (!file.commit()) PrintLine("Cannot write settings: " + file.errorString().toStdString());
  } catch (const std::exception& e) {
    PrintLine(std::string("Cannot write settings: ") + e.what());
  }
}

nlohmann::json SchedulerSettings::Load() {
  nlohmann::json result;
  if (LumoraSchedulerPlugin::RMPointer == nullptr) return result;
  const std::filesystem::path file = SettingsFile();
  bool unreadable = false;
  {
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in.is_open()) return result;
    try {
      // The library fills the result as it reads: on a syntax error it keeps
      // the elements read before the fault.
      in >> result;
    } catch (const nlohmann::json::parse_error& e) {
      PrintLine(std::string("Cannot read settings: ") + e.what());
      unreadable = true;
    } catch (const std::exception& e) {
      PrintLine(std::string("Cannot read settings: ") + e.what());
    }
  }
  if (unreadable) KeepUnreadableFile(file);
  return result;
}
