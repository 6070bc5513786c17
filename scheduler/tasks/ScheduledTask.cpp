#include "ScheduledTask.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "CronPresets.h"
#include "DocsLink.h"
#include "ExpressionExplainer.h"
#include "ResourceManager.h"
#include "PluginLog.h"
#include "ReadableColours.h"
#include "TimeUtils.h"
#include "cronkit/diagnose.h"
#include "ui_ScheduledTask.h"

using nlohmann::json;
using pluginlog::Guarded;
using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

constexpr std::int64_t kPublishThresholdUs = 1'000'000;
constexpr cronkit::SysTime kNone{};  // no next run, no last run
// Marks a sub-action item that stands for a stored choice the host does not
// list now.
constexpr int kUnavailableRole = Qt::UserRole + 1;
const char kEffectsNamePattern[] = "^LumoraEffectsPlugin::Action::";
const char kEffectsTitleProperty[] = "LumoraEffectsPlugin::ActionTitle";
const char kInvalidExpressionStyle[] = "border:2px solid red";
const char kRecordError[] = "Cannot read task record: ";
// The explainer's rows, below the form's spacer row.
constexpr int kExplainerFirstRow = 7;

constexpr int kLoadProfile = TaskRecord::kLoadProfile;
constexpr int kLightsOff = TaskRecord::kLightsOff;
constexpr int kEffectsAction = TaskRecord::kEffectsAction;

// One item the host lists for an action: its title and, for an effects
// action, the object name of the host's action.
struct SubActionChoice {
  QString title;
  QString object_name;
};

std::unique_ptr<std::thread> SpawnWorker(ScheduledTask* task) {
  return std::make_unique<std::thread>(&ScheduledTask::ThreadFunction, task);
}

// Stored values come from records as well, so any pair of 64-bit values must
// compare without overflow; a difference beyond the 64-bit range is a move.
bool MovesAtLeastASecond(cronkit::SysTime candidate, cronkit::SysTime published) {
  std::int64_t diff = 0;
  if (__builtin_sub_overflow(candidate.time_since_epoch().count(), published.time_since_epoch().count(), &diff))
    return true;
  return diff >= kPublishThresholdUs || diff <= -kPublishThresholdUs;
}

std::vector<QMainWindow*> AllMainWindows() {
  std::vector<QMainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(widget)) windows.push_back(window);
  return windows;
}

// The list a MainWindowsHeld keeps; user-interface thread only.
const std::vector<QMainWindow*>* g_held_main_windows = nullptr;

// The application's main windows, where the effects plugin publishes its
// actions. Qt finds top-level widgets by walking every widget there is.
std::vector<QMainWindow*> MainWindows() {
  if (g_held_main_windows) return *g_held_main_windows;
  return AllMainWindows();
}

// What the host lists for `action`, in its order; nothing without a host.
std::vector<SubActionChoice> SubActionChoices(ResourceManager* host, int action) {
  std::vector<SubActionChoice> choices;
  if (!host) return choices;
  switch (action) {
    case kLoadProfile: {
      const ::ProfileStore* store = host->ProfileStore();
      if (!store) break;
      for (const std::string& profile : store->profileNames) choices.push_back({QString::fromStdString(profile), {}});
      break;
    }
    case kEffectsAction: {
      const QRegularExpression pattern(QString::fromLatin1(kEffectsNamePattern));
      for (QMainWindow* window : MainWindows())
        for (QAction* action_found : window->findChildren<QAction*>(pattern))
          choices.push_back({action_found->property(kEffectsTitleProperty).toString(), action_found->objectName()});
      break;
    }
    default:
      break;
  }
  return choices;
}

// The action list's index for a record's "action": numbers outside 0 to 2,
// however large, select nothing; the library's conversion would wrap them.
int ActionIndex(const json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    return (d > -1.0 && d < 3.0) ? static_cast<int>(d) : -1;  // NaN fails both
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u <= 2 ? static_cast<int>(u) : -1;
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    return (i >= 0 && i <= 2) ? static_cast<int>(i) : -1;
  }
  const int index = value.get<int>();  // booleans; any other type throws
  return (index >= 0 && index <= 2) ? index : -1;
}

