#include "EditableLabel.h"

#include <QFocusEvent>
#include <QMouseEvent>

EditableLabel::EditableLabel(QWidget* parent) : QLineEdit(parent) {}

void EditableLabel::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  emit Focussed(true);
}

void EditableLabel::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit Focussed(true);
}

void EditableLabel::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup, such as the field's own context menu, leaves the editing going on.
  if (event->reason() != Qt::PopupFocusReason) setCursorPosition(0);
  emit Focussed(false);
}
