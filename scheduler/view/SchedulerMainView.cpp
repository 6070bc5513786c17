#include "SchedulerMainView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Announcer.h"
#include "BulkTabs.h"
#include "ClockJumpSettling.h"
#include "CloseUndo.h"
#include "FocusOrder.h"
#include "HostActions.h"
#include "MessageBars.h"
#include "MissedRunRule.h"
#include "PluginInfo.h"
#include "PlaceSetting.h"
#include "PlainToolTip.h"
#include "PluginLog.h"
#include "ReadableColours.h"
#include "SaveDebounce.h"
#include "ScheduledTask.h"
#include "SchedulerSettings.h"
#include "TabBarAccessible.h"
#include "TabBarScroll.h"
#include "TabHeader.h"
#include "TabLayoutGate.h"
#include "TaskFinder.h"
#include "TaskList.h"
#include "TaskListModel.h"
#include "TaskListText.h"
#include "TaskRecordJson.h"
#include "ui_SchedulerMainView.h"

using pluginlog::Guarded;
using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

// The saved list's records, moved out: the document is not needed afterwards.
std::vector<nlohmann::json> RestoreItems(nlohmann::json doc) {
  std::vector<nlohmann::json> items;
  if (!doc.is_array()) return items;  // null: nothing could be read
  items.reserve(doc.size());
  for (auto& item : doc) items.push_back(std::move(item));
  return items;
}

bool LastRunFailed(const TaskRecord& record) {
  return record.last_run != cronkit::SysTime{} && record.last_run_failure.has_value();
}

// Why the task's last run did nothing, for its tab; none after a run that did
// what it was set to do, or before the first.
std::optional<QString> LastRunFailure(const TaskRecord& record) {
  if (!LastRunFailed(record)) return std::nullopt;
  return QString::fromStdString(*record.last_run_failure);
}

// A tab's name for assistive technology: the task, whether it runs and
// whether its last run failed.
QString TabName(const TaskRecord& record) {
  return QString::fromStdString(record.name) +
         (record.running ? QStringLiteral(", running") : QStringLiteral(", stopped")) +
         (LastRunFailed(record) ? QStringLiteral(", last run failed") : QString());
}

const char kLoadingText[] = "Loading your tasks\u2026";
const char kNoTaskText[] = "You have no task.\n You can add one by clicking the Schedule button.";

