// The widget in each task's tab: start/stop button with the running glyph, a
// mark while the task's last run failed, the editable task name and a close
// button. It knows nothing of tasks; it turns
// clicks, presses and edits into requests. Owns its form (ui); the tab bar owns it.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
namespace Ui {
class TabHeader;
}

class TabHeader : public QWidget {
  Q_OBJECT

 public:
  explicit TabHeader(QWidget* parent = nullptr);
  ~TabHeader() override;

  void ToogleRunningIndicator(bool running);
  // Marks the tab while the task's last run did nothing, with `failure` (why)
  // as the mark's tooltip; none takes the mark away. So that a failure is seen
  // from every other tab, not only in the task's own form.
  void ShowLastRunFailure(const std::optional<QString>& failure);
  // Shows the name from its beginning, the whole of it as the field's
  // tooltip; sends no rename request. The name the field holds already leaves
  // it as it is, the cursor of a user typing in it included.
  void Rename(QString name);
  // Puts the focus in the name field with its whole text selected, so that
  // what the user types replaces it.
  void EditName();

 signals:
  void CloseRequest();
  void RenameRequest(QString name);
  void StartStopRequest();
  // The user typed in the name field: its text, before any Enter or focus
  // change, so that a save, a quit or another tab takes what the field shows.
  void NameEdited(QString name);
  // A mouse button went down on the header: on its name field, one of its
  // buttons or the space between them. Once per press; the press goes on to
  // do what it does there.
  void Pressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void on_close_clicked();
  void on_editor_editingFinished();
  void on_start_stop_clicked();

 private:
  void ShowNameAsToolTip(const QString& name);

  Ui::TabHeader* ui = nullptr;
  QLabel* failed_mark = nullptr;  // a child, made at the first failure
};