// A record's "next_run". Values that no 64-bit count can hold are unusable
// rather than silently wrapped (or, for floating point, undefined).
std::int64_t NextRunValue(const json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // [-2^63, 2^63): the doubles whose truncation fits; NaN fails both.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      throw std::out_of_range("next_run is outside the range of a 64-bit count");
    return static_cast<std::int64_t>(d);
  }
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw std::out_of_range("next_run is outside the range of a 64-bit count");
  return value.get<std::int64_t>();
}

}  // namespace

ScheduledTask::MainWindowsHeld::MainWindowsHeld() : previous_(g_held_main_windows), windows_(AllMainWindows()) {
  g_held_main_windows = &windows_;
}

ScheduledTask::MainWindowsHeld::~MainWindowsHeld() { g_held_main_windows = previous_; }

ScheduledTask::WorkerFactory ScheduledTask::make_worker = &SpawnWorker;

ScheduledTask::ScheduledTask(ResourceManager* host, QWidget* parent, const cronkit::Clocks& clocks)
    : QWidget(parent), host(host), clocks(clocks), cron(cronkit::LocalClock(clocks)) {
  // The form's name, which the task has before its form is made.
  setObjectName(QStringLiteral("ScheduledTask"));
  // A new task has the first sub-action the host lists, as its form shows.
  ReloadSubActions();
}

ScheduledTask::~ScheduledTask() {
  // The worker is joined here, while the form it posts to still exists.
  Guarded("Stopping the task", [this] { Stop(); });
}

QWidget* ScheduledTask::EnsureForm() {
  if (!ui) BuildForm();
  return this;
}

void ScheduledTask::BuildForm() {
  // setupUi gives the widget the form's designed size, which is for a form
  // of its own: a page keeps the place its tab widget gave it.
  const QRect placed = geometry();
  ui = std::make_unique<Ui::ScheduledTask>();
  ui->setupUi(this);
  if (parentWidget()) setGeometry(placed);
  docslink::ShowHelpLink(ui->label);
  readable::KeepHelpLinkReadable(ui->label, docslink::HelpUrl());
  // The sub-action box has no caption drawn; assistive technology reads a
  // combo box's label from the label tied to it, and this one says what it
  // lists (set with the action).
  sub_action_caption = new QLabel(this);
  sub_action_caption->setObjectName(QStringLiteral("label_sub_action"));
  sub_action_caption->setBuddy(ui->sub_action);
  sub_action_caption->hide();
  // The task file holds expressions of any length; the field's default limit
  // of 32767 characters would cut a longer one silently, and save it cut.
  ui->cron_line->setMaxLength(std::numeric_limits<int>::max());
  ui->cron_line->setText(QString::fromStdString(record.expression));
  ui->cron_presets->addItem(QStringLiteral("Choose a preset..."));
  for (const auto& preset : CRON_PRESETS) ui->cron_presets->addItem(QString::fromStdString(preset.first));
  // The first item lists the profiles; another action lists its own.
  ui->action->addItems(
      {QStringLiteral("Load profile"), QStringLiteral("Lights Off"), QStringLiteral("Effects plugin action")});
  ui->action->setCurrentIndex(record.action);
  SelectSubAction(QString::fromStdString(record.sub_action));
  if (record.sub_action.empty()) ui->sub_action->setCurrentIndex(-1);
  // The list of now may name another host action of the same title.
  record.effects_action = ui->sub_action->currentData(Qt::UserRole).toString().toStdString();
  // A new task shows the presets prompt although its expression is a
  // preset's; any other expression shows its preset and its validity.
  if (record.expression != TaskRecord::kDefaultExpression) {
    ShowValidity(!cronkit::diagnose(record.expression));
    ShowMatchingPreset(record.expression);
  }
  // As a stop left it; a countdown that came meanwhile waits for the show.
  if (countdown_cleared) ui->next_run->setText(QString());
  explainer = new ExpressionExplainer(this, ui->gridLayout, kExplainerFirstRow, ui->cron_line, clocks);
  if (IsRunning()) explainer->RunsExpression(record.applied);
  if (record.last_run != kNone) explainer->RunCarriedOut(record.last_run, record.last_run_failure);

  // Connected once the form shows the record: filling it is not an edit.
  connect(ui->cron_line, &QLineEdit::textChanged, this, [this](const QString& text) {
    Guarded("Taking the expression", [this, &text] { record.expression = text.toStdString(); });
    FollowExpression(text);
  });
  connect(ui->cron_line, &QLineEdit::textChanged, this, &ScheduledTask::Edited);
  connect(ui->action, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    record.action = index;
    emit Edited();
  });
  connect(ui->sub_action, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    Guarded("Showing the sub-action", [this] {
      record.sub_action = ui->sub_action->currentText().toStdString();
      record.effects_action = ui->sub_action->currentData(Qt::UserRole).toString().toStdString();
      ShowSubActionAvailability();
    });
    emit Edited();
  });
}