// Seconds with a millisecond's precision.
std::string SecondsText(qint64 ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

int SchedulerMainView::restore_delay_ms = 2000;

SchedulerMainView::SchedulerMainView(ResourceManager* resource_manager, QWidget* parent, const cronkit::Clocks& clock_set)
    : QWidget(parent),
      host(resource_manager),
      settings(resource_manager),
      ui(new Ui::SchedulerMainView),
      tasks(new TaskList(resource_manager, clock_set, this)) {
  // Before the tab bar exists: its accessible interface is made once.
  tabbaraccessible::Install();
  ui->setupUi(this);
  // The panel's spoken channel, a child; its parts reach it by Announcer::Announce.
  new Announcer(this);
  ui->tabs->clear();

  ui->tabs->setTabsClosable(true);
  // The shown form's run times change each second; the bar is measured and
  // painted again only when one of them changes what the tab widget lays out.
  new TabLayoutGate(ui->tabs);
  // On the tab bar alone: a style sheet on the tab widget would put every
  // widget of every task's form through style-sheet polish, which took a
  // quarter of a restore of many tasks.
  ui->tabs->tabBar()->setStyleSheet(
      "QTabBar::close-button{image:url(:images/close.png);}\n"
      "QTabBar::tab:hover {text-decoration: underline;}");

  // Beside the tabs, where no scrolling of the tab bar takes its buttons away.
  auto* corner = new QWidget(ui->tabs);
  corner->setObjectName(QStringLiteral("corner_buttons"));
  auto* corner_layout = new QHBoxLayout(corner);
  corner_layout->setContentsMargins(0, 0, 0, 0);
  corner_layout->setSpacing(2);
  ui->tabs->setCornerWidget(corner, Qt::TopRightCorner);

  auto* menu = new QMenu(this);

  // Until the restore has read the file, the tasks are on their way, not none.
  placeholder = new QLabel(QString::fromUtf8(host ? kLoadingText : kNoTaskText));
  placeholder->setObjectName(QStringLiteral("placeholder"));
  placeholder->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // Made on the tab bar, so that assistive technology finds it under its tab from the start.
  auto* schedule = new QPushButton("Schedule", ui->tabs->tabBar());

  ui->tabs->addTab(placeholder, QString());
  ui->tabs->tabBar()->setTabButton(0, QTabBar::RightSide, schedule);
  ui->tabs->setTabEnabled(0, false);
  // The disabled tab's page is drawn disabled, too faint for what it says.
  readable::KeepDisabledTextReadable(placeholder);
  ui->tabs->tabBar()->setAccessibleTabName(0, QStringLiteral("Add a task"));
  schedule->setMenu(menu);

  // The panel's own keys: they work while the focus is in the panel and leave
  // the host's keys alone everywhere else. Listed in the menu with their keys.
  auto add_action = [this, menu](const QString& text, QList<QKeySequence> keys, auto slot) {
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    menu->addAction(action);
    return action;
  };
  QAction* new_task = add_action("New task", QKeySequence::keyBindings(QKeySequence::New), &SchedulerMainView::AddTabSlot);
  QAction* find = add_action("Find task\u2026", QKeySequence::keyBindings(QKeySequence::Find), &SchedulerMainView::FindSlot);
  rename_action = add_action("Rename task", {QKeySequence(Qt::Key_F2)}, [this] {
    Guarded("Renaming a task", [this] {
      if (ScheduledTask* task = CurrentTask())
        if (TabHeader* header = HeaderOf(task->Id())) header->EditName();
    });
  });
  close_action = add_action("Close task", QKeySequence::keyBindings(QKeySequence::Close), [this] {
    Guarded("Closing a task", [this] {
      if (ScheduledTask* task = CurrentTask()) CloseTask(task->Id());
    });
  });
  add_action("Save tasks", QKeySequence::keyBindings(QKeySequence::Save), [this] { ui->save->click(); });
  // The place of the sun tasks, kept beside the task file.
  placesetting::Load(settings.SettingsFolder());
  auto* place = new QAction("Set place\u2026", this);
  place->setObjectName(QStringLiteral("set_place"));
  connect(place, &QAction::triggered, this, [this] {
    Guarded("Setting the place", [this] { placesetting::Open(this, settings.SettingsFolder()); });
  });
  menu->addAction(place);
  menu->addSeparator();
  auto* about = new QAction("About", this);
  connect(about, &QAction::triggered, this, &SchedulerMainView::AboutSlot);
  menu->addAction(about);

  // The corner's buttons do what their actions do, and say their keys.
  auto add_corner_button = [corner, corner_layout](const char* object_name, const QString& text,
                                                   const QString& what, QAction* action) {
    auto* button = new QToolButton(corner);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setText(text);
    button->setAccessibleName(what);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(what, action->shortcut().toString(QKeySequence::NativeText)));
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    corner_layout->addWidget(button);
  };
  add_corner_button("new_task", QStringLiteral("+"), new_task->text(), new_task);
  add_corner_button("find_task", QStringLiteral("Find"), QStringLiteral("Find a task"), find);

  // The bar's scroll arrows are no Tab stops of their own: the arrow keys on
  // the bar go from tab to tab and scroll it with them.
  for (QToolButton* arrow : ui->tabs->tabBar()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
    arrow->setFocusPolicy(Qt::NoFocus);
  // "Schedule" may be scrolled out of the bar's view when Tab reaches it.
  tabbarscroll::KeepFocusInView(ui->tabs->tabBar());
  FollowCurrentTab();
  connect(ui->tabs, &QTabWidget::currentChanged, this, [this] { Guarded("Showing a task", [this] { FollowCurrentTab(); }); });
  // The focus put into another tab's header, by a click or by assistive
  // technology, shows that tab: what the focus is on is what the user sees.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    Guarded("Showing a task", [this, now] { ShowTabOf(now); });
  });

  // A child timer: destroying the view before it fires cancels the restore.
  restore_timer = new QTimer(this);
  // Named so that code loading the plugin can wait for the restore.
  restore_timer->setObjectName(QStringLiteral("restore_timer"));
  restore_timer->setSingleShot(true);
  restore_timer->setTimerType(Qt::CoarseTimer);
  connect(restore_timer, &QTimer::timeout, this, &SchedulerMainView::RestoreTasks);
  restore_timer->start(restore_delay_ms);

  save = new SaveDebounce(this);
  connect(save, &SaveDebounce::SaveDue, this, [this] { Guarded("Saving the tasks", [this] { on_save_clicked(); }); });
  jumps = new ClockJumpSettling(*tasks, this);
  undo = new CloseUndo(this);

  // Under the tabs, beside "Save tasks", in a row that keeps its height.
  bars = new MessageBars(this);
  ui->gridLayout->addWidget(bars, 1, 0);
  // The problem bar's buttons change what the bar offers, which makes the
  // bar's buttons anew: their actions run once the click has returned, not
  // inside the button that the change deletes.
  auto bar_action = [this](const char* name, const QString& text, const QString& tip, auto slot,
                           Qt::ConnectionType type = Qt::QueuedConnection) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, slot, type);
    return action;
  };
  // The platform's Undo key takes a close back while it is offered, wherever
  // the focus is in the window: a close by mouse leaves it where it was,
  // often nowhere in the panel. Only while the bar shows (a hidden bar and
  // a hidden panel take no keys), and in a text field the field's own undo
  // comes first.
  undo_action = bar_action("undo", QStringLiteral("Undo"), QString(), [this] {
    Guarded("Undoing a close", [this] { UndoClose(); });
  }, Qt::AutoConnection);
  undo_action->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
  undo_action->setShortcutContext(Qt::WindowShortcut);
  undo_action->setToolTip(QStringLiteral("Bring the closed task back (%1)")
                              .arg(undo_action->shortcut().toString(QKeySequence::NativeText)));
  undo_action->setEnabled(false);
  addAction(undo_action);
  bars->SetActions(MessageBars::Bar::kUndo, {undo_action});
  connect(undo, &CloseUndo::Ended, this, [this] {
    undo_action->setEnabled(false);
    bars->Hide(MessageBars::Bar::kUndo);
  });
  dismiss_action = bar_action("message_dismiss", QStringLiteral("Dismiss"), QStringLiteral("Hide this message"), [this] {
    read_problem_dismissed = true;
    failure.clear();
    ShowProblems();
  });
  load_action = bar_action("message_load", QStringLiteral("Load it"),
                           QStringLiteral("Replace these tasks with those the task file holds now"), [this] {
                             Guarded("Loading the task file", [this] { LoadChangedFile(); });
                           });
  keep_action = bar_action("message_keep", QStringLiteral("Keep mine"),
                           QStringLiteral("Save these tasks over the task file, keeping a copy of it"), [this] {
                             Guarded("Saving the tasks", [this] { SaveTasks(SchedulerSettings::OverChanges::kKeepACopy); });
                           });
  // Another program's change to the task file shows when it is made, not
  // only when a save meets it. A save renames a new file into place, which
  // ends a watch on the file: the folder is watched too, and the file again.
  watcher = new QFileSystemWatcher(this);
  auto changed = [this] {
    Guarded("Watching the task file", [this] {
      WatchSettings();
      ShowProblems();
    });
  };
  connect(watcher, &QFileSystemWatcher::fileChanged, this, changed);
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, changed);
  // One connection for every task: the headers, the tabs' names and the save
  // follow the records.
  connect(&tasks->Model(), &TaskListModel::RecordChanged, this, [this](TaskId id, TaskRecord::Fields fields) {
    Guarded("Showing a task", [&] { FollowRecord(id, fields); });
  });

  // A host that quits without destroying its views still gets the last changes.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Guarded("Saving the tasks", [this] { SaveBeforeGoing(); }); });

  ShowProblems();
}

