// The host's saved lighting profiles: one JSON file per profile in the
// profiles folder, {"name": "...", "devices": {"<device>": "#RRGGBB", ...}}.
// The store reads the folder when asked to (Reload) and afterwards answers
// from memory: a profile is found by its name among those read, never by a
// path made from the name. It does not own the devices. User-interface thread.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "DeviceController.h"
#include "ProfileStore.h"

class SimulatedDevice;

class HostProfileStore : public ProfileStore {
 public:
  // Larger files are skipped, and never read past this: a profile holds one
  // colour per device, a few dozen bytes each.
  static constexpr qint64 kMaxProfileBytes = qint64{1} << 20;

  HostProfileStore(QString folder, std::vector<SimulatedDevice*> devices);

  // On first start (no profiles folder yet) creates it with "Daylight",
  // "Evening" and "Night". False when the folder cannot be made.
  bool CreateDefaultsOnFirstStart();

  // Reads every *.json file of the folder (links followed, hidden files
  // left out); every other entry, every file larger than kMaxProfileBytes
  // and every file that does not hold a profile is skipped with a log line,
  // and a folder that cannot be read is said so. Refills profileNames, sorted.
  void Reload();

  // Applies the named profile's colours with FillAll; the caller pushes them.
  // False, with nothing changed, when no saved profile has that name.
  bool ActivateProfile(std::string name) override;

  const QString& Folder() const { return folder_; }

 private:
  struct Profile {
    QString file;  // where it was read from, for messages only
    std::map<std::string, RGBColor> colours;  // by device name
  };

  QString folder_;
  std::vector<SimulatedDevice*> devices_;
  std::map<std::string, Profile> profiles_;  // by profile name
};
