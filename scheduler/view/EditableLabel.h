// The name field of a tab header: an ordinary line edit that also reports when
// it gains the focus, is pressed, or loses the focus, and that shows its text
// from the beginning again once the focus has left. Owned by its parent widget.
#pragma once

#include <QLineEdit>

class EditableLabel : public QLineEdit {
  Q_OBJECT

 public:
  explicit EditableLabel(QWidget* parent = nullptr);

 signals:
  void Focussed(bool focussed);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
