#include "TaskFinder.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "Announcer.h"
#include "ExpressionExplainer.h"
#include "PlainToolTip.h"
#include "PluginLog.h"
#include "ReadableColours.h"
#include "TaskListModel.h"
#include "ui_TaskFinder.h"

namespace taskfinder {

// The model's rows as the finder lists them: those whose name or meaning
// holds the typed text (any case), soonest next run first, stopped tasks
// after the running ones and, among equals, in tab order; a last run that
// did nothing in the error colour.
class Rows : public QSortFilterProxyModel {
 public:
  explicit Rows(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
  }

  void SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    invalidateFilter();
  }
  void SetErrorColour(const QColor& colour) { error_ = colour; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole && index.column() == TaskListModel::kLastRun &&
        QSortFilterProxyModel::data(index, TaskListModel::kFailedRole).toBool())
      return QBrush(error_);
    // A name or a reason shown as the text it is, never as markup.
    if (role == Qt::ToolTipRole) return plaintooltip::Of(QSortFilterProxyModel::data(index, role).toString());
    return QSortFilterProxyModel::data(index, role);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (text_.isEmpty()) return true;
    const QAbstractItemModel* tasks = sourceModel();
    auto holds = [&](int column) {
      return tasks->index(row, column, parent).data().toString().contains(text_, Qt::CaseInsensitive);
    };
    return holds(TaskListModel::kName) || holds(TaskListModel::kMeaning);
  }

  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const qlonglong left_key = left.data(TaskListModel::kNextRunOrderRole).toLongLong();
    const qlonglong right_key = right.data(TaskListModel::kNextRunOrderRole).toLongLong();
    // The row breaks ties: a changed row goes back among its equals where
    // the tabs have it, not first among them.
    return left_key != right_key ? left_key < right_key : left.row() < right.row();
  }

 private:
  QString text_;
  QColor error_;
};

}  // namespace taskfinder

TaskFinder::TaskFinder(TaskListModel* model, QWidget* parent)
    : QDialog(parent), tasks(model), ui(new Ui::TaskFinder), rows(new taskfinder::Rows(this)) {
  ui->setupUi(this);
  // Over the panel, and gone with a click elsewhere, as a menu is.
  setWindowFlags(Qt::Popup);
  ui->find_list->setModel(rows);

  // Sorted by next run alone: a click on a header does not sort.
  ui->find_list->header()->setSectionsClickable(false);

  readable::KeepPlaceholderReadable(ui->find_filter);
  ui->find_filter->installEventFilter(this);
  connect(ui->find_filter, &QLineEdit::textChanged, this, &TaskFinder::Filter);
  connect(ui->find_filter, &QLineEdit::returnPressed, this, [this] { Choose(ui->find_list->currentIndex()); });
  connect(ui->find_list, &QAbstractItemView::activated, this, &TaskFinder::Choose);
  connect(ui->find_list, &QAbstractItemView::clicked, this, &TaskFinder::Choose);
  connect(rows, &QAbstractItemModel::rowsInserted, this, &TaskFinder::ShowCount);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, &TaskFinder::ShowCount);
  connect(rows, &QAbstractItemModel::modelReset, this, &TaskFinder::ShowCount);
  connect(rows, &QAbstractItemModel::layoutChanged, this, &TaskFinder::ShowCount);

  count_pause = new QTimer(this);
  count_pause->setSingleShot(true);
  count_pause->setInterval(1000);
  connect(count_pause, &QTimer::timeout, this, [this] {
    const QString count = ui->find_count->text();
    if (count == count_spoken) return;
    count_spoken = count;
    Announcer::Announce(this, count);
  });
}

TaskFinder::~TaskFinder() { delete ui; }

void TaskFinder::Open(QWidget* over) {
  if (!isVisible()) {
    rows->SetErrorColour(ExpressionExplainer::ErrorColour(ui->find_list->palette().color(QPalette::Base)));
    ui->find_filter->clear();
    rows->SetText(QString());
    rows->setSourceModel(tasks);
    SizeColumns();
    KeepCurrent();
    ShowCount();
    count_spoken.clear();
    count_pause->start();

    // Across the top of the panel, no smaller than a readable list, and on
    // the screen however small the panel or near its edge.
    const QRect panel(over->mapToGlobal(QPoint(0, 0)), over->size());
    const QSize size(std::max(std::min(panel.width() - 16, 960), 480), std::max(std::min(panel.height() - 16, 480), 280));
    QRect place(QPoint(panel.center().x() - size.width() / 2, panel.top() + 8), size);
    if (const QScreen* screen = over->screen()) {
      const QRect room = screen->availableGeometry();
      place.moveRight(std::min(place.right(), room.right()));
      place.moveLeft(std::max(place.left(), room.left()));
      place.moveBottom(std::min(place.bottom(), room.bottom()));
      place.moveTop(std::max(place.top(), room.top()));
    }
    setGeometry(place);
    show();
  }
  raise();
  activateWindow();
  ui->find_filter->setFocus(Qt::PopupFocusReason);
  ui->find_filter->selectAll();
}

bool TaskFinder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->find_filter && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // Moves in the list while the typing goes on in the field.
        QCoreApplication::sendEvent(ui->find_list, event);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TaskFinder::SizeColumns() {
  QHeaderView* header = ui->find_list->header();
  if (!columns.isEmpty() && header->restoreState(columns)) return;
  // Widths from the font, never from the rows: measuring thousands of rows
  // would make the finder slow to open.
  const int character = fontMetrics().averageCharWidth();
  header->setStretchLastSection(false);
  header->resizeSection(TaskListModel::kName, 22 * character);
  header->resizeSection(TaskListModel::kState, 10 * character);
  header->setSectionResizeMode(TaskListModel::kMeaning, QHeaderView::Stretch);
  header->resizeSection(TaskListModel::kNextRun, 22 * character);
  header->resizeSection(TaskListModel::kLastRun, 30 * character);
}

void TaskFinder::hideEvent(QHideEvent* event) {
  // The columns as the user left them, for the next opening.
  if (rows->sourceModel()) columns = ui->find_list->header()->saveState();
  rows->setSourceModel(nullptr);
  QDialog::hideEvent(event);
}

void TaskFinder::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // A popup has no window frame: a line shows where it ends over the panel.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TaskFinder::Filter(const QString& text) {
  pluginlog::Guarded("Finding a task", [&] {
    rows->SetText(text.trimmed());
    KeepCurrent();
    ShowCount();
    count_pause->start();
  });
}

void TaskFinder::KeepCurrent() {
  // The best match first: Enter goes to it straight after typing.
  if (rows->rowCount() > 0)
    ui->find_list->setCurrentIndex(rows->index(0, 0));
}

void TaskFinder::Choose(const QModelIndex& index) {
  pluginlog::Guarded("Going to a task", [&] {
    if (!index.isValid()) return;
    const QVariant id = index.data(TaskListModel::kTaskRole);
    close();
    if (id.isValid()) emit TaskChosen(id.value<qulonglong>());
  });
}

void TaskFinder::ShowCount() {
  const int all = tasks->Count();
  const int shown = rows->sourceModel() ? rows->rowCount() : 0;
  QString text;
  if (all == 0)
    text = QStringLiteral("There is no task yet.");
  else if (shown == 0)
    text = QStringLiteral("No task matches \u201C%1\u201D.").arg(ui->find_filter->text().trimmed());
  else if (shown == all)
    text = all == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(all);
  else
    text = QStringLiteral("%1 of %2 tasks").arg(shown).arg(all);
  ui->find_count->setText(text);
}
