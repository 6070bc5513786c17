/*
 * Fills the About form once, in the constructor, from constants of the build, and hands a folder
 * or web address to the desktop when a button is clicked. setupUi has to come first: it creates
 * the labels and, by Qt's on_object_signal naming, connects the two slots, so renaming a button or
 * its slot breaks the link.
 */
#include "PluginInfo.h"

#include <QDesktopServices>
#include <QLabel>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>
#include <utility>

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
  // Each value is read with its caption, which is tied to it: a screen
  // reader that reads the dialog's texts read the captions alone.
  const std::pair<QLabel*, QLabel*> rows[] = {{ui->version, ui->version_string},
                                              {ui->builddate, ui->builddate_string},
                                              {ui->git_commit, ui->git_commit_id},
                                              {ui->git_date, ui->git_commit_date},
                                              {ui->branch, ui->git_branch}};
  for (const auto& [caption, value] : rows) {
    caption->setBuddy(value);
    // Blank build data is announced as "unknown", while the visible label stays blank.
    const QString shown = value->text().trimmed();
    value->setAccessibleName(
        QStringLiteral("%1 %2").arg(caption->text(), shown.isEmpty() ? QStringLiteral("unknown") : shown));
  }
}

// Frees only the form's struct of pointers; QWidget deletes the widgets themselves as children.
PluginInfo::~PluginInfo() { delete ui; }

void PluginInfo::on_open_plugin_folder_clicked() {
  if (host == nullptr) return;
  // The folder is opened whether or not it exists; the file browser says so.
  const std::filesystem::path folder = std::filesystem::path(host->ConfigDirectory()) / "plugins";
  // Binds without conversion because a native path is a std::string on POSIX; its bytes are read
  // as UTF-8.
  const std::string& text = folder.native();
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromUtf8(text.data(), static_cast<int>(text.size()))));
}

void PluginInfo::on_download_latest_clicked() {
  const QString link = QString::fromUtf8(BuildInfo::kDownloadUrl);
  // A build without a download address leaves the button without effect.
  if (link.isEmpty()) return;
  QDesktopServices::openUrl(QUrl(link));
}
