// Following links as a user does in the widget tests: UrlRecorder stands in
// for the desktop and records every URL a widget asks it to open, ClickLink
// clicks on a rich-text label's visible link text, and NewTaskHelpLink does
// both on the help link of a task opened through a view's "Schedule" menu.
// UI thread only.
#pragma once

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace fake {

// While it lives, file, http and https URLs go to `opened` instead of the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }

 private:
  static constexpr const char* kSchemes[] = {"file", "https", "http"};
};

// Clicks the label's text near its left end, where a left-aligned link text
// such as "help" lies. The label's window is shown first: a label lays out
// its text, and so its link, only once it is shown.
inline void ClickLink(QLabel* label) {
  QWidget* window = label->window();
  if (!window->isVisible()) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return;
  }
  const QRect text = label->contentsRect();
  const QPoint on_text(text.left() + label->fontMetrics().horizontalAdvance(QStringLiteral("h")),
                       text.center().y());
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, on_text);
}

// Opens a new task in `view` (a scheduler panel, perhaps from a loaded
// library, so it is reached through its widgets only) and clicks its help
// link; the URL that opened, or an empty one.
inline QUrl NewTaskHelpLink(QWidget* view) {
  QPushButton* schedule = nullptr;
  for (QPushButton* button : view->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Schedule")) schedule = button;
  if (schedule == nullptr || schedule->menu() == nullptr) {
    qWarning("no \"Schedule\" button with a menu");
    return QUrl();
  }
  for (QAction* action : schedule->menu()->actions())
    if (action->text() == QStringLiteral("New task")) action->trigger();
  const QList<QWidget*> tasks = view->findChildren<QWidget*>(QStringLiteral("ScheduledTask"));
  QLabel* help = tasks.size() == 1 ? tasks.first()->findChild<QLabel*>(QStringLiteral("label")) : nullptr;
  if (help == nullptr) {
    qWarning("%d tasks after \"New task\", or no help label", static_cast<int>(tasks.size()));
    return QUrl();
  }
  UrlRecorder desktop;
  ClickLink(help);
  if (desktop.opened.size() != 1) qWarning("the click opened %d URLs", static_cast<int>(desktop.opened.size()));
  return desktop.opened.size() == 1 ? desktop.opened.first() : QUrl();
}

}  // namespace fake
