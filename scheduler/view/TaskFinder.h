// A searchable list of every task over the panel: name, state, meaning, next
// and last run, soonest run first, narrowed as the user types; Enter or a
// click goes to the task. A view of the panel's TaskListModel (no widget per
// row), which it only points at; the panel owns the finder (Qt parent) and
// reuses it. User-interface thread only.
#pragma once

#include <QByteArray>
#include <QDialog>

#include "TaskListModel.h"

class QModelIndex;
class QTimer;
namespace Ui {
class TaskFinder;
}
namespace taskfinder {
class Rows;
}

class TaskFinder : public QDialog {
  Q_OBJECT

 public:
  // `model` must outlive the finder.
  TaskFinder(TaskListModel* model, QWidget* parent);
  ~TaskFinder() override;

  // Shows every task again, over the top of `over`, with the focus in the
  // search field; an open finder only takes the focus back to its field.
  void Open(QWidget* over);

 signals:
  // The user chose the task; the finder has closed.
  void TaskChosen(TaskId id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Filter(const QString& text);
  void Choose(const QModelIndex& index);
  // Makes the first row shown the chosen one: Enter after typing goes to
  // the best match.
  void KeepCurrent();
  void ShowCount();
  // The columns exist only while the rows follow the model.
  void SizeColumns();

  TaskListModel* const tasks;
  Ui::TaskFinder* ui = nullptr;
  // The sorted, filtered rows; a child of the finder. It follows the model
  // only while the finder shows: a hidden one would sort again at every run.
  taskfinder::Rows* rows = nullptr;
  QByteArray columns;  // the header's state when last closed; empty before
  // The count is spoken once typing pauses, when it is not the one spoken
  // last since the finder opened; the timer is a child.
  QTimer* count_pause = nullptr;
  QString count_spoken;
};