SchedulerMainView::~SchedulerMainView() {
  // What the user did last is written while the tasks still run, so that they
  // come back as they were.
  Guarded("Saving the tasks", [this] { SaveBeforeGoing(); });
  // The focus leaves the widgets as they go, when this is no view any more.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  disconnect(&tasks->Model(), nullptr, this, nullptr);
  disconnect(ui->tabs, nullptr, this, nullptr);
  // The views of the task list before the list: the finder, then the tabs
  // with the forms and headers. Then the list, whose tasks stop as they go.
  delete finder;
  delete ui->tabs;
  delete tasks;
  delete ui;
}

void SchedulerMainView::AddTask(ScheduledTask* task) {
  InsertTask(task, tasks->Model().Row(task->Id()));
  ui->tabs->repaint();
}

void SchedulerMainView::InsertTask(ScheduledTask* task, int row) {
  const int index = row + 1;
  TabHeader* header = NewHeader(task->Record());
  ui->tabs->insertTab(index, task, QString());
  ui->tabs->tabBar()->setTabButton(index, QTabBar::RightSide, header);
  Wire(task, header, row);
  tabbaraccessible::TabAdded(ui->tabs->tabBar(), index);
  // The change of the current tab arranges the Tab order.
  ui->tabs->setCurrentIndex(index);
  MarkChanged();
}

