// The widget in each task's tab: start/stop button with the running glyph, the
// editable task name and a close button. It knows nothing of tasks; it turns
// clicks and edits into requests. Owns its form (ui); the tab bar owns it.
#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class TabHeader;
}

class TabHeader : public QWidget {
  Q_OBJECT

 public:
  explicit TabHeader(QWidget* parent = nullptr);
  ~TabHeader() override;

  void ToogleRunningIndicator(bool running);
  // Shows the name; sends no rename request.
  void Rename(QString name);

 signals:
  void CloseRequest();
  void RenameRequest(QString name);
  void StartStopRequest();

 private slots:
  void on_close_clicked();
  void on_editor_editingFinished();
  void on_start_stop_clicked();

 private:
  Ui::TabHeader* ui = nullptr;
};
