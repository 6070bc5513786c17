/*
 * Keeps three structures in step as tasks come and go: the ordered entries, the id-to-row hash and
 * the cache of explained expressions. Insert and Remove do all their updates between Qt's begin
 * and end calls, so a view that reacts to the end call finds the hash already matching the
 * entries. An edit arrives through Notify, whose dataChanged makes views ask data for the row
 * again. Cell text is built from the record at that moment; just the meaning is kept between
 * requests.
 */
#include "TaskListModel.h"

#include <QLocale>
#include <limits>
#include <optional>

#include "RunTimes.h"
#include "TimeUtils.h"
#include "Trigger.h"
#include "TriggerText.h"
#include "cronkit/clock.h"

namespace {

const QString kNone = QStringLiteral("-");

// What the expression means, or why it is not taken.
QString Explain(const std::string& text, cronkit::ClockStyle style) {
  // The diagnosis comes first, so a rejected expression shows its reason in place of a
  // description. If parsing still yields no trigger, the text is empty.
  if (const std::optional<std::string> diagnosis = triggers::Diagnose(text))
    return QString::fromStdString(*diagnosis);
  const std::unique_ptr<triggers::Trigger> trigger = triggers::Parse(text);
  return trigger ? QString::fromStdString(trigger->Describe(style)) : QString();
}

}  // namespace

TaskListModel::TaskListModel(const cronkit::Clocks& clocks, QObject* parent)
    : QAbstractTableModel(parent), clocks_(clocks) {}

TaskId TaskListModel::Insert(int row, TaskRecord record) {
  // The counter only rises, so an id held after its task was removed finds no row instead of a
  // different task.
  const TaskId id = next_id_++;
  beginInsertRows(QModelIndex(), row, row);
  entries_.insert(entries_.begin() + row, Entry{id, std::move(record)});
  // Covers the new row and those pushed down: inserting at 1 into three tasks sets rows 1, 2 and
  // 3.
  Renumber(row);
  endInsertRows();
  return id;
}

TaskRecord TaskListModel::Remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  const auto at = entries_.begin() + row;
  TaskRecord record = std::move(at->record);
  // Both hash entries go while the iterator is still valid; the erase below invalidates it.
  rows_.remove(at->id);
  meanings_.remove(at->id);
  entries_.erase(at);
  Renumber(row);
  endRemoveRows();
  return record;
}

void TaskListModel::Renumber(int first) {
  for (int row = first; row < Count(); ++row) rows_.insert(IdAt(row), row);
}

void TaskListModel::Watch(TaskId id, RecordWatcher* watcher) {
  const int row = Row(id);
  if (row >= 0) entries_[static_cast<std::size_t>(row)].watcher = watcher;
}

// Listeners run synchronously and may change the list, so the row passed in is trusted only up to
// the watcher call.
void TaskListModel::Notify(TaskId id, int row, TaskRecord::Fields fields) {
  // The task's own view first, as it would have heard of it from the task.
  if (RecordWatcher* watcher = entries_[static_cast<std::size_t>(row)].watcher) watcher->RecordChanged(fields);
  emit RecordChanged(id, fields);
  // The countdown is no column; every other change may show in a row.
  if ((fields & ~TaskRecord::kCountdown) == 0) return;
  // Looked up again: the watcher or the panel may have moved the task.
  const int now_at = Row(id);
  // The whole row is reported, since one change can affect several columns and the sort key. A
  // task removed by a listener gives -1 and no signal.
  if (now_at >= 0) emit dataChanged(index(now_at, 0), index(now_at, kColumnCount - 1));
}

// The reference points into the cache and holds only until that cache changes; data copies it at
// once.
const QString& TaskListModel::Meaning(TaskId id, const TaskRecord& record) const {
  std::string expression = record.StoredExpression();
  const cronkit::ClockStyle style = TimeUtils::ClockStyleOf(QLocale());
  auto found = meanings_.find(id);
  if (found == meanings_.end()) {
    found = meanings_.insert(id, {std::move(expression), style, QString()});
  } else if (found->expression == expression && found->style == style) {
    return found->meaning;
  } else {
    found->expression = std::move(expression);
    found->style = style;
  }
  // Reached by a new entry and by one whose expression or clock style differed.
  found->meaning = Explain(found->expression, style);
  return found->meaning;
}

// A real instant as the task editor writes its runs.
QString TaskListModel::When(cronkit::SysTime at) const {
  const cronkit::LocalClock zone(clocks_);
  return QString::fromStdString(runtimes::Format(at, clocks_.system_now(), zone, TimeUtils::HourClockOf(QLocale())));
}

int TaskListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TaskListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return QVariant();
  const TaskRecord& record = RecordAt(index.row());
  // A next run left in a stopped task's record does not count: the cell shows a dash and the row
  // sorts last.
  const bool has_next_run = record.running && record.next_run != cronkit::SysTime{};
  switch (role) {
    case kTaskRole:
      return static_cast<qulonglong>(IdAt(index.row()));
    case kNextRunOrderRole:
      return static_cast<qlonglong>(has_next_run ? record.next_run.time_since_epoch().count()
                                                 : std::numeric_limits<qint64>::max());
    case kFailedRole:
      // A failure counts only together with a recorded last run, matching the Last run column.
      return record.last_run != cronkit::SysTime{} && record.last_run_failure.has_value();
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
        return QString::fromStdString(record.name);
      case kState:
        return record.running ? QStringLiteral("Running") : QStringLiteral("Stopped");
      case kMeaning:
        return Meaning(IdAt(index.row()), record);
      case kNextRun:
        return has_next_run ? When(record.next_run) : kNone;
      case kLastRun: {
        if (record.last_run == cronkit::SysTime{}) return kNone;
        QString text = When(record.last_run);
        if (record.last_run_failure) text += QStringLiteral(" \u2014 ") + QString::fromStdString(*record.last_run_failure);
        return text;
      }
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