TabHeader* SchedulerMainView::HeaderOf(TaskId id) const { return headers.value(id, nullptr); }

bool SchedulerMainView::FailureShownChanges(TaskId id) const {
  return failures_shown.contains(id) || LastRunFailed(tasks->Model().Record(id));
}

TabHeader* SchedulerMainView::NewHeader(const TaskRecord& record) {
  auto* header = new TabHeader(nullptr);
  header->Rename(QString::fromStdString(record.name));
  header->ToogleRunningIndicator(record.running);
  header->ShowLastRunFailure(LastRunFailure(record));
  focusorder::LeaveOutOfTab(header);
  return header;
}

void SchedulerMainView::Wire(ScheduledTask* task, TabHeader* header, int row) {
  const TaskId id = task->Id();
  headers.insert(id, header);
  if (LastRunFailed(task->Record())) failures_shown.insert(id);
  ui->tabs->tabBar()->setAccessibleTabName(row + 1, TabName(task->Record()));
  // The header's requests, for the task it was made for; one that is gone
  // meanwhile is no longer in the list, and the request does nothing.
  auto rename = [this, id](QString text) {
    Guarded("Renaming a task", [&] { tasks->Rename(id, text.toStdString()); });
  };
  connect(header, &TabHeader::RenameRequest, this, rename);
  // Taken as it is typed: a save, a quit or another tab must not lose it.
  connect(header, &TabHeader::NameEdited, this, rename);
  // A press anywhere on the header, its name field included, selects the task.
  connect(header, &TabHeader::Pressed, this, [this, id] {
    Guarded("Selecting a task", [&] {
      if (tasks->Model().Contains(id)) ui->tabs->setCurrentIndex(tasks->Model().Row(id) + 1);
    });
  });
  connect(header, &TabHeader::CloseRequest, this, [this, id] { Guarded("Closing a task", [&] { CloseTask(id); }); });
  connect(header, &TabHeader::StartStopRequest, this, [this, id] {
    Guarded("Starting or stopping a task", [&] {
      if (!tasks->Model().Contains(id)) return;
      TaskRunner& runner = tasks->Runner(id);
      const bool was_running = runner.IsRunning();
      if (was_running)
        runner.Stop();
      else
        runner.Start();
      // The button's new name alone is not spoken: said once, for the press.
      const QString name = QString::fromStdString(tasks->Model().Record(id).name);
      QString said;
      if (runner.IsRunning() != was_running)
        said = (was_running ? QStringLiteral("Task \u201c%1\u201d stopped") : QStringLiteral("Task \u201c%1\u201d started"))
                   .arg(name);
      else if (!was_running)
        said = QStringLiteral("Task \u201c%1\u201d not started: its cron expression is rejected").arg(name);
      Announcer::Announce(this, said);
    });
  });
}

