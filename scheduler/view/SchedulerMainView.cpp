#include "SchedulerMainView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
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
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "BulkTabs.h"
#include "FocusOrder.h"
#include "PluginInfo.h"
#include "PluginLog.h"
#include "ScheduledTask.h"
#include "SchedulerSettings.h"
#include "TabBarAccessible.h"
#include "TabHeader.h"
#include "TaskFinder.h"
#include "TaskListModel.h"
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

// A tab's name for assistive technology: the task and whether it runs.
QString TabName(const ScheduledTask* task) {
  return QString::fromStdString(task->GetName()) +
         (task->IsRunning() ? QStringLiteral(", running") : QStringLiteral(", stopped"));
}

}  // namespace

int SchedulerMainView::restore_delay_ms = 2000;
// Soon enough that a crash loses little, late enough that a second's worth of
// runs of many tasks makes one write of the file rather than one each.
int SchedulerMainView::save_delay_ms = 500;
int SchedulerMainView::jump_settle_ms = 1500;
int SchedulerMainView::undo_delay_ms = 10000;

namespace MissedRuns {

ScanResult Scan(const std::vector<TaskRunState>& tasks, cronkit::SysTime now) {
  ScanResult result;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TaskRunState& task = tasks[i];
    if (task.next_run == cronkit::SysTime{} || !task.running || !(task.next_run < now)) continue;
    // Strictly greater: of equal next runs the leftmost stays chosen.
    if (!result.chosen || task.next_run > tasks[*result.chosen].next_run) result.chosen = i;
    result.missed.push_back(i);
  }
  return result;
}

}  // namespace MissedRuns

SchedulerMainView::SchedulerMainView(ResourceManager* host, QWidget* parent, const cronkit::Clocks& clocks)
    : QWidget(parent),
      host(host),
      clocks(clocks),
      settings(host),
      ui(new Ui::SchedulerMainView),
      tasks(new TaskListModel(clocks, this)) {
  // Before the tab bar exists: its accessible interface is made once.
  tabbaraccessible::Install();
  ui->setupUi(this);
  ui->tabs->clear();

  ui->tabs->setTabsClosable(true);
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

  auto* placeholder = new QLabel("You have no task.\n You can add one by clicking the Schedule button.");
  placeholder->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // Made on the tab bar, so that assistive technology finds it under its tab from the start.
  auto* schedule = new QPushButton("Schedule", ui->tabs->tabBar());

  ui->tabs->addTab(placeholder, QString());
  ui->tabs->tabBar()->setTabButton(0, QTabBar::RightSide, schedule);
  ui->tabs->setTabEnabled(0, false);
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
        if (TabHeader* header = HeaderOf(task)) header->EditName();
    });
  });
  close_action = add_action("Close task", QKeySequence::keyBindings(QKeySequence::Close), [this] {
    Guarded("Closing a task", [this] {
      if (ScheduledTask* task = CurrentTask()) CloseTask(task, HeaderOf(task));
    });
  });
  add_action("Save tasks", QKeySequence::keyBindings(QKeySequence::Save), [this] { ui->save->click(); });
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

  save_timer = new QTimer(this);
  save_timer->setSingleShot(true);
  connect(save_timer, &QTimer::timeout, this, [this] { Guarded("Saving the tasks", [this] { SaveIfChanged(); }); });
  jump_timer = new QTimer(this);
  jump_timer->setSingleShot(true);
  connect(jump_timer, &QTimer::timeout, this,
          [this] { Guarded("Running a missed task", [this] { RunMissedInJump(); }); });
  undo_timer = new QTimer(this);
  undo_timer->setSingleShot(true);
  connect(undo_timer, &QTimer::timeout, this, [this] { Guarded("Closing a task", [this] { HideUndoBar(); }); });
  connect(ui->undo, &QAbstractButton::clicked, this, [this] { Guarded("Undoing a close", [this] { UndoClose(); }); });

  // A host that quits without destroying its views still gets the last changes.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Guarded("Saving the tasks", [this] { SaveBeforeGoing(); }); });

  connect(ui->message_dismiss, &QAbstractButton::clicked, this, [this] {
    read_problem_dismissed = true;
    ShowProblems();
  });
  ShowProblems();
}

