/*
 * Shows each task as a tab with its own header, and loads and saves the list of tasks. The first
 * tab is a disabled placeholder that carries the menu button for new tasks and the About dialog.
 * Task signals update the header, header requests act on the task, and a changed next run asks for
 * a save. Saving and restoring meet in two flags: until the delayed restore begins, a save is only
 * noted in `save_pending`, and the restore carries it out at its end.
 */
#include "SchedulerMainView.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "LumoraSchedulerPlugin.h"
#include "PluginInfo.h"
#include "PluginLog.h"
#include "ScheduledTask.h"
#include "SchedulerSettings.h"
#include "TabHeader.h"
#include "TimeUtils.h"
#include "ui_SchedulerMainView.h"

using pluginlog::Guarded;
using pluginlog::PrintLine;

namespace {

constexpr int kRestoreDelayMs = 2000;

// The saved document as a list of records: the elements of an array, the
// member values of an object (in key order), any other value but null alone.
std::vector<nlohmann::json> RestoreItems(const nlohmann::json& doc) {
  std::vector<nlohmann::json> items;
  if (doc.is_null()) return items;
  if (doc.is_array() || doc.is_object()) {
    for (const auto& item : doc) items.push_back(item);
    return items;
  }
  items.push_back(doc);
  return items;
}

}  // namespace

namespace MissedRuns {

// Collects the running tasks whose next run has passed and picks the one that was due latest. With
// `now` at 100 and running tasks due at 40, 90, 90 and 120, `missed` is 0, 1, 2 and `chosen` is 1.
ScanResult Scan(const std::vector<TaskRunState>& tasks, std::int64_t now) {
  ScanResult result;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TaskRunState& task = tasks[i];
    // A next run of 0 means none is planned. One due exactly at `now` does not count as missed.
    if (task.next_run == 0 || !task.running || !(task.next_run < now)) continue;
    // Strictly greater: of equal next runs the leftmost stays chosen.
    if (!result.chosen || task.next_run > tasks[*result.chosen].next_run) result.chosen = i;
    result.missed.push_back(i);
  }
  return result;
}

}  // namespace MissedRuns

SchedulerMainView::SchedulerMainView(QWidget* parent) : QWidget(parent), ui(new Ui::SchedulerMainView) {
  ui->setupUi(this);
  // Drops the pages the form brings, so that the placeholder added below is tab 0, the index used
  // for its button.
  ui->tabs->clear();

  ui->tabs->setTabsClosable(true);
  ui->tabs->setStyleSheet("QTabBar::close-button{image:url(:images/close.png);}");
  ui->tabs->tabBar()->setStyleSheet("QTabBar::tab:hover {text-decoration: underline;}");

  auto* menu = new QMenu(this);

  auto* placeholder = new QLabel("You have no task.\n You can add one by clicking the Schedule button.");
  placeholder->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  auto* schedule = new QPushButton("Schedule");

  ui->tabs->addTab(placeholder, QString());
  ui->tabs->tabBar()->setTabButton(0, QTabBar::RightSide, schedule);
  // The tab cannot be selected, yet its button still works: setTabButton() made it a child of the
  // tab bar, not of the disabled page.
  ui->tabs->setTabEnabled(0, false);
  schedule->setMenu(menu);

  auto* new_task = new QAction("New task", this);
  connect(new_task, &QAction::triggered, this, &SchedulerMainView::AddTabSlot);
  menu->addAction(new_task);
  auto* about = new QAction("About", this);
  connect(about, &QAction::triggered, this, &SchedulerMainView::AboutSlot);
  menu->addAction(about);

  // A child timer: destroying the view before it fires cancels the restore.
  auto* restore_timer = new QTimer(this);
  restore_timer->setSingleShot(true);
  restore_timer->setTimerType(Qt::CoarseTimer);
  connect(restore_timer, &QTimer::timeout, this, &SchedulerMainView::RestoreTasks);
  restore_timer->start(kRestoreDelayMs);
}

SchedulerMainView::~SchedulerMainView() { delete ui; }

// Gives the task a tab and a header and connects the two. The tab widget becomes the task's
// parent; `tasks` only borrows the pointer, and its order is the order in which records are saved.
void SchedulerMainView::AddTask(ScheduledTask* task) {
  const int index = ui->tabs->count();

  auto* header = new TabHeader(nullptr);
  header->Rename(QString::fromStdString(task->GetName()));

  ui->tabs->insertTab(index, task, QString());
  ui->tabs->tabBar()->setTabButton(index, QTabBar::RightSide, header);

  connect(task, &ScheduledTask::TaskState, header, &TabHeader::ToogleRunningIndicator, Qt::DirectConnection);
  connect(
      task, &ScheduledTask::Renamed, header,
      [header](std::string name) { header->Rename(QString::fromStdString(name)); }, Qt::DirectConnection);
  // The task is the context object of the header's requests, so Qt cuts these connections when the
  // task is deleted, and a header still waiting for its own deletion cannot reach a freed task.
  connect(
      header, &TabHeader::RenameRequest, task,
      [task](QString text) { Guarded("Renaming a task", [&] { task->Rename(text.toStdString()); }); },
      Qt::DirectConnection);
  connect(task, &ScheduledTask::NextRunChanged, this, &SchedulerMainView::on_save_clicked, Qt::DirectConnection);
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
  ui->tabs->setCurrentIndex(index);

  // A restored task may have started before TaskState was connected, so the indicator is set once
  // by hand.
  header->ToogleRunningIndicator(task->IsRunning());
  ui->tabs->repaint();

  tasks.push_back(task);
}

