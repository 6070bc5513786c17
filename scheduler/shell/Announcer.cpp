#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QTimer>

namespace {

// What assistive technology sees of the announcer: a notification whose
// name is the text it shows.
class NotificationInterface : public QAccessibleWidget {
 public:
  explicit NotificationInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("Announcer") || !object || !object->isWidgetType()) return nullptr;
  return new NotificationInterface(static_cast<QLabel*>(object));
}

// Texts spoken as one read as sentences.
QString Sentence(const QString& text) {
  const QChar last = text.isEmpty() ? QChar() : text.back();
  return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?') ? text
                                                                                          : text + QLatin1Char('.');
}

}  // namespace

int Announcer::gap_ms = 600;

Announcer::Announcer(QWidget* panel) : QLabel(panel), timer_(new QTimer(this)) {
  // Removed again when the library's static data goes: a host that unloads
  // the plugin must not call code that is gone.
  struct Installed {
    Installed() { QAccessible::installFactory(&Factory); }
    ~Installed() { QAccessible::removeFactory(&Factory); }
  };
  static const Installed installed;

  setObjectName(QStringLiteral("announcer"));
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Outside the panel's layout, under its other widgets, one pixel that is
  // never drawn: there for assistive technology, not for the eye.
  setGeometry(0, 0, 1, 1);
  lower();
  hide();
  timer_->setSingleShot(true);
  // The gap is a least: a coarse timer may end it early.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &Announcer::ShowNext);
}

void Announcer::Say(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  waiting_ << text.trimmed();
  if (!timer_->isActive()) timer_->start(0);
}

void Announcer::ShowNext() {
  if (waiting_.isEmpty()) return;
  QString text;
  if (waiting_.size() == 1) {
    text = waiting_.first();
  } else {
    QStringList sentences;
    for (const QString& one : waiting_) sentences << Sentence(one);
    text = sentences.join(QLatin1Char(' '));
  }
  waiting_.clear();
  // Hidden and shown again: the show is what a screen reader speaks, also
  // for the same text twice.
  hide();
  setText(text);
  show();
  emit Spoken(text);
  // Texts that come meanwhile wait for the gap.
  timer_->start(gap_ms);
}

void Announcer::paintEvent(QPaintEvent*) {}

Announcer* Announcer::Of(const QWidget* inside) {
  for (const QWidget* widget = inside; widget; widget = widget->parentWidget())
    if (auto* found = widget->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly)) return found;
  return nullptr;
}

void Announcer::Announce(const QWidget* inside, const QString& text) {
  if (Announcer* announcer = Of(inside)) announcer->Say(text);
}