void SchedulerMainView::FollowRecord(TaskId id, TaskRecord::Fields fields) {
  // A header shows none of the others, nor a run that worked after one that
  // worked: every run of every task comes here, each second.
  const bool shown_on_tab = (fields & (TaskRecord::kName | TaskRecord::kRunning)) ||
                            ((fields & TaskRecord::kLastRun) && FailureShownChanges(id));
  if (TabHeader* header = shown_on_tab ? HeaderOf(id) : nullptr) {
    const TaskRecord& record = tasks->Model().Record(id);
    if (fields & TaskRecord::kName) header->Rename(QString::fromStdString(record.name));
    if (fields & TaskRecord::kRunning) header->ToogleRunningIndicator(record.running);
    if (fields & TaskRecord::kLastRun) {
      const std::optional<QString> run_failure = LastRunFailure(record);
      header->ShowLastRunFailure(run_failure);
      if (run_failure)
        failures_shown.insert(id);
      else
        failures_shown.remove(id);
    }
    // A stop of a stopped task, as an edit of its expression makes, is no news.
    const int index = tasks->Model().Row(id) + 1;
    const QString name = TabName(record);
    if (ui->tabs->tabBar()->accessibleTabName(index) != name) ui->tabs->tabBar()->setAccessibleTabName(index, name);
  }
  // Every change the file holds is saved: a start or stop, a new name, an
  // edit in the form, and every run, which moves the next run.
  if (fields & TaskRecord::kStored) MarkChanged();
}

void SchedulerMainView::CloseTask(TaskId id) {
  TabHeader* header = HeaderOf(id);
  if (!header) return;
  const int row = tasks->Model().Row(id);
  auto* task = qobject_cast<ScheduledTask*>(ui->tabs->widget(row + 1));
  // Taken before the stop below, which the record would show.
  CloseUndo::Closed offered{tasks->ToJson(id), row, QString::fromStdString(tasks->Model().Record(id).name),
                            tasks->Model().Record(id)};
  // The focus goes with the task's widgets; the panel keeps it, so that its
  // keys still work.
  QWidget* focused = QApplication::focusWidget();
  const bool focus_goes = focused && ((task && task->isAncestorOf(focused)) || header->isAncestorOf(focused));
  DropTask(row, id);
  if (focus_goes) ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
  // The tab shown now may be another than before the close.
  KeepFocusOffHiddenTabs();
  MarkChanged();

  const QString text = QStringLiteral("Task \u201c%1\u201d closed").arg(offered.name);
  undo->Offer(std::move(offered));
  undo_action->setEnabled(true);
  bars->SetText(MessageBars::Bar::kUndo, text);
  bars->Show(MessageBars::Bar::kUndo);
  // With how to take it back: the bar goes by itself.
  Announcer::Announce(this, QStringLiteral("%1. Undo, beside Save tasks, or Ctrl+Z brings it back for %2 seconds.")
                                .arg(text)
                                .arg(std::max(1, CloseUndo::offer_ms / 1000)));
}

void SchedulerMainView::DropTask(int row, TaskId id) {
  QWidget* task = ui->tabs->widget(row + 1);
  TabHeader* header = HeaderOf(id);
  tabbaraccessible::TabRemoving(ui->tabs->tabBar(), row + 1);
  ui->tabs->removeTab(row + 1);
  headers.remove(id);
  failures_shown.remove(id);
  // The task stops as it goes, and its form, which hears of it, goes after
  // the record it showed.
  tasks->Remove(id);
  delete task;
  // The header may be the sender of the request being handled.
  if (header) header->deleteLater();
}

void SchedulerMainView::UndoClose() {
  // The Undo button is disabled and goes with its bar once the offer is
  // taken, and Qt would hand its focus on along the window's chain, out of
  // the panel in a host: the tab bar keeps it.
  QWidget* focused = QApplication::focusWidget();
  if (undo->Offering() && focused && bars->isAncestorOf(focused)) ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
  std::optional<CloseUndo::Closed> back = undo->Take();
  if (!back) return;
  // Tasks added meanwhile may have moved its place; the ones before it stay.
  const int row = std::clamp(back->row, 0, tasks->Model().Count());
  // Started again when its record says it ran.
  const TaskId id = tasks->Reopen(row, back->record, back->as_it_was);
  InsertTask(new ScheduledTask(*tasks, id, nullptr), row);
  KeepFocusOffHiddenTabs();
}

