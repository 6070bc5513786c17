/*
 * Escapes text only when Qt would guess markup; other text comes back untouched.
 */
#include "PlainToolTip.h"

#include <QTextDocument>

namespace plaintooltip {

QString Of(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace plaintooltip
