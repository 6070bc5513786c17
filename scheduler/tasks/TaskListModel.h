// The panel's one list of tasks, in tab order, as a table: name, state,
// meaning, next run and last run, each task a row. The view owns it; the tab
// widget owns the tasks, which the model only points at. It follows their
// signals, so that what a view of it shows is what the tasks hold. Run times
// are written as of its owner's clocks. User-interface thread only.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/describe.h"
#include "cronkit/time.h"

class ScheduledTask;

class TaskListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kState, kMeaning, kNextRun, kLastRun, kColumnCount };
  enum Role {
    // The row's task, as a ScheduledTask*.
    kTaskRole = Qt::UserRole,
    // A key that orders rows by when they run next: running tasks by their
    // next run, then stopped tasks; the same for every column.
    kNextRunOrderRole,
    // True when the last run did nothing (Last run column).
    kFailedRole,
  };

  // `clocks` must outlive the model.
  explicit TaskListModel(const cronkit::Clocks& clocks, QObject* parent = nullptr);

  int Count() const { return static_cast<int>(tasks.size()); }
  ScheduledTask* Task(int row) const { return tasks[static_cast<std::size_t>(row)]; }
  // The task's row; -1 for a task not in the list.
  int Row(const ScheduledTask* task) const;
  const std::vector<ScheduledTask*>& Tasks() const { return tasks; }

  // `row` in [0, Count()]; the task follows the model until Remove.
  void Insert(int row, ScheduledTask* task);
  void Append(ScheduledTask* task) { Insert(Count(), task); }
  void Remove(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // A task in the list changed what a row shows of it.
  void TaskChanged(ScheduledTask* task);

 private:
  void Follow(ScheduledTask* task);
  void RowChanged(ScheduledTask* task);
  // Rows from `first` on have moved: their entries in `rows` are set again.
  void Renumber(int first);
  // What the task's expression means, worked out again only when the
  // expression changed: a filter over thousands of rows reads it for each.
  const QString& Meaning(const ScheduledTask& task) const;
  // A real instant as the task editor writes its runs, as of now.
  QString When(cronkit::SysTime run) const;
  QString LastRun(const ScheduledTask& task) const;

  const cronkit::Clocks& clocks;  // the owner's
  const cronkit::LocalClock zone;  // over `clocks`
  std::vector<ScheduledTask*> tasks;  // not owned; row n is tab n + 1
  // The row of each task, so that a task's signal finds its row without a
  // walk of the list: a restore of thousands adds them one by one.
  QHash<const ScheduledTask*, int> rows;
  // The meaning last worked out for each task in the list, of which text and
  // for which clock (the locale's 12 or 24 hours).
  struct Explained {
    std::string expression;
    cronkit::ClockStyle style = cronkit::ClockStyle::twenty_four_hour;
    QString meaning;
  };
  mutable QHash<const ScheduledTask*, Explained> meanings;
};
