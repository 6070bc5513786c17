// The About panel: version, build date and source-control data of the build,
// the documentation link, and buttons that open the plugin folder and the
// latest build's download page. Owns its generated form (ui); its widgets are
// children of the panel. The host is the view's and only used.
#pragma once

#include <QWidget>

class ResourceManager;
namespace Ui {
class PluginInfo;
}

class PluginInfo : public QWidget {
  Q_OBJECT

 public:
  // Without a host (null) the folder button opens nothing.
  explicit PluginInfo(ResourceManager* host, QWidget* parent = nullptr);
  ~PluginInfo() override;

 private slots:
  void on_open_plugin_folder_clicked();
  void on_download_latest_clicked();

 private:
  ResourceManager* const host;
  Ui::PluginInfo* ui = nullptr;
};