void ScheduledTask::Start() {
  if (worker) return;
  const std::string expression = record.expression;
  bool valid = false;
  {
    std::lock_guard<std::mutex> lock(cron_mutex);
    valid = cron.add_schedule(record.name, expression, [this](const cronkit::TaskInformation&) {
      // On the worker, inside tick, so under cron_mutex: post and go on, never
      // wait for the UI.
      const std::uint64_t epoch = run_epoch;
      const cronkit::LocalTime second = ticking_second;
      const cronkit::SysTime real_second = ticking_real_second;
      QMetaObject::invokeMethod(
          this, [this, epoch, second, real_second] { RunHandedOver(epoch, second, real_second); },
          Qt::QueuedConnection);
      runs_handed_over.fetch_add(1);
    });
  }
  if (ui) ShowValidity(valid);
  if (!valid) return;
  // Before the publication below: its save records what runs.
  record.applied = expression;

  ++generation;
  // Running before the publication: the save that NextRunChanged triggers must
  // record the task as running, or a restart would bring it back stopped. And
  // published before the worker exists, so that its first tick cannot move
  // the next run first.
  running = true;
  RecalculateNextRun();
  try {
    worker = make_worker(this);
  } catch (const std::exception& e) {
    running = false;
    record.applied.clear();
    {
      std::lock_guard<std::mutex> lock(cron_mutex);
      cron.clear_tasks();
    }
    PrintLine({"[LumoraSchedulerPlugin] Cannot start task thread: ", Outside(e.what())});
    return;
  }
  if (explainer) explainer->RunsExpression(record.applied);
  emit TaskState(true);
}

void ScheduledTask::Stop() {
  if (worker) {
    {
      std::lock_guard<std::mutex> lock(sleep_mutex);
      running = false;
    }
    wake_worker.notify_all();
    if (worker->joinable()) worker->join();
    worker.reset();
  }
  running = false;
  record.applied.clear();
  {
    std::lock_guard<std::mutex> lock(cron_mutex);
    cron.clear_tasks();
  }
  hidden_countdown.reset();
  if (ui)
    ui->next_run->setText(QString());
  else
    countdown_cleared = true;
  if (explainer) explainer->RunsExpression(std::nullopt);
  emit TaskState(false);
}

bool ScheduledTask::IsRunning() const { return running.load(); }

void ScheduledTask::ReloadCron() {
  const bool was_running = IsRunning();
  // An edit never stops a task: a rejected text is not applied, and the task
  // runs on as it ran; the form shows why (FollowExpression). Only Stop stops.
  if (was_running && cronkit::diagnose(record.expression)) return;
  Stop();
  if (was_running) Start();
}

