#include "ReadableColours.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "DocsLink.h"

namespace readable {

namespace {

double Luminance(const QColor& colour) {
  auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double t) {
  auto channel = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()));
}

// Runs `show` now and again whenever its widget's palette changes (the host
// may switch themes while the form exists). A child of the widget.
class FollowsPalette : public QObject {
 public:
  FollowsPalette(QWidget* widget, std::function<void()> show)
      : QObject(widget), widget_(widget), show_(std::move(show)) {
    widget->installEventFilter(this);
    show_();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::PaletteChange) show_();
    return false;
  }

 private:
  QWidget* const widget_;
  const std::function<void()> show_;
};

// The palette `widget` would have without colours of its own.
QPalette Inherited(const QWidget* widget) {
  return widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
}

// QLabel draws anchors in the application's link colour, not its own
// palette's, so the colour is written into the anchor itself.
void ShowHelpLink(QLabel* label, const QString& url) {
  const QPalette& palette = label->palette();
  const QColor colour = On(palette.color(QPalette::Link), palette.color(QPalette::Window));
  const QString text = docslink::Anchor(url, colour);
  if (label->text() != text) label->setText(text);
}

void ShowPlaceholder(QLineEdit* field) {
  const QPalette inherited = Inherited(field);
  const QColor base = inherited.color(QPalette::Base);
  QColor wanted = inherited.color(QPalette::PlaceholderText);
  // As drawn: blended over the base.
  wanted = Mix(base, QColor(wanted.red(), wanted.green(), wanted.blue()), wanted.alphaF());
  const QColor colour = On(wanted, base, 4.5);
  if (field->palette().color(QPalette::PlaceholderText) == colour) return;
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, colour);
  field->setPalette(palette);
}

void ShowDisabledText(QWidget* widget) {
  const QPalette inherited = Inherited(widget);
  const QColor colour =
      On(inherited.color(QPalette::Disabled, QPalette::WindowText), inherited.color(QPalette::Window), 4.5);
  QPalette palette = widget->palette();
  if (palette.color(QPalette::Disabled, QPalette::WindowText) == colour &&
      palette.color(QPalette::Active, QPalette::WindowText) == inherited.color(QPalette::Active, QPalette::WindowText))
    return;
  // A colour set is set for the role in every group: the others are given
  // the inherited ones, again at each change of the palette.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::WindowText, inherited.color(group, QPalette::WindowText));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor On(const QColor& wanted, const QColor& window, double ratio) {
  if (ContrastRatio(wanted, window) >= ratio) return wanted;
  const QColor extreme = ContrastRatio(Qt::white, window) >= ContrastRatio(Qt::black, window) ? QColor(Qt::white)
                                                                                              : QColor(Qt::black);
  // 64 steps: each changes a channel by at most 4 of 255, and the contrast
  // grows with each, so the first that reaches the ratio is the least mix.
  for (int step = 1; step < 64; ++step) {
    const QColor mixed = Mix(wanted, extreme, step / 64.0);
    if (ContrastRatio(mixed, window) >= ratio) return mixed;
  }
  return extreme;
}

void KeepHelpLinkReadable(QLabel* label, const QString& url) {
  new FollowsPalette(label, [label, url] { ShowHelpLink(label, url); });
}

void KeepPlaceholderReadable(QLineEdit* field) {
  new FollowsPalette(field, [field] { ShowPlaceholder(field); });
}

void KeepDisabledTextReadable(QWidget* widget) {
  new FollowsPalette(widget, [widget] { ShowDisabledText(widget); });
}

}  // namespace readable
