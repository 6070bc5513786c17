// One user-defined task: its editor form, its own cron scheduler and, while it
// runs, a worker thread that ticks that scheduler. Owned by the main view's tab
// widget; owns its form (ui), its scheduler (by value) and its worker thread.
// The host is the view's: the task only uses it, on the user-interface thread.
#pragma once

#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cronkit/cron.h"

class ExpressionExplainer;
class QLabel;
class QMainWindow;
class ResourceManager;
namespace Ui {
class ScheduledTask;
}

class ScheduledTask : public QWidget {
  Q_OBJECT

 public:
  // `host` may be null: the task then lists nothing and its runs do nothing.
  explicit ScheduledTask(ResourceManager* host, QWidget* parent = nullptr);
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
  // The next run its record held when FromJson made it, before a start could
  // replace it; 0 for a task that was not restored or whose record had none.
  std::int64_t GetRestoredNextRun() const;
  void ReloadSubActions();

  nlohmann::json ToJson() const;
  // Never throws; a member it cannot read is skipped and reported, and a task
  // with such a member is not started. Null only if the task itself could not
  // be built.
  static ScheduledTask* FromJson(ResourceManager* host, QWidget* parent, nlohmann::json record);

  // Runs only on the worker thread.
  void ThreadFunction();

  // While one lives, tasks look for the effects plugin's actions in the main
  // windows there were when it was made, instead of walking every widget of
  // the application for each list they fill: a restore of n tasks would walk
  // n times n widgets. For code that makes no main window meanwhile; user-
  // interface thread only.
  class MainWindowsHeld {
   public:
    MainWindowsHeld();
    ~MainWindowsHeld();
    MainWindowsHeld(const MainWindowsHeld&) = delete;
    MainWindowsHeld& operator=(const MainWindowsHeld&) = delete;

   private:
    const std::vector<QMainWindow*>* previous_;
    std::vector<QMainWindow*> windows_;
  };

 signals:
  void Renamed(std::string name);
  void TaskState(bool running);
  void NextRunChanged();
  // The user changed what the record holds in the form: the expression text,
  // the action or the sub-action.
  void Edited();

 private slots:
  void on_reload_sub_actions_clicked();
  void on_cron_line_editingFinished();
  void on_action_currentIndexChanged(int index);
  void on_cron_presets_currentIndexChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The tests reach the seams below through it; nothing else does.
  friend class ScheduledTaskTestAccess;

  using WorkerFactory = std::unique_ptr<std::thread> (*)(ScheduledTask* task);
  using SystemClockRead = std::int64_t (*)();

  // Carries out the chosen action once; what kept it from doing what it was
  // set to do, as the user should read it, or nothing when it did.
  std::optional<std::string> PerformAction();
  // PerformAction as every run calls it: an exception is a failure too, and
  // a failure is printed.
  std::optional<std::string> CarryOutAction();
  // Applies the field's text to the running task when it is valid; otherwise
  // the task runs on as it ran and the form says why. A stopped task is only
  // stopped again, as a reload does.
  void ApplyExpression();
  // One run handed over by the worker, for the whole second `second` (engine
  // time), posted while run_epoch was `epoch`.
  void RunHandedOver(std::uint64_t epoch, cronkit::TimePoint second);
  void ApplyRefresh(const QString& text, std::uint64_t from_generation);
  // Selects the item of that text; one the host does not list now is kept as
  // an item marked as not available, so that a stored choice is never lost.
  void SelectSubAction(const QString& text);
  void ShowSubActionAvailability();
  // The expression field's text changed, typed or set: its border, the
  // presets list and the explanation follow it.
  void FollowExpression(const QString& text);
  void ShowValidity(bool valid);
  // Shows the preset whose expression is `expression`, else the prompt; no
  // preset is applied by it.
  void ShowMatchingPreset(const std::string& expression);

  // Replaceable so that tests can make thread creation fail and pin the
  // present time; set before any task exists, read on the UI thread.
  static WorkerFactory make_worker;
  static SystemClockRead system_now_us;

  ResourceManager* const host;      // the view's; user-interface thread
  Ui::ScheduledTask* ui = nullptr;  // user-interface thread
  // Guarded by cron_mutex: ticked by the worker, changed by the UI thread.
  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron;
  std::unique_ptr<std::thread> worker;  // user-interface thread; null while stopped
  std::atomic<bool> running{false};     // written by the UI thread, read by the worker
  std::string name = "Untitled";        // user-interface thread
  std::int64_t next_run = 0;            // user-interface thread; µs since the epoch, UTC
  std::int64_t restored_next_run = 0;   // user-interface thread; set once by FromJson
  // User-interface thread: the expression the task runs, from its start to
  // its stop; empty while stopped. The field may hold another text meanwhile,
  // typed and not applied, or rejected: the record keeps what runs.
  std::string applied;
  ExpressionExplainer* explainer = nullptr;  // a child of the task; user-interface thread
  QLabel* sub_action_caption = nullptr;      // a child of the task, never shown; user-interface thread
  // User-interface thread: true while ShowMatchingPreset sets the presets
  // list, whose slot must then not apply what it shows.
  bool showing_preset = false;
  // User-interface thread: the countdown that came while the form was hidden,
  // shown when it is shown.
  std::optional<QString> hidden_countdown;
  mutable std::mutex cron_mutex;

  // Guarded by cron_mutex; written only by the UI thread, which may read it
  // without the lock. A run posted by the worker carries it; a catch-up run
  // (TaskFunction) advances it, so that a run handed over before the catch-up,
  // for a second the catch-up covers, is dropped instead of running again.
  std::uint64_t run_epoch = 0;
  // Guarded by cron_mutex: the second the worker is ticking, for the job that
  // runs inside that tick.
  cronkit::TimePoint ticking_second{};
  // User-interface thread: the second whose run was carried out last. A task
  // runs at most once in any second, also across a stop and start within it.
  std::optional<cronkit::TimePoint> last_run_second;

  // Counts Starts that created a worker. Written by the UI thread before the
  // worker exists; the worker reads it once when it begins (thread creation
  // orders the two). A refresh from an earlier worker carries an older value
  // and is dropped even if the task was started again meanwhile.
  std::uint64_t generation = 0;
  // Lets Stop end the worker's 500 ms wait at once. Held only for the wait.
  std::mutex sleep_mutex;
  std::condition_variable wake_worker;
  // Hand-overs posted by the worker so far; written by the worker, read by
  // tests that need a run or a refresh to be pending.
  std::atomic<std::uint64_t> runs_handed_over{0};
  std::atomic<std::uint64_t> refreshes_handed_over{0};
};
