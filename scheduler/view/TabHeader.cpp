#include "TabHeader.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QMouseEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <initializer_list>

#include "LumoraPluginsFont.h"
#include "PlainToolTip.h"
#include "ui_TabHeader.h"

namespace {
constexpr int kRunningGlyph = 0xE0F0;
constexpr int kStoppedGlyph = 0xE0F1;
constexpr int kCloseGlyph = 0xE03D;

// A tool button pads its text by two spaces, and a space of the icon font is
// as wide as a glyph: each button took three glyphs' width from the name
// field. It gets the width of the widest text it shows, in its style's frame.
//
// The widths are kept per font and text: shaping the glyphs anew took a
// seventh of each header, and a restore makes one header per task.
void FitToGlyphs(QToolButton* button, std::initializer_list<QString> texts) {
  static QHash<QString, int> advances;  // user-interface thread only
  const QFontMetrics metrics(button->font());
  const QString font_key = button->font().key() + QLatin1Char('\n');
  int width = 0;
  for (const QString& text : texts) {
    auto known = advances.constFind(font_key + text);
    if (known == advances.constEnd()) known = advances.insert(font_key + text, metrics.horizontalAdvance(text));
    width = qMax(width, *known);
  }
  QStyleOptionToolButton option;
  option.initFrom(button);
  option.font = button->font();
  option.text = button->text();
  option.toolButtonStyle = button->toolButtonStyle();
  option.subControls = QStyle::SC_ToolButton;
  const QSize contents(width, metrics.height());
  button->setFixedWidth(button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, button).width());
}
}  // namespace

TabHeader::TabHeader(QWidget* parent) : QWidget(parent), ui(new Ui::TabHeader) {
  ui->setupUi(this);
  ui->start_stop->setFont(LumoraPluginsFont::GetFont());
  ui->close->setFont(LumoraPluginsFont::GetFont());
  ui->close->setText(LumoraPluginsFont::icon(kCloseGlyph));
  FitToGlyphs(ui->start_stop, {ui->start_stop->text(), LumoraPluginsFont::icon(kRunningGlyph),
                               LumoraPluginsFont::icon(kStoppedGlyph)});
  FitToGlyphs(ui->close, {ui->close->text()});
  // Each of them takes its presses for itself: the header sees none of them.
  for (QWidget* child : {static_cast<QWidget*>(ui->start_stop), static_cast<QWidget*>(ui->editor),
                         static_cast<QWidget*>(ui->close)})
    child->installEventFilter(this);
  connect(ui->editor, &QLineEdit::textChanged, this, &TabHeader::ShowNameAsToolTip);
  connect(ui->editor, &QLineEdit::textEdited, this, &TabHeader::NameEdited);

  // Glyphs say nothing to a screen reader: the buttons are named by what
  // they do, the field by what it holds.
  ui->editor->setAccessibleName(QStringLiteral("Task name"));
  // Without a description of its own the field's is its tooltip, the name
  // it holds, which a screen reader read after the value; one within the
  // field's name is not read again.
  ui->editor->setAccessibleDescription(ui->editor->accessibleName());
  ui->close->setAccessibleName(QStringLiteral("Close task"));
  // Listed to assistive technology, and reached by Tab, as they are drawn:
  // start/stop, name, close.
  ui->editor->raise();
  ui->close->raise();
  setTabOrder(ui->start_stop, ui->editor);
  setTabOrder(ui->editor, ui->close);
}

TabHeader::~TabHeader() { delete ui; }

void TabHeader::ToogleRunningIndicator(bool running) {
  // What a press does next. A new name is announced, so that a start or stop
  // with Space is heard; set first, so that the glyph's change, an event as
  // well, carries it too.
  const QString action = running ? QStringLiteral("Stop task") : QStringLiteral("Start task");
  if (ui->start_stop->accessibleName() != action) ui->start_stop->setAccessibleName(action);
  ui->start_stop->setText(LumoraPluginsFont::icon(running ? kRunningGlyph : kStoppedGlyph));
  ui->start_stop->setToolTip(running ? QStringLiteral("Started") : QStringLiteral("Stopped"));
}

void TabHeader::ShowLastRunFailure(const std::optional<QString>& failure) {
  if (!failure) {
    if (failed_mark) failed_mark->hide();
    return;
  }
  if (!failed_mark) {
    // Made at the first failure: a restore of thousands of tabs makes none.
    failed_mark = new QLabel(this);
    failed_mark->setObjectName(QStringLiteral("last_run_failed"));
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    failed_mark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side));
    // Drawn and listed between the start/stop button and the name.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->removeWidget(ui->editor);
    grid->removeWidget(ui->close);
    grid->addWidget(failed_mark, 0, 1);
    grid->addWidget(ui->editor, 0, 2);
    grid->addWidget(ui->close, 0, 3);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);
    failed_mark->stackUnder(ui->editor);
  }
  const QString text = QStringLiteral("Last run failed: %1").arg(*failure);
  failed_mark->setToolTip(plaintooltip::Of(text));
  failed_mark->setAccessibleName(text);
  failed_mark->show();
}

void TabHeader::Rename(QString name) {
  if (ui->editor->text() == name) return;
  ui->editor->setText(name);
  // setText leaves the cursor at the end, and the field scrolls to it.
  ui->editor->setCursorPosition(0);
}

void TabHeader::EditName() {
  ui->editor->setFocus(Qt::ShortcutFocusReason);
  ui->editor->selectAll();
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
  ui->editor->setToolTip(plaintooltip::Of(name));
}

void TabHeader::on_close_clicked() { emit CloseRequest(); }

void TabHeader::on_editor_editingFinished() {
  ui->editor->setCursorPosition(0);
  emit RenameRequest(ui->editor->text());
}

void TabHeader::on_start_stop_clicked() { emit StartStopRequest(); }
