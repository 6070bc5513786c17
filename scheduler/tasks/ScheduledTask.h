// One user-defined task: its record, its editor form, its own cron scheduler
// and, while it runs, a worker thread that ticks that scheduler. Owned by the
// main view's tab widget; owns its record and scheduler (by value), its form
// (ui, made the first time the task is shown or asked for it) and its worker
// thread. The record is the truth: the form shows it and reports edits into
// it. The host is the view's: the task only uses it, on the user-interface
// thread. The clocks are its owner's too: every read of the present, by the
// worker and by the user-interface thread, goes through them.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TaskRecord.h"
#include "cronkit/clocks.h"
#include "cronkit/cron.h"
#include "cronkit/time.h"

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
  // `clocks` must outlive the task.
  explicit ScheduledTask(ResourceManager* host, QWidget* parent = nullptr,
                         const cronkit::Clocks& clocks = cronkit::Clocks::system());
  ~ScheduledTask() override;

  // The form, built now if it is not yet: the task itself, with the form's
  // fields as its children. Otherwise it is built when the task is first
  // shown, so that tasks nobody looks at have none.
  QWidget* EnsureForm();
  bool HasForm() const { return ui != nullptr; }
  // Makes the form before a first show.
  void setVisible(bool visible) override;
  // What the task file holds of the task, and its run state.
  const TaskRecord& Record() const { return record; }

  void Start();
  void Stop();
  bool IsRunning() const;
  void ReloadCron();
  void RecalculateNextRun();
  void TaskFunction();
  std::string GetName() const;
  void Rename(std::string new_name);
  // The published next run, µs since the epoch, UTC (the task file's form);
  // 0 for none.
  std::int64_t GetNextRun() const;
  // The next run its record held when FromJson made it, before a start could
  // replace it; the epoch for a task that was not restored or whose record
  // had none.
  cronkit::SysTime GetRestoredNextRun() const;
  // Lists the host's sub-actions for the action anew and chooses the first.
  void ReloadSubActions();
  // The expression the record holds: what runs, for a running task; the
  // text as typed, for a stopped one.
  std::string GetCronLine() const;
  // The real second of the task's last run in this session; the epoch before
  // its first.
  cronkit::SysTime GetLastRun() const;
  // Why that run did nothing; none when it did what it was set to do, or
  // before the first run.
  std::optional<std::string> GetLastRunFailure() const;

  nlohmann::json ToJson() const;
  // Never throws; a member it cannot read is skipped and reported, and a task
  // with such a member is not started. Null only if the task itself could not
  // be built.
  static ScheduledTask* FromJson(ResourceManager* host, QWidget* parent, nlohmann::json record,
                                 const cronkit::Clocks& clocks = cronkit::Clocks::system());

  // Runs only on the worker thread.
  void ThreadFunction();

  // A forward jump of the system clock against the steady clock at least this
  // large between two passes of the worker is a suspend or a clock set
  // forward, not a late pass.
  static constexpr cronkit::Duration kClockJump{2'000'000};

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
  // A run was carried out: GetLastRun and GetLastRunFailure tell of it.
  void LastRunChanged();
  // The user changed what the record holds in the form: the expression text,
  // the action or the sub-action.
  void Edited();
  // The system clock jumped forward (a suspend, a clock set forward) past the
  // run planned for the real instant `missed`. The task has been planned from
  // the new time without running; the view decides, for all tasks together,
  // which missed run runs.
  void RunMissedInJump(cronkit::SysTime missed);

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

  // What one worker remembers from pass to pass; the worker's own.
  struct WorkerState {
    std::uint64_t generation = 0;
    QString last_posted;
    bool posted_any = false;
    bool has_previous = false;
    cronkit::SysTime previous_system{};     // at the previous pass
    cronkit::SteadyTime previous_steady{};  // at the previous pass
    cronkit::SysTime planned_real{};        // the real next run seen then; the epoch for none
    cronkit::SysTime last_posted_planned{};  // the real next run of the previous pass
  };
  // One pass of the worker: the tick, the countdown, the hand-overs. Returns
  // how long to wait: until the next whole second of the wall clock.
  std::chrono::microseconds WorkerPass(WorkerState& state);
  // The real next run as the scheduler plans it, a whole second; the start of
  // the present second when it holds no run. Under cron_mutex.
  cronkit::SysTime PlannedRealRunLocked() const;
  // The publication rule: a candidate at least a second from next_run.
  void Publish(cronkit::SysTime candidate);

  // Carries out the chosen action once; what kept it from doing what it was
  // set to do, as the user should read it, or nothing when it did.
  std::optional<std::string> PerformAction();
  // PerformAction as every run calls it: an exception is a failure too, and
  // a failure is printed.
  std::optional<std::string> CarryOutAction();
  // Applies the typed expression to the running task when it is valid; otherwise
  // the task runs on as it ran and the form says why. A stopped task is only
  // stopped again, as a reload does.
  void ApplyExpression();
  // One run handed over by the worker, for the whole wall-clock second
  // `second` that was the real second `real_second`, posted while run_epoch
  // was `epoch`.
  void RunHandedOver(std::uint64_t epoch, cronkit::LocalTime second, cronkit::SysTime real_second);
  // `planned_real`: the real next run the pass saw, published by the rule (a
  // change of zone or a re-plan moves it without a run); the epoch for none.
  void ApplyRefresh(const QString& text, cronkit::SysTime planned_real, std::uint64_t from_generation);
  // A run was carried out in the real second `real_second`: the record and the
  // form tell of it.
  void NoteRunCarriedOut(cronkit::SysTime real_second, const std::optional<std::string>& failure);
  // Makes the form and shows the record in it; edits are taken from then on.
  void BuildForm();
  // The record's action, and the first sub-action the host lists for it, as
  // the form's action list does; for a task without a form.
  void ChooseAction(int action);
  // The record's sub-action by its title, the host's effects action of that
  // title included; one the host does not list now is kept, without one.
  void ChooseSubAction(const std::string& title);
  // Lists the host's sub-actions for `action` in the form's box.
  void FillSubActions(int action);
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

  // Replaceable so that tests can make thread creation fail; set before any
  // task exists, read on the UI thread.
  static WorkerFactory make_worker;

  ResourceManager* const host;  // the view's; user-interface thread
  // The owner's; read by the worker and the user-interface thread.
  const cronkit::Clocks& clocks;
  // User-interface thread: null until the form is built.
  std::unique_ptr<Ui::ScheduledTask> ui;
  // Guarded by cron_mutex: ticked by the worker, changed by the UI thread.
  // Its clock reads `clocks`.
  cronkit::Cron<cronkit::LocalClock, cronkit::NullLock> cron;
  std::unique_ptr<std::thread> worker;  // user-interface thread; null while stopped
  // Written by the UI thread, read by the worker: whether the task runs. Kept
  // beside the record, which only the UI thread touches.
  std::atomic<bool> running{false};
  // User-interface thread. Its expression as typed may differ from the one
  // applied, typed and not applied yet, or rejected: a running task runs, and
  // saves, the applied one.
  TaskRecord record;
  // Made with the form, null before; children of the task; user-interface thread.
  ExpressionExplainer* explainer = nullptr;
  QLabel* sub_action_caption = nullptr;  // never shown
  // User-interface thread: true while ShowMatchingPreset sets the presets
  // list, whose slot must then not apply what it shows.
  bool showing_preset = false;
  // User-interface thread: the countdown that came while the form was hidden
  // or not built, shown when it is shown.
  std::optional<QString> hidden_countdown;
  // User-interface thread: a stop came before the form was made, which then
  // shows no countdown, as after any stop.
  bool countdown_cleared = false;
  mutable std::mutex cron_mutex;

  // Guarded by cron_mutex; written only by the UI thread, which may read it
  // without the lock. A run posted by the worker carries it; a catch-up run
  // (TaskFunction) advances it, so that a run handed over before the catch-up,
  // for a second the catch-up covers, is dropped instead of running again.
  std::uint64_t run_epoch = 0;
  // Guarded by cron_mutex: the second the worker is ticking, for the job that
  // runs inside that tick.
  cronkit::LocalTime ticking_second{};
  cronkit::SysTime ticking_real_second{};  // the same second, real
  // User-interface thread: the wall-clock second whose run was carried out
  // last. A task runs at most once in any second, also across a stop and
  // start within it.
  std::optional<cronkit::LocalTime> last_run_second;
  // User-interface thread: the steady clock at that run. A run for a
  // wall-clock second not after that one, less than kMinRunGap of real time
  // later, is the same real second again (a clock set back onto a matching
  // second right after a run) and does not run.
  cronkit::SteadyTime last_run_steady{};
  static constexpr cronkit::Duration kMinRunGap{1'000'000};

  // Counts Starts that created a worker. Written by the UI thread before the
  // worker exists; the worker reads it once when it begins (thread creation
  // orders the two). A refresh from an earlier worker carries an older value
  // and is dropped even if the task was started again meanwhile.
  std::uint64_t generation = 0;
  // Lets Stop end the worker's wait for the next whole second at once. Held
  // only for the wait.
  std::mutex sleep_mutex;
  std::condition_variable wake_worker;
  // Hand-overs posted by the worker so far; written by the worker, read by
  // tests that need a run or a refresh to be pending.
  std::atomic<std::uint64_t> runs_handed_over{0};
  std::atomic<std::uint64_t> refreshes_handed_over{0};
  // Passes of the worker so far; written by the worker, read by tests.
  std::atomic<std::uint64_t> passes_made{0};
};