void SchedulerMainView::ShowTabOf(QWidget* focused) {
  QTabBar* bar = ui->tabs->tabBar();
  // The header is the child of the bar that holds the focus widget; there is
  // none for no focus or a focus outside the tab bar.
  QWidget* header = focused;
  while (header && header->parentWidget() != bar) header = header->parentWidget();
  if (!header || header == header_in_reach || header == bar->tabButton(0, QTabBar::RightSide)) return;
  for (int index = 1; index < bar->count(); ++index)
    if (bar->tabButton(index, QTabBar::RightSide) == header) {
      ui->tabs->setCurrentIndex(index);
      return;
    }
}

ScheduledTask* SchedulerMainView::CurrentTask() const {
  return ui->tabs->currentIndex() > 0 ? qobject_cast<ScheduledTask*>(ui->tabs->currentWidget()) : nullptr;
}

void SchedulerMainView::FollowCurrentTab() {
  const bool task_shown = CurrentTask() != nullptr;
  rename_action->setEnabled(task_shown);
  close_action->setEnabled(task_shown);
  focusorder::Arrange(ui->tabs, ui->save, header_in_reach);
  KeepFocusOffHiddenTabs();
}

void SchedulerMainView::KeepFocusOffHiddenTabs() {
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !ui->tabs->isAncestorOf(focused)) return;
  QTabBar* bar = ui->tabs->tabBar();
  // A header is drawn whether its tab is shown or not, and keeps a focus it
  // had when its tab went into the background: typed keys would rename a
  // task nobody sees. A page not shown is hidden, but a focus can stay on it
  // while it goes.
  QWidget* slot = focused;
  while (slot && slot->parentWidget() != bar && slot != ui->tabs->currentWidget()) slot = slot->parentWidget();
  bool hidden_tab = !focused->isVisible();
  if (slot && slot->parentWidget() == bar)
    hidden_tab = hidden_tab || (slot != bar->tabButton(0, QTabBar::RightSide) &&
                                slot != bar->tabButton(ui->tabs->currentIndex(), QTabBar::RightSide));
  else if (!slot && focused != bar && !ui->tabs->cornerWidget(Qt::TopRightCorner)->isAncestorOf(focused))
    hidden_tab = true;  // on a page, and not the one shown
  if (hidden_tab) bar->setFocus(Qt::OtherFocusReason);
}

void SchedulerMainView::MarkChanged() {
  if (!host) return;
  save->MarkChanged();
}

void SchedulerMainView::SaveBeforeGoing() {
  if (!host || !save->Pending()) return;
  // What the file holds is read first and written back after the new tasks,
  // where the restore would have put it.
  if (!restored && !unrestored) unrestored = ReadStoredTasks();
  // Nothing the user did is lost by going; what another program wrote is
  // kept beside the file.
  SaveTasks(SchedulerSettings::OverChanges::kKeepACopy);
}

std::vector<nlohmann::json> SchedulerMainView::ReadStoredTasks() {
  std::vector<nlohmann::json> items = RestoreItems(settings.Load());
  read_problem_dismissed = false;
  WatchSettings();
  ShowProblems();
  return items;
}

void SchedulerMainView::WatchSettings() {
  if (!host) return;
  const QString folder = QString::fromStdString(settings.SettingsFolder().string());
  const QString file = QString::fromStdString(settings.SettingsFile().string());
  const QStringList watched = watcher->files() + watcher->directories();
  // Qt says on standard error when a path is not there (yet).
  if (!watched.contains(folder) && QFileInfo(folder).isDir()) watcher->addPath(folder);
  if (!watched.contains(file) && QFileInfo::exists(file)) watcher->addPath(file);
}

