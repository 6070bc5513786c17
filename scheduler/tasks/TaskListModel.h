// The panel's tasks as one list, in tab order: it owns each task's record, by
// value, under an id that stays the task's while it is in the list. Every
// change of a record goes through Change, which tells the views which members
// it set: the task's own form (its watcher), the panel (RecordChanged) and any
// item view of the table (dataChanged). As a table each task is a row of name,
// state, meaning, next run and last run, which the finder shows.
// User-interface thread only.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TaskRecord.h"
#include "cronkit/clocks.h"
#include "cronkit/describe.h"

// A task's id in its list: given once, never to another task of that list.
using TaskId = std::uint64_t;

// Told of every change of one task's record, directly and at once: the view
// that shows one task (its form). Registered with Watch; not owned.
class RecordWatcher {
 public:
  virtual void RecordChanged(TaskRecord::Fields fields) = 0;

 protected:
  ~RecordWatcher() = default;
};

class TaskListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kState, kMeaning, kNextRun, kLastRun, kColumnCount };
  enum Role {
    // The row's task id, as a qulonglong.
    kTaskRole = Qt::UserRole,
    // A key that orders rows by when they run next: running tasks by their
    // next run, then stopped tasks; the same for every column.
    kNextRunOrderRole,
    // True when the last run did nothing (Last run column).
    kFailedRole,
  };

  // Run times are written as `clocks` show them; it must outlive the model.
  explicit TaskListModel(const cronkit::Clocks& clocks, QObject* parent = nullptr);

  int Count() const { return static_cast<int>(entries_.size()); }
  TaskId IdAt(int row) const { return entries_[static_cast<std::size_t>(row)].id; }
  // The task's row; -1 for a task not in the list.
  int Row(TaskId id) const { return rows_.value(id, -1); }
  bool Contains(TaskId id) const { return rows_.contains(id); }
  // For a task in the list.
  const TaskRecord& Record(TaskId id) const { return RecordAt(Row(id)); }
  const TaskRecord& RecordAt(int row) const { return entries_[static_cast<std::size_t>(row)].record; }

  // `row` in [0, Count()]; returns the new task's id.
  TaskId Insert(int row, TaskRecord record);
  // Takes the task out; returns its record as it was.
  TaskRecord Remove(int row);

  // Lets `change` set members of the task's record, then tells the views of
  // `fields`: those it set that a view may show. kNoField tells no one, for
  // a change the views must hear of only later. Nothing for an id not in the
  // list.
  template <typename Edit>
  void Change(TaskId id, TaskRecord::Fields fields, Edit&& change) {
    const int row = Row(id);
    if (row < 0) return;
    std::forward<Edit>(change)(entries_[static_cast<std::size_t>(row)].record);
    if (fields != TaskRecord::kNoField) Notify(id, row, fields);
  }

  // The one watcher of the task's record, or null for none.
  void Watch(TaskId id, RecordWatcher* watcher);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // The task's record changed: `fields` are the members the change set.
  void RecordChanged(TaskId id, TaskRecord::Fields fields);

 private:
  struct Entry {
    TaskId id;
    TaskRecord record;
    RecordWatcher* watcher = nullptr;
  };

  void Notify(TaskId id, int row, TaskRecord::Fields fields);
  // Rows from `first` on have moved: their entries in `rows_` are set again.
  void Renumber(int first);
  // What the task's expression means, worked out again only when the
  // expression or the clock style changed: a filter over thousands of rows
  // reads it for each.
  const QString& Meaning(TaskId id, const TaskRecord& record) const;
  QString When(cronkit::SysTime at) const;

  const cronkit::Clocks& clocks_;
  std::vector<Entry> entries_;  // row n is tab n + 1
  // The row of each task, so that a change finds its row without a walk of
  // the list: a restore of thousands adds them one by one.
  QHash<TaskId, int> rows_;
  TaskId next_id_ = 1;
  // The meaning last worked out for each task in the list, of which text and
  // for which clock (the locale's 12 or 24 hours).
  struct Explained {
    std::string expression;
    cronkit::ClockStyle style = cronkit::ClockStyle::twenty_four_hour;
    QString meaning;
  };
  mutable QHash<TaskId, Explained> meanings_;
};
