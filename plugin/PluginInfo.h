// The About panel: version, build date and source-control data of the build,
// with buttons that open the plugin folder and the latest build's download
// page. Owns its generated form (ui); its widgets are children of the panel.
#pragma once

#include <QWidget>

namespace Ui {
class PluginInfo;
}

class PluginInfo : public QWidget {
  Q_OBJECT

 public:
  explicit PluginInfo(QWidget* parent = nullptr);
  ~PluginInfo() override;

 private slots:
  void on_open_plugin_folder_clicked();
  void on_download_latest_clicked();

 private:
  Ui::PluginInfo* ui = nullptr;
};