void ScheduledTask::RecalculateNextRun() {
  cronkit::SysTime candidate{};
  {
    std::lock_guard<std::mutex> lock(cron_mutex);
    candidate = PlannedRealRunLocked();
  }
  Publish(candidate);
}

cronkit::SysTime ScheduledTask::PlannedRealRunLocked() const {
  cronkit::SysTime run{};
  if (cron.next_real_run(run)) return run;
  return cronkit::start_of_second(cron.clock().system_now());
}

void ScheduledTask::Publish(cronkit::SysTime candidate) {
  if (!MovesAtLeastASecond(candidate, record.next_run)) return;
  record.next_run = candidate;
  emit NextRunChanged();
}

void ScheduledTask::TaskFunction() {
  // A failing action must not keep the schedule from moving on.
  std::optional<std::string> failure;
  Guarded("Task action", [this, &failure] { failure = CarryOutAction(); });
  Guarded("Task follow-up", [this, &failure] {
    cronkit::SysTime real_second{};
    {
      std::lock_guard<std::mutex> lock(cron_mutex);
      // This run stands for every run of this task up to the present second:
      // one the worker handed over already is dropped, and the next regular
      // run is searched from the whole second after now.
      ++run_epoch;
      last_run_second = cronkit::start_of_second(cron.clock().now());
      last_run_steady = clocks.steady_now();
      real_second = cronkit::start_of_second(cron.clock().system_now());
      cron.recalculate_all();
    }
    NoteRunCarriedOut(real_second, failure);
    RecalculateNextRun();
  });
}

void ScheduledTask::RunHandedOver(std::uint64_t epoch, cronkit::LocalTime second, cronkit::SysTime real_second) {
  if (epoch != run_epoch) return;  // a catch-up run took its place
  if (last_run_second == second) return;  // this second had its run
  const cronkit::SteadyTime steady = clocks.steady_now();
  // A clock set back onto a matching second right after a run: the same real
  // second must not run twice.
  if (last_run_second && second <= *last_run_second && steady - last_run_steady < kMinRunGap) {
    Guarded("Task follow-up", [this] { RecalculateNextRun(); });
    return;
  }
  last_run_second = second;
  last_run_steady = steady;
  std::optional<std::string> failure;
  Guarded("Task action", [this, &failure] { failure = CarryOutAction(); });
  // The worker's tick has searched the next run already, from the whole second
  // after this one; searching again here, later, could step over a second.
  Guarded("Task follow-up", [this, real_second, &failure] {
    NoteRunCarriedOut(real_second, failure);
    RecalculateNextRun();
  });
}

void ScheduledTask::NoteRunCarriedOut(cronkit::SysTime real_second, const std::optional<std::string>& failure) {
  record.last_run = real_second;
  record.last_run_failure = failure;
  if (explainer) explainer->RunCarriedOut(real_second, failure);
  emit LastRunChanged();
}

std::optional<std::string> ScheduledTask::CarryOutAction() {
  std::optional<std::string> failure;
  try {
    failure = PerformAction();
  } catch (const std::exception& e) {
    failure = std::string("the action failed: ") + e.what();
  } catch (...) {
    failure = "the action failed";
  }
  // The reason quotes names from outside (a profile, an effect).
  if (failure) PrintLine({"Scheduled task run failed [", Outside(record.name), "]: ", Outside(*failure)});
  return failure;
}

