// The panel's message bars, in a row of their own under the tabs, beside
// "Save tasks": the problem bar (what the task file could not read or write,
// a change another program made to it) and the undo bar (a closed task
// offered back). The row keeps one height whether a bar shows or not, so that
// a bar coming or going, and its show and hide animations, move nothing
// outside it: not the tabs, not the form, not the window's size. A text that
// needs more than the row's two lines is shortened in the middle there and
// shown whole in the bar's tooltip.
//
// The bars are KMessageWidgets: they draw themselves from the palette, so
// they follow a dark theme. Their buttons are the actions given, named after
// the actions' object names. A child of the panel; owns the bars (Qt
// children), not the actions. User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class KMessageWidget;
class QAction;
class QLabel;

class MessageBars : public QWidget {
  Q_OBJECT

 public:
  enum class Bar { kProblem, kUndo };

  explicit MessageBars(QWidget* parent);

  // The one place a bar's text is set. Shown as plain text, never as markup.
  void SetText(Bar bar, const QString& text);
  // The whole text, as given.
  QString Text(Bar bar) const;
  // The bar's buttons: one per action, in this order, in place of those it had.
  void SetActions(Bar bar, const QList<QAction*>& actions);
  // Slides the bar in or out within the row; nothing to do when it already
  // shows, or is already going.
  void Show(Bar bar);
  void Hide(Bar bar);
  // Shown and not going.
  bool Showing(Bar bar) const;

  KMessageWidget* Widget(Bar bar) const { return bar == Bar::kProblem ? problem_ : undo_; }

 signals:
  // A bar came into view with `text`, or the text of a shown bar changed.
  void TextShown(MessageBars::Bar bar, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  KMessageWidget* MakeBar(const char* name, const char* text_name, int stretch);
  // The row's height: that of a bar with two lines of text and a button.
  void KeepHeight();
  // Fits the bar's text to its width: what does not fit in two lines is
  // shortened in the middle.
  void Fit(KMessageWidget* bar);
  QLabel* TextLabel(KMessageWidget* bar) const;

  KMessageWidget* problem_;
  KMessageWidget* undo_;
  // The actions each bar was given, which it shows as buttons; not owned.
  QList<QAction*> problem_actions_;
  QList<QAction*> undo_actions_;
};
