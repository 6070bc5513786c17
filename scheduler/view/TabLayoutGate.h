// Lets a tab widget lay itself out again only when something it lays out asks
// for another size. Qt passes every layout request of the shown page up to its
// tab widget, which then measures every tab of its bar and repaints itself
// whole, bar and headers included: a form whose run times change each second
// cost a pass over thousands of tabs each second. A request is let through
// when the size hints, size limits or visibility of the bar, the pages or a
// corner widget, or the tab widget's own size, differ from the last one let
// through; a resize of the tab widget is laid out by Qt itself, not through
// here. A child of the tab widget and its event filter. User-interface thread
// only.
#pragma once

#include <QObject>
#include <QSize>
#include <QSizePolicy>
#include <array>
#include <optional>

class QTabWidget;
class QWidget;

class TabLayoutGate : public QObject {
  Q_OBJECT

 public:
  explicit TabLayoutGate(QTabWidget* tabs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the tab widget's layout of one of its parts reads of it.
  struct Part {
    bool present = false;
    bool hidden = false;
    QSize hint;
    QSize minimum_hint;
    QSize minimum;
    QSize maximum;
    QSizePolicy policy;
    bool operator==(const Part& other) const {
      return present == other.present && hidden == other.hidden && hint == other.hint &&
             minimum_hint == other.minimum_hint && minimum == other.minimum && maximum == other.maximum &&
             policy == other.policy;
    }
  };
  // The bar, the pages, the two corner widgets, and the tab widget's size.
  struct Reading {
    std::array<Part, 4> parts;
    QSize size;
    bool operator==(const Reading& other) const { return parts == other.parts && size == other.size; }
  };

  static Part Read(const QWidget* widget);
  Reading Read() const;

  QTabWidget* const tabs_;
  std::optional<Reading> laid_out_;  // at the last request let through
};
