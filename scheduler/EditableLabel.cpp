/*
 * Reports through Focussed when the user enters or leaves a line edit, after the base class has
 * handled the event; a click that also brings the focus can emit true twice.
 */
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
  emit Focussed(false);
}
