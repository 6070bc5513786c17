// One user-defined task: its editor form, its own cron scheduler and, while it
// runs, a worker thread that ticks that scheduler. Owned by the main view's tab
// widget; owns its form (ui), its scheduler (by value) and its worker thread.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "cronkit/cron.h"

class QThread;
namespace Ui {
class ScheduledTask;
}

class ScheduledTask : public QWidget {
  Q_OBJECT

 public:
  explicit ScheduledTask(QWidget* parent = nullptr);
  ~ScheduledTask() override;

  void Start();
  void Stop();
  bool IsRunning() const;
  void ReloadCron();
  void RecalculateNextRun();
  void TaskFunction();
  std::string GetName() const;
  void Rename(std::string new_name);
  std::int64_t GetNextRun() const;
  void ReloadSubActions();

  nlohmann::json ToJson() const;
  static ScheduledTask* FromJson(QWidget* parent, nlohmann::json record);

  // Runs only on the worker thread.
  void ThreadFunction();

 signals:
  void Renamed(std::string name);
  void TaskState(bool running);
  void NextRunChanged();

 private slots:
  void on_reload_sub_actions_clicked();
  void on_cron_line_editingFinished();
  void on_action_currentIndexChanged(int index);
  void on_cron_presets_currentIndexChanged(int index);

 private:
  Ui::ScheduledTask* ui = nullptr;  // user-interface thread
  // Guarded by cron_mutex: ticked by the worker, changed by the UI thread.
  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron;
  std::unique_ptr<QThread> worker;  // user-interface thread; null while stopped
  std::atomic<bool> running{false};  // written by the UI thread, read by the worker
  std::string name = "Untitled";     // user-interface thread
  std::int64_t next_run = 0;         // user-interface thread; µs since the epoch, UTC
  mutable std::mutex cron_mutex;
};
