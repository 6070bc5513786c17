#include "MessageBars.h"

#include <KMessageWidget>
#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QToolButton>
#include <QVariant>
#include <algorithm>

namespace {

constexpr char kFullText[] = "messagebars_full_text";
constexpr int kLines = 2;

// `text` in at most `lines` lines of `width` pixels, broken between words; the
// last line shortened in the middle, where a long path loses least.
QStringList Wrap(const QString& text, const QFontMetrics& metrics, int width, int lines) {
  QStringList wrapped;
  QString rest = text;
  while (wrapped.size() < lines - 1 && metrics.horizontalAdvance(rest) > width) {
    int cut = -1;
    for (int space = rest.indexOf(QLatin1Char(' ')); space > 0; space = rest.indexOf(QLatin1Char(' '), space + 1)) {
      if (metrics.horizontalAdvance(rest.left(space)) > width) break;
      cut = space;
    }
    if (cut <= 0) break;  // a first word wider than the line: shortened below
    wrapped << rest.left(cut);
    rest = rest.mid(cut + 1);
  }
  wrapped << metrics.elidedText(rest, Qt::ElideMiddle, width);
  return wrapped;
}

}  // namespace

MessageBars::MessageBars(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("message_row"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  problem_ = MakeBar("message_bar", "message_text", 3);
  undo_ = MakeBar("undo_bar", "undo_text", 2);
  problem_->setMessageType(KMessageWidget::Error);
  undo_->setMessageType(KMessageWidget::Information);
  KeepHeight();
}

KMessageWidget* MessageBars::MakeBar(const char* name, const char* text_name, int stretch) {
  auto* bar = new KMessageWidget(this);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setCloseButtonVisible(false);
  // Buttons beside the text, not under it: two lines of text then fit the row.
  bar->setWordWrap(false);
  // The row's width is the panel's; a long text is fitted to it, never the
  // other way round.
  bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
  // The widget's own label, found by a text nothing else shows: named, and
  // kept from reading task names as markup.
  const QString marker = QStringLiteral("\u2063messagebars\u2063");
  bar->setText(marker);
  for (QLabel* label : bar->findChildren<QLabel*>())
    if (label->text() == marker) {
      label->setObjectName(QString::fromLatin1(text_name));
      label->setTextFormat(Qt::PlainText);
      // Read by the mouse; Tab goes to the buttons.
      label->setFocusPolicy(Qt::NoFocus);
    }
  bar->setText(QString());
  bar->hide();
  bar->installEventFilter(this);
  static_cast<QHBoxLayout*>(layout())->addWidget(bar, stretch, Qt::AlignVCenter);
  return bar;
}

QLabel* MessageBars::TextLabel(KMessageWidget* bar) const {
  return bar->findChild<QLabel*>(bar == problem_ ? QStringLiteral("message_text") : QStringLiteral("undo_text"));
}

void MessageBars::KeepHeight() {
  KMessageWidget sample(this);
  sample.setCloseButtonVisible(false);
  sample.setWordWrap(false);
  sample.setText(QStringLiteral("X\nX"));
  QAction action(QStringLiteral("X"), &sample);
  sample.addAction(&action);
  setFixedHeight(sample.sizeHint().height());
}

void MessageBars::SetText(Bar which, const QString& text) {
  KMessageWidget* bar = Widget(which);
  if (bar->property(kFullText).toString() == text) return;
  bar->setProperty(kFullText, text);
  // Escaped: task names and paths are outside text, never markup.
  bar->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
  Fit(bar);
  if (Showing(which)) emit TextShown(which, text);
}

QString MessageBars::Text(Bar which) const { return Widget(which)->property(kFullText).toString(); }

void MessageBars::SetActions(Bar which, const QList<QAction*>& actions) {
  KMessageWidget* bar = Widget(which);
  QList<QAction*>& given = which == Bar::kProblem ? problem_actions_ : undo_actions_;
  if (given == actions) return;
  for (QAction* action : given) bar->removeAction(action);
  for (QAction* action : actions) bar->addAction(action);
  given = actions;
  // The widget makes its buttons anew for each change of its actions.
  for (QToolButton* button : bar->findChildren<QToolButton*>())
    if (button->defaultAction() && actions.contains(button->defaultAction()))
      button->setObjectName(button->defaultAction()->objectName());
  Fit(bar);
}

void MessageBars::Show(Bar which) {
  if (Showing(which)) return;
  KMessageWidget* bar = Widget(which);
  Fit(bar);
  bar->animatedShow();
  emit TextShown(which, Text(which));
}

void MessageBars::Hide(Bar which) {
  KMessageWidget* bar = Widget(which);
  if (!bar->isVisible() || bar->isHideAnimationRunning()) return;
  bar->animatedHide();
}

bool MessageBars::Showing(Bar which) const {
  const KMessageWidget* bar = Widget(which);
  return bar->isVisibleTo(parentWidget()) && !bar->isHideAnimationRunning();
}

void MessageBars::Fit(KMessageWidget* bar) {
  QLabel* label = TextLabel(bar);
  if (!label) return;
  const QString full = bar->property(kFullText).toString();
  // What the bar takes besides its text: margins, icon, buttons.
  const int chrome = bar->sizeHint().width() - label->sizeHint().width();
  const int width = std::max(bar->width() - chrome - 2, label->fontMetrics().averageCharWidth() * 8);
  const QString fitted = Wrap(full, label->fontMetrics(), width, kLines).join(QLatin1Char('\n'));
  if (bar->text() != fitted) bar->setText(fitted);
}

bool MessageBars::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == problem_ || watched == undo_))
    Fit(static_cast<KMessageWidget*>(watched));
  return QWidget::eventFilter(watched, event);
}

void MessageBars::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    KeepHeight();
    Fit(problem_);
    Fit(undo_);
  }
}
