// The dialog that sets the place of the sun tasks for the panel: a city from
// the time zones' list, or latitude and longitude typed in (with a name of
// the user's), or back to the time zone's own place. Owned by the panel (Qt
// parent) and deleted once closed; reports the choice through Chosen.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <optional>

#include "Places.h"

class QComboBox;
class QLabel;
class QLineEdit;

class PlaceDialog : public QDialog {
  Q_OBJECT

 public:
  // Opens showing `current`, the user's place, or the zone's when none.
  PlaceDialog(const std::optional<sun::NamedPlace>& current, QWidget* parent);

 signals:
  // The user's place, or none for the time zone's.
  void Chosen(std::optional<sun::NamedPlace> place);

 private:
  void CityChosen(int index);
  void TryAccept();

  // Children of this dialog.
  QComboBox* city_ = nullptr;
  QLineEdit* latitude_ = nullptr;
  QLineEdit* longitude_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* error_ = nullptr;
  bool filling_ = false;  // the fields are being filled from the list
};
