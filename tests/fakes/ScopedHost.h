// A recording host for the lifetime of the object, handed to the code under
// test as its ResourceManager. By default its configuration folder is a fresh
// temporary folder, removed with the object.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "FakeHost.h"

namespace fake {

class ScopedHost : public FakeResourceManager {
 public:
  enum class Config { kTemporaryFolder, kNone };

  explicit ScopedHost(Config config = Config::kTemporaryFolder) {
    if (config == Config::kTemporaryFolder) {
      dir_ = std::make_unique<QTemporaryDir>();
      SetConfigDirectory(dir_->path().toStdString());
    }
  }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

  // False when the temporary folder could not be made; true without one.
  bool IsValid() const { return !dir_ || dir_->isValid(); }
  // The temporary folder, as made; SetConfigDirectory does not change it.
  QString TempPath() const { return dir_ ? dir_->path() : QString(); }

  // The Scheduler's task file in the temporary folder.
  QString SettingsFile() const { return TempPath() + "/plugins/settings/SchedulerSettings.json"; }
  // Writes `text` as the whole task file, its folder made first.
  bool WriteSettings(const QByteArray& text) const {
    if (!QDir().mkpath(TempPath() + "/plugins/settings")) return false;
    QFile file(SettingsFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
  }
  // The task file's bytes; "<missing>" when it cannot be read.
  QByteArray ReadSettings() const {
    QFile file(SettingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace fake
