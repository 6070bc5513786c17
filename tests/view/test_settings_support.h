// Helpers shared by the settings tests and the child process of the kill test:
// task records, the task lists the child writes, which the parent must be able
// to recognise, and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace settings_test {

inline nlohmann::json Record(int action, const std::string& cron, const std::string& name,
                             std::int64_t next_run, bool run, const char* sub_action = nullptr) {
  nlohmann::json record;
  record["name"] = name;
  record["run"] = run;
  record["next_run"] = next_run;
  record["cron_line"] = cron;
  record["action"] = action;
  if (sub_action != nullptr) record["sub_action"] = sub_action;
  return record;
}

// The list that the kill-test child writes in its generation `generation`:
// between 1 and 40 records, all naming the generation, so that a file holding
// parts of two lists cannot pass for one of them.
inline nlohmann::json GenerationList(std::int64_t generation) {
  nlohmann::json list = nlohmann::json::array();
  const int count = 1 + static_cast<int>(generation % 40);
  for (int i = 0; i < count; ++i)
    list.push_back(Record(i % 3, "*/5 * * * * ?",
                          "generation " + std::to_string(generation) + " task " + std::to_string(i),
                          1'700'000'000'000'000 + generation, i % 2 == 0,
                          i % 3 == 1 ? nullptr : "Prof\u00edle \u00e9t\u00e9"));
  return list;
}

// Five records of every shape a task takes, names beyond ASCII included.
inline nlohmann::json FiveTasks() {
  return nlohmann::json::array({
      Record(1, "0 30 7 * * MON-FRI", "Wake up", 1712000000000000, true),
      Record(0, "0 0 22 * * ?", "Nacht \xe2\x80\x93 Ruhe", 0, false, "Abend"),
      Record(2, "*/10 * * * * ?", "Blink", 1712000000500000, true, "Rainbow wave"),
      Record(1, "0 0 0 1 JAN ?", "New year", -1, false),
      Record(0, "not a cron line", "", 1712999999999999, false, ""),
  });
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size();
}

// The settings file's places under the host configuration folder that
// ConfigFolder() names, as the plugin lays them out. The settings test classes
// derive from it.
class SettingsPlaces {
 public:
  virtual ~SettingsPlaces() = default;

 protected:
  virtual QString ConfigFolder() const = 0;
  QString Folder() const { return ConfigFolder() + "/plugins/settings"; }
  QString File() const { return Folder() + "/SchedulerSettings.json"; }
  // Where a file the plugin could not read is kept.
  QString Kept() const { return File() + ".bad"; }
};

// Printed text as lines, without the break after the last one.
inline QStringList Lines(const std::string& text) {
  QStringList lines = QString::fromStdString(text).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace settings_test