std::optional<std::string> ScheduledTask::PerformAction() {
  if (!host) return std::nullopt;  // without a host there is nothing to act on

  switch (record.action) {
    case kLoadProfile: {
      const std::string& profile = record.sub_action;
      PrintLine({"Scheduled task run: load profile [", Outside(profile), "]"});
      bool activated = false;
      if (::ProfileStore* store = host->ProfileStore()) activated = store->ActivateProfile(profile);
      const std::vector<DeviceController*> controllers = host->ListControllers();
      for (DeviceController* controller : controllers)
        if (controller) controller->PushLEDs();
      if (activated) return std::nullopt;
      if (profile.empty()) return std::string("no profile is chosen: nothing changed");
      return "profile \u201C" + profile + "\u201D is not available: nothing changed";
    }
    case kLightsOff: {
      const std::vector<DeviceController*> controllers = host->ListControllers();
      bool any = false;
      for (DeviceController* controller : controllers) {
        if (!controller) continue;
        controller->FillAll(0);
        controller->PushLEDs();
        any = true;
      }
      if (!any) return std::string("the host has no device to switch off: nothing changed");
      return std::nullopt;
    }
    case kEffectsAction: {
      const std::string& title = record.sub_action;
      const std::string not_available = "effects action \u201C" + title + "\u201D is not available: nothing changed";
      const QString object_name = QString::fromStdString(record.effects_action);
      if (object_name.isEmpty())
        return title.empty() ? std::string("no effects action is chosen: nothing changed") : not_available;
      // Collected first: a triggered action may close another window.
      std::vector<QPointer<QAction>> targets;
      for (QMainWindow* window : MainWindows())
        if (auto* action = window->findChild<QAction*>(object_name)) targets.emplace_back(action);
      if (targets.empty()) return not_available;
      for (const QPointer<QAction>& action : targets)
        if (action) action->activate(QAction::Trigger);
      return std::nullopt;
    }
    default:
      return std::string("no action is chosen: nothing changed");
  }
}

std::string ScheduledTask::GetName() const { return record.name; }

void ScheduledTask::Rename(std::string new_name) {
  record.name = std::move(new_name);
  emit Renamed(record.name);
}

std::int64_t ScheduledTask::GetNextRun() const { return record.next_run.time_since_epoch().count(); }

cronkit::SysTime ScheduledTask::GetRestoredNextRun() const { return record.restored_next_run; }

void ScheduledTask::ReloadSubActions() {
  // With a form, its box lists them and the record follows its choice.
  if (ui) {
    FillSubActions(ui->action->currentIndex());
    return;
  }
  const std::vector<SubActionChoice> choices = SubActionChoices(host, record.action);
  record.sub_action = choices.empty() ? std::string() : choices.front().title.toStdString();
  record.effects_action = choices.empty() ? std::string() : choices.front().object_name.toStdString();
}

void ScheduledTask::FillSubActions(int action) {
  ui->sub_action->clear();
  for (const SubActionChoice& choice : SubActionChoices(host, action))
    ui->sub_action->addItem(choice.title, choice.object_name.isEmpty() ? QVariant() : QVariant(choice.object_name));
}

void ScheduledTask::ChooseAction(int action) {
  // The same action lists nothing anew, as the form's list does.
  if (action == record.action) return;
  record.action = action;
  ReloadSubActions();
}

void ScheduledTask::ChooseSubAction(const std::string& title) {
  const QString wanted = QString::fromStdString(title);
  for (const SubActionChoice& choice : SubActionChoices(host, record.action)) {
    if (choice.title != wanted) continue;
    record.sub_action = title;
    record.effects_action = choice.object_name.toStdString();
    return;
  }
  // Nothing chosen is nothing to keep.
  if (title.empty()) return;
  // Kept under its own title, so that the record writes it back unchanged and
  // a run asks the host for it; an effects run triggers nothing.
  record.sub_action = title;
  record.effects_action.clear();
}

std::string ScheduledTask::GetCronLine() const {
  // What runs, for a running task: a text typed and not applied, or rejected,
  // must not change what runs after a restart.
  return IsRunning() ? record.applied : record.expression;
}

cronkit::SysTime ScheduledTask::GetLastRun() const { return record.last_run; }

std::optional<std::string> ScheduledTask::GetLastRunFailure() const { return record.last_run_failure; }

