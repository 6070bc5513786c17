// What a tooltip shows, as a reader sees it: rich text when it looks like it,
// as QToolTip reads it, and plain text otherwise. For the tests of texts that
// come from outside (names, suggestions) and must never be read as markup.
#pragma once

#include <QString>
#include <QTextDocument>

namespace tooltiptest {

inline QString Shown(const QString& tooltip) {
  QTextDocument document;
  if (Qt::mightBeRichText(tooltip))
    document.setHtml(tooltip);
  else
    document.setPlainText(tooltip);
  return document.toPlainText();
}

}  // namespace tooltiptest
