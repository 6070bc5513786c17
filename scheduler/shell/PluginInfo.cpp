#include "PluginInfo.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>

#include "BuildInfo.h"
#include "DocsLink.h"
#include "ResourceManager.h"
#include "ui_PluginInfo.h"

PluginInfo::PluginInfo(ResourceManager* resource_manager, QWidget* parent)
    : QWidget(parent), host(resource_manager), ui(new Ui::PluginInfo) {
  ui->setupUi(this);
  ui->version_string->setText(QString::fromUtf8(BuildInfo::kVersion));
  ui->builddate_string->setText(QString::fromUtf8(BuildInfo::kBuildDate));
  ui->git_commit_id->setText(QString::fromUtf8(BuildInfo::kCommitId));
  ui->git_commit_date->setText(QString::fromUtf8(BuildInfo::kCommitDate));
  ui->git_branch->setText(QString::fromUtf8(BuildInfo::kBranch));
  docslink::ShowHelpLink(ui->label_2);
}

PluginInfo::~PluginInfo() { delete ui; }

void PluginInfo::on_open_plugin_folder_clicked() {
  if (host == nullptr) return;
  // The folder is opened whether or not it exists; the file browser says so.
  const std::filesystem::path folder = std::filesystem::path(host->ConfigDirectory()) / "plugins";
  const std::string& text = folder.native();
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromUtf8(text.data(), static_cast<int>(text.size()))));
}

void PluginInfo::on_download_latest_clicked() {
  const QString link = QString::fromUtf8(BuildInfo::kDownloadUrl);
  if (link.isEmpty()) return;
  QDesktopServices::openUrl(QUrl(link));
}