json ScheduledTask::ToJson() const {
  json stored;
  stored["cron_line"] = GetCronLine();
  stored["run"] = IsRunning();
  stored["action"] = record.action;
  stored["name"] = record.name;
  stored["next_run"] = GetNextRun();
  if (TaskRecord::HasSubAction(record.action)) stored["sub_action"] = record.sub_action;
  return stored;
}

ScheduledTask* ScheduledTask::FromJson(ResourceManager* host, QWidget* parent, json record,
                                       const cronkit::Clocks& clocks) {
  std::unique_ptr<ScheduledTask> task;
  try {
    task = std::make_unique<ScheduledTask>(host, parent, clocks);
  } catch (const std::exception& e) {
    PrintLine({kRecordError, Outside(e.what())});
    return nullptr;
  }
  if (!record.is_object()) return task.release();

  // Each member on its own: an unreadable one is reported and skipped, and
  // marks the record as damaged.
  bool damaged = false;
  auto apply = [&](const char* key, auto&& use) {
    const auto member = record.find(key);
    if (member == record.end()) return;
    try {
      use(*member);
    } catch (const std::exception& e) {
      damaged = true;
      Guarded("Reporting a task record", [&] { PrintLine({kRecordError, Outside(e.what())}); });
    }
  };
  ScheduledTask& t = *task;
  // Into the record alone: the form, when it is made, shows it.
  apply("cron_line", [&](const json& v) { t.record.expression = v.get<std::string>(); });
  apply("action", [&](const json& v) { t.ChooseAction(ActionIndex(v)); });
  apply("sub_action", [&](const json& v) { t.ChooseSubAction(v.get<std::string>()); });
  apply("next_run", [&](const json& v) {
    t.record.next_run = cronkit::SysTime{cronkit::Duration{NextRunValue(v)}};
    t.record.restored_next_run = t.record.next_run;
  });
  apply("name", [&](const json& v) { t.record.name = v.get<std::string>(); });
  bool run = false;
  apply("run", [&](const json& v) { run = v.get<bool>(); });

  // A damaged record has defaults in place of what it lost; such a task must
  // not start on its own.
  if (run && !damaged) Guarded("Starting a restored task", [&] { t.Start(); });
  return task.release();
}

void ScheduledTask::ThreadFunction() {
  PrintLine("[LumoraSchedulerPlugin] Task thread started");
  WorkerState state;
  state.generation = generation;
  while (running.load()) {
    const std::chrono::microseconds wait = WorkerPass(state);
    std::unique_lock<std::mutex> lock(sleep_mutex);
    wake_worker.wait_for(lock, wait, [this] { return !running.load(); });
  }
  PrintLine("[LumoraSchedulerPlugin] Task thread stopped");
}

