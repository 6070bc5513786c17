// Colours the task form picks for itself so that its texts stay readable on
// whatever palette the host sets: the error red and the help link's colour.
// Plain functions, and a helper that a link label owns. User-interface thread.
#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace readable {

// The contrast ratio of the web accessibility guidelines, in [1, 21]; 4.5 is
// the least that body text needs.
double ContrastRatio(const QColor& a, const QColor& b);

// What the form's own colours aim for against the window colour. Styles paint
// a tab page lighter than the window (Fusion's dark pane is about #464649 on a
// #2D2D30 window): 7:1 on the window still leaves 4.5:1 on such a pane.
constexpr double kOnWindow = 7.0;

// `wanted`, or the least mix of it with white (on a dark window) or black (on
// a light one) that reaches `ratio` against `window`; the extreme itself when
// nothing does.
QColor On(const QColor& wanted, const QColor& window, double ratio = kOnWindow);

// Gives the rich-text help anchor to `url` on `label` the palette's link
// colour made readable as above, again whenever the label's palette changes
// (the host may switch themes while the form exists). A child of the label
// does it.
void KeepHelpLinkReadable(QLabel* label, const QString& url);

// Gives `field`'s placeholder text a colour that reads at 4.5:1 on its base,
// again whenever the palette changes: styles draw it as the text colour half
// transparent, about 4:1. A child of the field does it.
void KeepPlaceholderReadable(QLineEdit* field);

// Gives `widget`'s text, when drawn disabled, a colour that reads at 4.5:1 on
// the window, again whenever the palette changes: a page of a disabled tab
// that says something (the panel's "no task" page) is drawn disabled, about
// 2:1 in the common styles. A child of the widget does it.
void KeepDisabledTextReadable(QWidget* widget);

}  // namespace readable