void SchedulerMainView::ShowProblems() {
  QStringList lines;
  QList<QAction*> actions;
  const bool changed_elsewhere = restored && settings.ChangedElsewhere();
  if (changed_elsewhere) {
    lines << QStringLiteral("Another program changed the task file. Load it to use the tasks it holds now, or keep "
                            "these: it is then kept as %1. Until then changes are not saved.")
                 .arg(QString::fromStdString(settings.TheirsCopy()));
    actions << load_action << keep_action;
  }
  if (!failure.isEmpty()) lines << failure;
  if (!read_problem_dismissed && !settings.ReadProblem().empty())
    lines << QString::fromStdString(settings.ReadProblem());
  if (!failure.isEmpty() || (!read_problem_dismissed && !settings.ReadProblem().empty())) actions << dismiss_action;
  if (!settings.WriteProblem().empty())
    lines << QString::fromStdString(settings.WriteProblem()) +
                 QStringLiteral(". Saving is tried again with the next change.");
  const QString message = lines.join(QLatin1Char(' '));
  // Spoken as it comes, not again while it stays.
  if (!message.isEmpty() && (message != bars->Text(MessageBars::Bar::kProblem) ||
                             !bars->Showing(MessageBars::Bar::kProblem)))
    Announcer::Announce(this, message);
  bars->SetActions(MessageBars::Bar::kProblem, actions);
  bars->SetText(MessageBars::Bar::kProblem, message);
  if (lines.isEmpty())
    bars->Hide(MessageBars::Bar::kProblem);
  else
    bars->Show(MessageBars::Bar::kProblem);
}

void SchedulerMainView::ShowFailure(const QString& text) {
  failure = text;
  ShowProblems();
}

void SchedulerMainView::LoadChangedFile() {
  if (!host || !restored) return;
  undo->Withdraw();
  // The tasks shown go, without an offer to take them back: the file's
  // tasks take their place, as a start would bring them.
  const TaskListModel& model = tasks->Model();
  QWidget* focused = QApplication::focusWidget();
  const bool focus_goes = focused && ui->tabs->isAncestorOf(focused);
  for (int row = model.Count() - 1; row >= 0; --row) {
    DropTask(row, model.IdAt(row));
  }
  if (focus_goes) ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
  save->Saved();
  restored = false;
  RestoreTasks();
}

void SchedulerMainView::on_save_clicked() { SaveTasks(SchedulerSettings::OverChanges::kHold); }

void SchedulerMainView::SaveTasks(SchedulerSettings::OverChanges over_changes) {
  if (!host) return;
  if (!restored && !unrestored) {
    save->Unsaved();
    return;
  }
  save->Saved();
  try {
    const TaskListModel& model = tasks->Model();
    // Written straight from the records, as each second's runs of many tasks
    // want it; the library writes what holds records not yet restored, and
    // says why a text it cannot encode is not saved.
    std::optional<std::string> text;
    if (!unrestored) {
      std::vector<const TaskRecord*> records;
      records.reserve(static_cast<std::size_t>(model.Count()));
      for (int row = 0; row < model.Count(); ++row) records.push_back(&model.RecordAt(row));
      text = tasklisttext::Of(records);
    }
    bool written = false;
    if (text) {
      written = settings.SaveText(std::move(*text), over_changes);
    } else {
      nlohmann::json list = nlohmann::json::array();
      for (int row = 0; row < model.Count(); ++row) list.push_back(taskrecordjson::ToJson(model.RecordAt(row)));
      if (unrestored)
        for (const nlohmann::json& item : *unrestored) list.push_back(item);
      written = settings.Save(std::move(list), over_changes);
    }
    // A save that failed is tried again with the next change, or at the end.
    if (written)
      WatchSettings();  // the first save may have made the folder and the file
    else
      save->Unsaved();
    ++saves_written;
    ShowProblems();
  } catch (const std::exception& e) {
    PrintLine({"[LumoraSchedulerPlugin] Cannot save tasks: ", Outside(e.what())});
  } catch (...) {
    PrintLine("[LumoraSchedulerPlugin] Cannot save tasks.");
  }
}

void SchedulerMainView::AddTabSlot() {
  Guarded("Adding a task", [this] {
    auto* task = new ScheduledTask(*tasks, tasks->New(tasks->Model().Count()), nullptr);
    AddTask(task);
    if (TabHeader* header = HeaderOf(task->Id())) header->EditName();
  });
}