std::chrono::microseconds ScheduledTask::WorkerPass(WorkerState& state) {
  // Until the next whole second: runs are planned on whole seconds and the
  // countdown, which counts whole seconds to such a run, changes there too.
  std::chrono::microseconds wait{cronkit::kMicrosPerSecond};
  try {
    QString text;
    cronkit::SysTime planned_real{};
    std::optional<cronkit::SysTime> missed;
    bool ran = false;
    {
      std::lock_guard<std::mutex> lock(cron_mutex);
      const cronkit::SysTime system = cron.clock().system_now();
      const cronkit::SteadyTime steady = clocks.steady_now();
      // The one place that tells a jump of the clock from a late pass: the
      // system clock moved on further than the steady clock, which stands
      // still while the machine sleeps and is not set.
      if (state.has_previous &&
          (system - state.previous_system) - (steady - state.previous_steady) >= kClockJump) {
        // As a restart after the same gap: nothing runs late here, every run
        // is planned from now, and the view picks the one missed run to run.
        if (state.planned_real != kNone && state.planned_real < system) missed = state.planned_real;
        cron.recalculate_all();
      }
      state.has_previous = true;
      state.previous_system = system;
      state.previous_steady = steady;

      const cronkit::LocalTime now = cron.clock().now();
      // Ticked with the second that has begun: a tick at the start of a
      // second is then a whole second after the previous one and is not
      // held back to it, and the next run is searched from the whole second
      // after this one.
      ticking_second = cronkit::start_of_second(now);
      ticking_real_second = cronkit::start_of_second(system);
      ran = cron.tick(ticking_second) != 0;
      text = TimeUtils::nextRun(cron);
      cronkit::SysTime run{};
      planned_real = cron.next_real_run(run) ? run : kNone;
      state.planned_real = planned_real;
      wait = (ticking_second + std::chrono::seconds{1}) - now;  // (0, 1 s]
    }
    if (missed) {
      const cronkit::SysTime at = *missed;
      const std::uint64_t my_generation = state.generation;
      QMetaObject::invokeMethod(
          this,
          [this, at, my_generation] {
            if (running.load() && my_generation == generation) emit RunMissedInJump(at);
          },
          Qt::QueuedConnection);
    }
    // The real next run goes along when it moved without a run (a zone
    // change, a re-plan); a run handed over publishes it itself, also when
    // it is dropped.
    const bool moved = !ran && MovesAtLeastASecond(planned_real, state.last_posted_planned);
    state.last_posted_planned = planned_real;
    if (!moved) planned_real = kNone;
    if (!state.posted_any || text != state.last_posted || moved) {
      const std::uint64_t my_generation = state.generation;
      QMetaObject::invokeMethod(
          this, [this, text, planned_real, my_generation] { ApplyRefresh(text, planned_real, my_generation); },
          Qt::QueuedConnection);
      refreshes_handed_over.fetch_add(1);
      state.last_posted = text;
      state.posted_any = true;
    }
  } catch (const std::exception& e) {
    PrintLine({"[LumoraSchedulerPlugin] Task thread pass failed: ", Outside(e.what())});
  }
  passes_made.fetch_add(1);
  return wait;
}

void ScheduledTask::ApplyRefresh(const QString& text, cronkit::SysTime planned_real, std::uint64_t from_generation) {
  // Late refreshes, after a Stop or from an earlier worker, are dropped.
  if (!running.load() || from_generation != generation) return;
  // A zone change or a re-plan moves the real next run without a run.
  if (planned_real != kNone) Guarded("Publishing the next run", [this, planned_real] { Publish(planned_real); });
  // A label's new text is an accessible event; a form nobody sees sends none
  // each second, and shows the latest text when it is shown.
  if (!ui || !isVisible()) {
    hidden_countdown = text;
    return;
  }
  if (ui->next_run->text() != text) ui->next_run->setText(text);
}

void ScheduledTask::setVisible(bool visible) {
  // Before Qt shows it: the form's widgets are shown with it, and the
  // explainer sees the show.
  if (visible && !ui) Guarded("Building the task form", [this] { BuildForm(); });
  QWidget::setVisible(visible);
}

void ScheduledTask::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown along with its window, without a show of its own: the explainer
  // missed the show the form was made in.
  if (!ui) Guarded("Building the task form", [this] {
      BuildForm();
      explainer->FormShown();
    });
  if (!hidden_countdown) return;
  ui->next_run->setText(*hidden_countdown);
  hidden_countdown.reset();
}

void ScheduledTask::on_reload_sub_actions_clicked() {
  Guarded("Reloading the sub-actions", [this] {
    // A fresh list, but the choice stays: the next run must do what it did.
    const QString chosen = ui->sub_action->currentText();
    ReloadSubActions();
    if (!chosen.isEmpty()) SelectSubAction(chosen);
  });
}

