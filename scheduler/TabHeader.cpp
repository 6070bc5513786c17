#include "TabHeader.h"

#include "LumoraPluginsFont.h"
#include "ui_TabHeader.h"

namespace {
constexpr int kRunningGlyph = 0xE0F0;
constexpr int kStoppedGlyph = 0xE0F1;
constexpr int kCloseGlyph = 0xE03D;
}  // namespace

TabHeader::TabHeader(QWidget* parent) : QWidget(parent), ui(new Ui::TabHeader) {
  ui->setupUi(this);
  ui->start_stop->setFont(LumoraPluginsFont::GetFont());
  ui->close->setFont(LumoraPluginsFont::GetFont());
  ui->close->setText(LumoraPluginsFont::icon(kCloseGlyph));
}

TabHeader::~TabHeader() { delete ui; }

void TabHeader::ToogleRunningIndicator(bool running) {
  ui->start_stop->setText(LumoraPluginsFont::icon(running ? kRunningGlyph : kStoppedGlyph));
  ui->start_stop->setToolTip(running ? QStringLiteral("Started") : QStringLiteral("Stopped"));
}

void TabHeader::Rename(QString name) { ui->editor->setText(name); }

void TabHeader::on_close_clicked() { emit CloseRequest(); }

void TabHeader::on_editor_editingFinished() { emit RenameRequest(ui->editor->text()); }

void TabHeader::on_start_stop_clicked() { emit StartStopRequest(); }