void SchedulerMainView::FindSlot() {
  Guarded("Finding a task", [this] {
    if (!finder) {
      finder = new TaskFinder(&tasks->Model(), this);
      connect(finder, &TaskFinder::TaskChosen, this, [this](TaskId id) {
        Guarded("Going to a task", [&] {
          if (!tasks->Model().Contains(id)) return;
          ui->tabs->setCurrentIndex(tasks->Model().Row(id) + 1);
          // Not left on a widget of the task that was shown before.
          ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
        });
      });
    }
    finder->Open(ui->tabs);
  });
}

void SchedulerMainView::AboutSlot() {
  Guarded("Showing the About dialog", [this] {
    QDialog dialog;
    dialog.setWindowTitle("Scheduler");
    dialog.setMinimumSize(300, 320);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new PluginInfo(host, &dialog));
    dialog.exec();
  });
}

void SchedulerMainView::RestoreTasks() {
  // Without a host there is no settings file to read, and the restored tasks
  // would reach for a host that is not there.
  if (!host) return;
  restored = true;
  placeholder->setText(QString::fromUtf8(kNoTaskText));

  QElapsedTimer restore_clock;
  restore_clock.start();
  const TaskListModel& model = tasks->Model();
  const int first_restored = model.Count();
  try {
    {
      // Read already when a save had to come first.
      std::vector<nlohmann::json> items = unrestored ? std::move(*unrestored) : ReadStoredTasks();
      unrestored.reset();
      BulkTabs bulk(ui->tabs);
      const HostActions::EffectsListHeld effects_listed_once;
      for (nlohmann::json& item : items) {
        try {
          // Null only when the form itself could not be made.
          if (ScheduledTask* task = ScheduledTask::FromJson(*tasks, bulk.Pages(), std::move(item))) {
            TabHeader* header = NewHeader(task->Record());
            const int index = bulk.Add(task, header);
            Wire(task, header, model.Row(task->Id()));
            tabbaraccessible::TabAdded(ui->tabs->tabBar(), index);
          }
        } catch (const std::exception& e) {
          PrintLine({"[LumoraSchedulerPlugin] Cannot restore task: ", Outside(e.what())});
        }
      }
    }
    FollowCurrentTab();
    if (model.Count() > first_restored) {
      ui->tabs->setCurrentIndex(ui->tabs->count() - 1);
      ui->tabs->repaint();
    }

    // Judged by the next run each record held: a start replaces it with the
    // next one to come, which is never missed.
    std::vector<TaskId> ids;
    std::vector<MissedRuns::TaskRunState> states;
    ids.reserve(static_cast<std::size_t>(model.Count()));
    states.reserve(static_cast<std::size_t>(model.Count()));
    for (int row = 0; row < model.Count(); ++row) {
      ids.push_back(model.IdAt(row));
      states.push_back({model.RecordAt(row).restored_next_run, model.RecordAt(row).running});
    }
    MissedRuns::CatchUp(*tasks, ids, states);
  } catch (const std::exception& e) {
    PrintLine({"[LumoraSchedulerPlugin] Cannot restore tasks: ", Outside(e.what())});
  } catch (...) {
    PrintLine("[LumoraSchedulerPlugin] Cannot restore tasks.");
  }
  // One save for the whole restore, and for what waited for it; none when
  // there was nothing to restore and nothing changed.
  if (save->Pending() || model.Count() > first_restored) {
    Guarded("Saving the tasks", [this] { on_save_clicked(); });
  }
  // How long the window answered nothing, said once the layout and painting
  // the restore left to the event loop are done.
  if (const int count = model.Count() - first_restored; count > 0)
    QTimer::singleShot(0, this, [count, restore_clock] {
      const pluginlog::Piece tasks_in = count == 1 ? pluginlog::Piece(" task in ") : pluginlog::Piece(" tasks in ");
      PrintLine({"[LumoraSchedulerPlugin] Restored ", Outside(std::to_string(count)), tasks_in,
                 Outside(SecondsText(restore_clock.elapsed())), " s"});
    });
}