SchedulerMainView::~SchedulerMainView() {
  // What the user did last is written while the tasks still run, so that they
  // come back as they were; then the tasks, which stop as they go, are cut off
  // from this half-destroyed view.
  Guarded("Saving the tasks", [this] { SaveBeforeGoing(); });
  // The focus leaves the widgets as they go, when this is no view any more.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  for (ScheduledTask* task : tasks->Tasks()) disconnect(task, nullptr, this, nullptr);
  // The finder points at the task list, which, as the view's first child,
  // would go before the finder among the children.
  delete finder;
  delete ui;
}

void SchedulerMainView::AddTask(ScheduledTask* task) {
  InsertTask(task, tasks->Count());
  ui->tabs->repaint();
}

void SchedulerMainView::InsertTask(ScheduledTask* task, int row) {
  const int index = row + 1;
  TabHeader* header = NewHeader(task);
  ui->tabs->insertTab(index, task, QString());
  ui->tabs->tabBar()->setTabButton(index, QTabBar::RightSide, header);
  Wire(task, header, row);
  tabbaraccessible::TabAdded(ui->tabs->tabBar(), index);
  // The change of the current tab arranges the Tab order.
  ui->tabs->setCurrentIndex(index);
  MarkChanged();
}

TabHeader* SchedulerMainView::HeaderOf(ScheduledTask* task) const {
  return qobject_cast<TabHeader*>(ui->tabs->tabBar()->tabButton(ui->tabs->indexOf(task), QTabBar::RightSide));
}

TabHeader* SchedulerMainView::NewHeader(ScheduledTask* task) {
  auto* header = new TabHeader(nullptr);
  header->Rename(QString::fromStdString(task->GetName()));
  header->ToogleRunningIndicator(task->IsRunning());
  focusorder::LeaveOutOfTab(header);
  return header;
}

void SchedulerMainView::Wire(ScheduledTask* task, TabHeader* header, int row) {
  // Entry n of the list sits in tab n + 1, until tabs before it come or go,
  // so later names look the tab up.
  ui->tabs->tabBar()->setAccessibleTabName(row + 1, TabName(task));
  // A stop of a stopped task, as an edit of its expression makes, is no news.
  auto show_tab_name = [this, task] {
    Guarded("Naming a tab", [&] {
      const int index = ui->tabs->indexOf(task);
      const QString name = TabName(task);
      if (ui->tabs->tabBar()->accessibleTabName(index) != name) ui->tabs->tabBar()->setAccessibleTabName(index, name);
    });
  };
  connect(task, &ScheduledTask::TaskState, this, show_tab_name, Qt::DirectConnection);
  connect(task, &ScheduledTask::Renamed, this, show_tab_name, Qt::DirectConnection);
  connect(task, &ScheduledTask::TaskState, header, &TabHeader::ToogleRunningIndicator, Qt::DirectConnection);
  connect(
      task, &ScheduledTask::Renamed, header,
      [header](std::string name) { header->Rename(QString::fromStdString(name)); }, Qt::DirectConnection);
  auto rename = [task](QString text) { Guarded("Renaming a task", [&] { task->Rename(text.toStdString()); }); };
  connect(header, &TabHeader::RenameRequest, task, rename, Qt::DirectConnection);
  // Taken as it is typed: a save, a quit or another tab must not lose it.
  connect(header, &TabHeader::NameEdited, task, rename, Qt::DirectConnection);
  // Every change the record shows is saved: a start or stop, a new name, an
  // edit in the form, and every run, which moves the next run.
  connect(task, &ScheduledTask::TaskState, this, &SchedulerMainView::MarkChanged, Qt::DirectConnection);
  connect(task, &ScheduledTask::Renamed, this, &SchedulerMainView::MarkChanged, Qt::DirectConnection);
  connect(task, &ScheduledTask::Edited, this, &SchedulerMainView::MarkChanged, Qt::DirectConnection);
  connect(task, &ScheduledTask::NextRunChanged, this, &SchedulerMainView::MarkChanged, Qt::DirectConnection);
  // After a sleep or a clock set forward, the same rule as after a restart.
  connect(
      task, &ScheduledTask::RunMissedInJump, this,
      [this, task](cronkit::SysTime missed) { Guarded("Noting a missed run", [&] { NoteRunMissedInJump(task, missed); }); },
      Qt::DirectConnection);
  // A press anywhere on the header, its name field included, selects the task.
  connect(
      header, &TabHeader::Pressed, task,
      [this, task] { Guarded("Selecting a task", [&] { ui->tabs->setCurrentWidget(task); }); },
      Qt::DirectConnection);
  connect(
      header, &TabHeader::CloseRequest, task,
      [this, task, header] { Guarded("Closing a task", [&] { CloseTask(task, header); }); }, Qt::DirectConnection);
  connect(
      header, &TabHeader::StartStopRequest, task,
      [task] {
        Guarded("Starting or stopping a task", [task] {
          if (task->IsRunning())
            task->Stop();
          else
            task->Start();
        });
      },
      Qt::DirectConnection);

  tasks->Insert(row, task);
}

