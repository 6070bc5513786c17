#include "TaskListModel.h"

#include <QLocale>
#include <QString>
#include <limits>
#include <optional>
#include <string>

#include "ExpressionExplainer.h"
#include "RunTimes.h"
#include "ScheduledTask.h"
#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"

namespace {

const QString kNone = QStringLiteral("-");

// What the expression means, or why it is not taken.
QString Explain(const std::string& text, cronkit::ClockStyle style) {
  if (const std::optional<std::string> diagnosis = cronkit::diagnose(text))
    return QString::fromStdString(*diagnosis);
  return QString::fromStdString(cronkit::describe(cronkit::CronData::create(text), style));
}

// No last run yet.
constexpr cronkit::SysTime kNever{};

}  // namespace

TaskListModel::TaskListModel(const cronkit::Clocks& clocks, QObject* parent)
    : QAbstractTableModel(parent), clocks(clocks), zone(clocks) {}

QString TaskListModel::When(cronkit::SysTime run) const {
  return QString::fromStdString(
      runtimes::Format(run, clocks.system_now(), zone, ExpressionExplainer::HourClockOf(QLocale())));
}

QString TaskListModel::LastRun(const ScheduledTask& task) const {
  if (task.GetLastRun() == kNever) return kNone;
  QString text = When(task.GetLastRun());
  if (const std::optional<std::string> failure = task.GetLastRunFailure())
    text += QStringLiteral(" \u2014 ") + QString::fromStdString(*failure);
  return text;
}

int TaskListModel::Row(const ScheduledTask* task) const { return rows.value(task, -1); }

void TaskListModel::Insert(int row, ScheduledTask* task) {
  beginInsertRows(QModelIndex(), row, row);
  tasks.insert(tasks.begin() + row, task);
  Renumber(row);
  endInsertRows();
  Follow(task);
}

void TaskListModel::Remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  ScheduledTask* task = tasks[static_cast<std::size_t>(row)];
  disconnect(task, nullptr, this, nullptr);
  rows.remove(task);
  meanings.remove(task);
  tasks.erase(tasks.begin() + row);
  Renumber(row);
  endRemoveRows();
}

void TaskListModel::Renumber(int first) {
  for (int row = first; row < Count(); ++row) rows.insert(tasks[static_cast<std::size_t>(row)], row);
}

const QString& TaskListModel::Meaning(const ScheduledTask& task) const {
  std::string expression = task.GetCronLine();
  const cronkit::ClockStyle style = ExpressionExplainer::ClockStyleOf(QLocale());
  auto found = meanings.find(&task);
  if (found == meanings.end()) {
    found = meanings.insert(&task, {std::move(expression), style, QString()});
  } else if (found->expression == expression && found->style == style) {
    return found->meaning;
  } else {
    found->expression = std::move(expression);
    found->style = style;
  }
  found->meaning = Explain(found->expression, style);
  return found->meaning;
}

void TaskListModel::Follow(ScheduledTask* task) {
  auto changed = [this, task] { RowChanged(task); };
  connect(task, &ScheduledTask::Renamed, this, changed);
  connect(task, &ScheduledTask::TaskState, this, changed);
  connect(task, &ScheduledTask::NextRunChanged, this, changed);
  connect(task, &ScheduledTask::LastRunChanged, this, changed);
  connect(task, &ScheduledTask::Edited, this, changed);
  // A task destroyed without Remove must not stay behind as a dangling row.
  connect(task, &QObject::destroyed, this, [this, task] {
    const int row = Row(task);
    if (row >= 0) Remove(row);
  });
}

void TaskListModel::RowChanged(ScheduledTask* task) {
  const int row = Row(task);
  if (row < 0) return;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
  emit TaskChanged(task);
}

int TaskListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TaskListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return QVariant();
  const ScheduledTask& task = *Task(index.row());
  switch (role) {
    case kTaskRole:
      return QVariant::fromValue(static_cast<void*>(Task(index.row())));
    case kNextRunOrderRole:
      return static_cast<qlonglong>(task.IsRunning() && task.GetNextRun() != 0 ? task.GetNextRun()
                                                                               : std::numeric_limits<qint64>::max());
    case kFailedRole:
      return task.GetLastRun() != kNever && task.GetLastRunFailure().has_value();
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      break;
    default:
      return QVariant();
  }
  // Asked while a view paints, inside Qt's event loop, which nothing may reach.
  try {
    switch (index.column()) {
      case kName:
        return QString::fromStdString(task.GetName());
      case kState:
        return task.IsRunning() ? QStringLiteral("Running") : QStringLiteral("Stopped");
      case kMeaning:
        return Meaning(task);
      case kNextRun:
        return task.IsRunning() && task.GetNextRun() != 0
                   ? When(cronkit::SysTime{cronkit::Duration{task.GetNextRun()}})
                   : kNone;
      case kLastRun:
        return LastRun(task);
      default:
        return QVariant();
    }
  } catch (...) {
    return QVariant();
  }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kName:
      return QStringLiteral("Name");
    case kState:
      return QStringLiteral("State");
    case kMeaning:
      return QStringLiteral("Meaning");
    case kNextRun:
      return QStringLiteral("Next run");
    case kLastRun:
      return QStringLiteral("Last run");
    default:
      return QVariant();
  }
}