void SchedulerMainView::CloseTask(ScheduledTask* task, QWidget* header) {
  // removeTab() takes the page out without deleting it, so the task stays valid until the delete
  // below.
  ui->tabs->removeTab(ui->tabs->indexOf(task));
  // Leaves the list before the task is freed; otherwise the next save would call ToJson() through
  // a dangling pointer.
  tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
  // Stops the task and joins its worker before the form goes.
  delete task;
  // The header is the sender of the request being handled.
  header->deleteLater();
}

void SchedulerMainView::on_save_clicked() {
  if (!LumoraSchedulerPlugin::RMPointer) return;
  // Before the restore, `tasks` lacks the saved tasks, and writing it would replace them with a
  // shorter list. The request is noted and RestoreTasks() makes up for it.
  if (!restored) {
    save_pending = true;
    return;
  }
  try {
    // The list is complete before Save() is called, so a ToJson() that throws leaves the stored
    // tasks as they were.
    nlohmann::json list = nlohmann::json::array();
    for (ScheduledTask* task : tasks) list.push_back(task->ToJson());
    SchedulerSettings::Save(std::move(list));
  } catch (const std::exception& e) {
    PrintLine(std::string("[LumoraSchedulerPlugin] Cannot save tasks: ") + e.what());
  } catch (...) {
    PrintLine("[LumoraSchedulerPlugin] Cannot save tasks.");
  }
}

void SchedulerMainView::AddTabSlot() {
  Guarded("Adding a task", [this] { AddTask(new ScheduledTask(nullptr)); });
}

void SchedulerMainView::AboutSlot() {
  Guarded("Showing the About dialog", [] {
    QDialog dialog;
    dialog.setWindowTitle("Scheduler");
    dialog.setMinimumSize(300, 320);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new PluginInfo(&dialog));
    // Runs a nested event loop until the dialog closes; timers, the restore's included, can fire
    // meanwhile.
    dialog.exec();
  });
}

void SchedulerMainView::RestoreTasks() {
  // Without a host there is no settings file to read, and the restored tasks
  // would reach for a host that is not there.
  if (!LumoraSchedulerPlugin::RMPointer) return;
  restored = true;
  try {
    for (const nlohmann::json& item : RestoreItems(SchedulerSettings::Load())) {
      // A record that throws a standard exception is reported and the loop goes on to the next;
      // any other exception ends the restore in the outer handler.
      try {
        // Null only when the task widget itself could not be built.
        if (ScheduledTask* task = ScheduledTask::FromJson(this, item)) AddTask(task);
      } catch (const std::exception& e) {
        PrintLine(std::string("[LumoraSchedulerPlugin] Cannot restore task: ") + e.what());
      }
    }

    std::vector<MissedRuns::TaskRunState> states;
    states.reserve(tasks.size());
    // Built in the order of `tasks`, so an index from the scan names the same task in the
    // snapshot.
    for (ScheduledTask* task : tasks) states.push_back({task->GetNextRun(), task->IsRunning()});
    const MissedRuns::ScanResult scan = MissedRuns::Scan(states, TimeUtils::system_now_micros());

    // One task's update changes no other task's next run or state, so the
    // snapshot taken above stays what each task would report here.
    const std::vector<ScheduledTask*> snapshot = tasks;
    for (std::size_t index : scan.missed) snapshot[index]->RecalculateNextRun();

    // However many tasks missed a run, at most one is caught up here.
    if (scan.chosen) {
      ScheduledTask* chosen = snapshot[*scan.chosen];
      PrintLine("[LumoraSchedulerPlugin] Running Missed Task " + chosen->GetName());
      chosen->TaskFunction();
    }
  } catch (const std::exception& e) {
    PrintLine(std::string("[LumoraSchedulerPlugin] Cannot restore tasks: ") + e.what());
  } catch (...) {
    PrintLine("[LumoraSchedulerPlugin] Cannot restore tasks.");
  }
  // Reached after a caught failure too. All requests noted before the restore end in this one
  // save.
  if (save_pending) {
    save_pending = false;
    on_save_clicked();
  }
}