void SchedulerMainView::CloseTask(ScheduledTask* task, QWidget* header) {
  // Taken before the stop below, which the record would show.
  ClosedTask offered{task->ToJson(), tasks->Row(task)};
  const QString name = QString::fromStdString(task->GetName());
  // The focus goes with the task's widgets; the panel keeps it, so that its
  // keys still work.
  QWidget* focused = QApplication::focusWidget();
  const bool focus_goes = focused && (task->isAncestorOf(focused) || header->isAncestorOf(focused));
  tabbaraccessible::TabRemoving(ui->tabs->tabBar(), ui->tabs->indexOf(task));
  ui->tabs->removeTab(ui->tabs->indexOf(task));
  tasks->Remove(tasks->Row(task));
  // Stops the task and joins its worker before the form goes; the stop is no
  // change of the list any more.
  disconnect(task, nullptr, this, nullptr);
  delete task;
  // The header is the sender of the request being handled.
  header->deleteLater();
  if (focus_goes) ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
  MarkChanged();

  closed = std::move(offered);
  const QString text = QStringLiteral("Task \u201c%1\u201d closed").arg(name);
  ui->undo_text->setText(text);
  ui->undo_text->setToolTip(text);
  ui->undo_bar->show();
  // A later close starts the time again, for the task it offers.
  undo_timer->start(undo_delay_ms);
}

void SchedulerMainView::UndoClose() {
  if (!closed) return;
  ClosedTask back = std::move(*closed);
  HideUndoBar();
  // Tasks added meanwhile may have moved its place; the ones before it stay.
  const int row = std::clamp(back.row, 0, tasks->Count());
  // FromJson starts a task whose record says it ran.
  if (ScheduledTask* task = ScheduledTask::FromJson(host, nullptr, std::move(back.record), clocks))
    InsertTask(task, row);
}

void SchedulerMainView::HideUndoBar() {
  undo_timer->stop();
  closed.reset();
  // Qt moves a focus on the Undo button on along the chain: to the tab bar.
  ui->undo_bar->hide();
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
}

void SchedulerMainView::MarkChanged() {
  if (!host) return;
  changed = true;
  // Not restarted by later changes: a steady stream of runs is still saved
  // every save_delay_ms.
  if (!save_timer->isActive()) save_timer->start(save_delay_ms);
}

void SchedulerMainView::SaveIfChanged() {
  if (changed) on_save_clicked();
}

void SchedulerMainView::SaveBeforeGoing() {
  if (!host || !changed) return;
  // What the file holds is read first and written back after the new tasks,
  // where the restore would have put it.
  if (!restored && !unrestored) unrestored = ReadStoredTasks();
  on_save_clicked();
}

std::vector<nlohmann::json> SchedulerMainView::ReadStoredTasks() {
  std::vector<nlohmann::json> items = RestoreItems(settings.Load());
  ShowProblems();
  return items;
}

void SchedulerMainView::ShowProblems() {
  QStringList lines;
  if (!read_problem_dismissed && !settings.ReadProblem().empty())
    lines << QString::fromStdString(settings.ReadProblem());
  if (!settings.WriteProblem().empty())
    lines << QString::fromStdString(settings.WriteProblem()) +
                 QStringLiteral(". Saving is tried again with the next change.");
  ui->message_text->setText(lines.join('\n'));
  ui->message_dismiss->setVisible(!read_problem_dismissed && !settings.ReadProblem().empty());
  ui->message_bar->setVisible(!lines.isEmpty());
}

void SchedulerMainView::on_save_clicked() {
  if (!host) return;
  if (!restored && !unrestored) {
    changed = true;
    return;
  }
  changed = false;
  save_timer->stop();
  try {
    nlohmann::json list = nlohmann::json::array();
    for (ScheduledTask* task : tasks->Tasks()) list.push_back(task->ToJson());
    if (unrestored)
      for (const nlohmann::json& item : *unrestored) list.push_back(item);
    // A save that failed is tried again with the next change, or at the end.
    if (!settings.Save(std::move(list))) changed = true;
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
    auto* task = new ScheduledTask(host, nullptr, clocks);
    AddTask(task);
    if (TabHeader* header = HeaderOf(task)) header->EditName();
  });
}