void ScheduledTask::SelectSubAction(const QString& text) {
  const int index = ui->sub_action->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    ui->sub_action->setCurrentIndex(index);
    return;
  }
  // Nothing chosen is nothing to keep.
  if (text.isEmpty()) return;
  // Kept under its own text, so that the record writes it back unchanged and
  // a run asks the host for it; no item data, so an effects run triggers
  // nothing.
  ui->sub_action->addItem(style()->standardIcon(QStyle::SP_MessageBoxWarning), text);
  const int kept = ui->sub_action->count() - 1;
  ui->sub_action->setItemData(kept, true, kUnavailableRole);
  ui->sub_action->setItemData(kept, QStringLiteral("Not available in the host now"), Qt::ToolTipRole);
  ui->sub_action->setCurrentIndex(kept);
  ShowSubActionAvailability();
}

void ScheduledTask::ShowSubActionAvailability() {
  const bool unavailable = ui->sub_action->currentData(kUnavailableRole).toBool();
  ui->sub_action->setToolTip(unavailable ? QStringLiteral("\u201C%1\u201D is not available in the host now")
                                               .arg(ui->sub_action->currentText())
                                         : QString());
}

void ScheduledTask::on_cron_line_editingFinished() {
  Guarded("Applying the expression", [this] { ApplyExpression(); });
}

void ScheduledTask::ApplyExpression() {
  // Nothing new to apply: a focus change does not restart a running task.
  if (IsRunning() && record.expression == record.applied) return;
  ReloadCron();
}

void ScheduledTask::on_action_currentIndexChanged(int index) {
  Guarded("Changing the action", [this, index] {
    const bool visible = TaskRecord::HasSubAction(index);
    ui->sub_action->setVisible(visible);
    ui->reload_sub_actions->setVisible(visible);
    // Named by what they list and reload; the box has no caption of its own.
    const bool effects = index == kEffectsAction;
    const QString listed = effects ? QStringLiteral("Effect") : QStringLiteral("Profile");
    ui->sub_action->setAccessibleName(listed);
    sub_action_caption->setText(listed);
    ui->reload_sub_actions->setAccessibleName(effects ? QStringLiteral("Reload effects")
                                                      : QStringLiteral("Reload profiles"));
    ui->reload_sub_actions->setToolTip(effects ? QStringLiteral("Reload effect list")
                                               : QStringLiteral("Reload profile list"));
    FillSubActions(index);
  });
}

void ScheduledTask::FollowExpression(const QString& text) {
  Guarded("Checking the expression", [this, &text] {
    const std::string expression = text.toStdString();
    const std::optional<std::string> diagnosis = cronkit::diagnose(expression);
    ShowValidity(!diagnosis);
    ShowMatchingPreset(expression);
    explainer->ExpressionChanged(expression, diagnosis);
  });
}

void ScheduledTask::ShowValidity(bool valid) {
  const QString style = valid ? QString() : QString::fromLatin1(kInvalidExpressionStyle);
  // A style sheet set, even the same one again, restyles the field.
  if (ui->cron_line->styleSheet() != style) ui->cron_line->setStyleSheet(style);
}

void ScheduledTask::ShowMatchingPreset(const std::string& expression) {
  int index = 0;
  for (const auto& preset : CRON_PRESETS) {
    if (preset.second != expression) continue;
    // -1 while the form is made and has not listed the presets yet.
    index = std::max(0, ui->cron_presets->findText(QString::fromStdString(preset.first),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
    break;
  }
  if (ui->cron_presets->currentIndex() == index) return;
  const QScopedValueRollback<bool> showing(showing_preset, true);
  ui->cron_presets->setCurrentIndex(index);
}

void ScheduledTask::on_cron_presets_currentIndexChanged(int index) {
  if (showing_preset) return;
  if (index == 0) {
    // The prompt is no preset: the list goes back to what the text is.
    Guarded("Showing the preset", [this] { ShowMatchingPreset(record.expression); });
    return;
  }
  Guarded("Applying a preset", [this] {
    const auto preset = CRON_PRESETS.find(ui->cron_presets->currentText().toStdString());
    if (preset == CRON_PRESETS.end()) return;
    ui->cron_line->setText(QString::fromStdString(preset->second));
    ReloadCron();
  });
}
