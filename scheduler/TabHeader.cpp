#include "TabHeader.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTextDocument>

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
  // Each of them takes its presses for itself: the header sees none of them.
  for (QWidget* child : {static_cast<QWidget*>(ui->start_stop), static_cast<QWidget*>(ui->editor),
                         static_cast<QWidget*>(ui->close)})
    child->installEventFilter(this);
  connect(ui->editor, &QLineEdit::textChanged, this, &TabHeader::ShowNameAsToolTip);
  connect(ui->editor, &QLineEdit::textEdited, this, &TabHeader::NameEdited);
}

TabHeader::~TabHeader() { delete ui; }

void TabHeader::ToogleRunningIndicator(bool running) {
  ui->start_stop->setText(LumoraPluginsFont::icon(running ? kRunningGlyph : kStoppedGlyph));
  ui->start_stop->setToolTip(running ? QStringLiteral("Started") : QStringLiteral("Stopped"));
}

void TabHeader::Rename(QString name) {
  if (ui->editor->text() == name) return;
  ui->editor->setText(name);
  // setText leaves the cursor at the end, and the field scrolls to it.
  ui->editor->setCursorPosition(0);
}

void TabHeader::mousePressEvent(QMouseEvent* event) {
  emit Pressed();
  // Not taken: the tab bar under the header goes on with the press.
  QWidget::mousePressEvent(event);
}

bool TabHeader::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) emit Pressed();
  return QWidget::eventFilter(watched, event);
}

void TabHeader::ShowNameAsToolTip(const QString& name) {
  // A tooltip that looks like markup is shown as markup; a name never is.
  ui->editor->setToolTip(Qt::mightBeRichText(name)
                             ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(name.toHtmlEscaped())
                             : name);
}

void TabHeader::on_close_clicked() { emit CloseRequest(); }

void TabHeader::on_editor_editingFinished() {
  ui->editor->setCursorPosition(0);
  emit RenameRequest(ui->editor->text());
}

void TabHeader::on_start_stop_clicked() { emit StartStopRequest(); }