void SchedulerMainView::FindSlot() {
  Guarded("Finding a task", [this] {
    if (!finder) {
      finder = new TaskFinder(tasks, this);
      connect(finder, &TaskFinder::TaskChosen, this, [this](ScheduledTask* task) {
        Guarded("Going to a task", [&] {
          if (tasks->Row(task) < 0) return;
          ui->tabs->setCurrentWidget(task);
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
  const int first_restored = tasks->Count();
  try {
    {
      // Read already when a save had to come first.
      std::vector<nlohmann::json> items = unrestored ? std::move(*unrestored) : ReadStoredTasks();
      unrestored.reset();
      BulkTabs bulk(ui->tabs);
      const ScheduledTask::MainWindowsHeld main_windows;
      for (nlohmann::json& item : items) {
        try {
          // Null only when the task widget itself could not be built.
          if (ScheduledTask* task = ScheduledTask::FromJson(host, bulk.Pages(), std::move(item), clocks)) {
            TabHeader* header = NewHeader(task);
            const int index = bulk.Add(task, header);
            Wire(task, header, tasks->Count());
            tabbaraccessible::TabAdded(ui->tabs->tabBar(), index);
          }
        } catch (const std::exception& e) {
          PrintLine({"[LumoraSchedulerPlugin] Cannot restore task: ", Outside(e.what())});
        }
      }
    }
    FollowCurrentTab();
    if (tasks->Count() > first_restored) {
      ui->tabs->setCurrentIndex(ui->tabs->count() - 1);
      ui->tabs->repaint();
    }

    // Judged by the next run each record held: a start replaces it with the
    // next one to come, which is never missed.
    std::vector<MissedRuns::TaskRunState> states;
    states.reserve(tasks->Tasks().size());
    for (ScheduledTask* task : tasks->Tasks()) states.push_back({task->GetRestoredNextRun(), task->IsRunning()});
    RunLatestMissed(tasks->Tasks(), states);
  } catch (const std::exception& e) {
    PrintLine({"[LumoraSchedulerPlugin] Cannot restore tasks: ", Outside(e.what())});
  } catch (...) {
    PrintLine("[LumoraSchedulerPlugin] Cannot restore tasks.");
  }
  // One save for the whole restore, and for what waited for it; none when
  // there was nothing to restore and nothing changed.
  if (changed || tasks->Count() > first_restored) {
    Guarded("Saving the tasks", [this] { on_save_clicked(); });
  }
}

void SchedulerMainView::RunLatestMissed(const std::vector<ScheduledTask*>& candidates,
                                        const std::vector<MissedRuns::TaskRunState>& states) {
  const MissedRuns::ScanResult scan = MissedRuns::Scan(states, clocks.system_now());

  // One task's update changes no other task's next run or state, so the
  // snapshot taken above stays what each task would report here.
  const std::vector<ScheduledTask*> snapshot = candidates;
  for (std::size_t index : scan.missed) snapshot[index]->RecalculateNextRun();

  if (scan.chosen) {
    ScheduledTask* chosen = snapshot[*scan.chosen];
    PrintLine({"[LumoraSchedulerPlugin] Running Missed Task ", Outside(chosen->GetName())});
    chosen->TaskFunction();
  }
}

void SchedulerMainView::NoteRunMissedInJump(ScheduledTask* task, cronkit::SysTime missed) {
  missed_in_jump.emplace_back(task, missed);
  if (!jump_timer->isActive()) jump_timer->start(jump_settle_ms);
}

void SchedulerMainView::RunMissedInJump() {
  std::vector<ScheduledTask*> candidates;
  std::vector<MissedRuns::TaskRunState> states;
  for (const auto& [task, missed] : std::exchange(missed_in_jump, {})) {
    // A task closed meanwhile is gone; one that reported twice counts once.
    if (tasks->Row(task) < 0) continue;
    if (std::find(candidates.begin(), candidates.end(), task) != candidates.end()) continue;
    candidates.push_back(task);
    states.push_back({missed, task->IsRunning()});
  }
  RunLatestMissed(candidates, states);
}
