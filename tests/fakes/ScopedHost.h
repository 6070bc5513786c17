// A recording host installed as the plugin's host for the lifetime of the
// object: it sets LumoraSchedulerPlugin::RMPointer and clears it on the way
// out. By default its configuration folder is a fresh temporary folder.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "FakeHost.h"
#include "LumoraSchedulerPlugin.h"

namespace fake {

class ScopedHost : public FakeResourceManager {
 public:
  enum class Config { kTemporaryFolder, kNone };

  explicit ScopedHost(Config config = Config::kTemporaryFolder) {
    if (config == Config::kTemporaryFolder) {
      dir_ = std::make_unique<QTemporaryDir>();
      SetConfigDirectory(dir_->path().toStdString());
    }
    LumoraSchedulerPlugin::RMPointer = this;
  }
  ~ScopedHost() override { LumoraSchedulerPlugin::RMPointer = nullptr; }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

  // False when the temporary folder could not be made; true without one.
  bool IsValid() const { return !dir_ || dir_->isValid(); }
  // The temporary folder, as made; SetConfigDirectory does not change it.
  QString TempPath() const { return dir_ ? dir_->path() : QString(); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace fake
