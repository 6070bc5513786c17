/*
 * Asks for a place through a city list and three text fields, and gives the answer by the Chosen
 * signal: a named place, or nullopt for the time zone's own. Picking a city only fills the fields;
 * OK reads them back, so a listed city and typed coordinates go through the same parser. Cancel
 * closes the dialog without emitting Chosen.
 */
#include "PlaceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PluginLog.h"

using pluginlog::Guarded;

namespace {

// Rows of the city list, in the order the constructor adds them. From kFirstCity on they follow
// sun::ZoneTable(): row 5 is its entry 3.
constexpr int kZonesPlace = 0;
constexpr int kTyped = 1;
constexpr int kFirstCity = 2;

// Writes a decimal point whatever the locale, since a comma parts the two numbers in TryAccept:
// 52.52 becomes "52.5200".
QString Number(double value) { return QString::number(value, 'f', 4); }

}  // namespace

PlaceDialog::PlaceDialog(const std::optional<sun::NamedPlace>& current, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("place_dialog"));
  setWindowTitle(QStringLiteral("Place of the sun tasks"));
  // The dialog deletes itself once closed, so it has to be made with new.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("Sunrise, sunset, dawn and dusk are worked out for this place."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  city_ = new QComboBox(this);
  city_->setObjectName(QStringLiteral("place_city"));
  city_->addItem(QStringLiteral("The time zone's place"));
  city_->addItem(QStringLiteral("Latitude and longitude below"));
  for (const sun::ZonePlace& zone : sun::ZoneTable())
    city_->addItem(QString::fromStdString(zone.city + " (" + zone.zone + ")"));
  form->addRow(QStringLiteral("&City"), city_);

  latitude_ = new QLineEdit(this);
  latitude_->setObjectName(QStringLiteral("place_latitude"));
  latitude_->setPlaceholderText(QStringLiteral("52.52 (north positive)"));
  form->addRow(QStringLiteral("&Latitude"), latitude_);
  longitude_ = new QLineEdit(this);
  longitude_->setObjectName(QStringLiteral("place_longitude"));
  longitude_->setPlaceholderText(QStringLiteral("13.40 (east positive)"));
  form->addRow(QStringLiteral("L&ongitude"), longitude_);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("place_name"));
  form->addRow(QStringLiteral("&Name"), name_);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("place_error"));
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->hide();
  layout->addWidget(error_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("place_buttons"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Guarded("Setting the place", [this] { TryAccept(); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Filled in before the signals below are connected, so no handler runs for it. A given place
  // shows as typed coordinates even when it matches a listed city.
  if (current) {
    city_->setCurrentIndex(kTyped);
    latitude_->setText(Number(current->place.latitude));
    longitude_->setText(Number(current->place.longitude));
    name_->setText(QString::fromStdString(current->name));
  }
  connect(city_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int index) { Guarded("Choosing a city", [this, index] { CityChosen(index); }); });
  // Typing coordinates makes them the choice.
  for (QLineEdit* field : {latitude_, longitude_}) {
    connect(field, &QLineEdit::textEdited, this, [this] {
      if (!filling_) city_->setCurrentIndex(kTyped);
    });
  }
}

void PlaceDialog::CityChosen(int index) {
  // The first two rows have no table entry; the fields keep what they hold.
  if (index < kFirstCity) return;
  const sun::ZonePlace& zone = sun::ZoneTable()[static_cast<std::size_t>(index - kFirstCity)];
  filling_ = true;
  latitude_->setText(Number(zone.place.latitude));
  longitude_->setText(Number(zone.place.longitude));
  name_->setText(QString::fromStdString(zone.city));
  filling_ = false;
}

void PlaceDialog::TryAccept() {
  // The fields are not read for this choice, so bad coordinates left in them do not block it.
  if (city_->currentIndex() == kZonesPlace) {
    emit Chosen(std::nullopt);
    accept();
    return;
  }
  const sun::CoordinatesRead read =
      sun::ParseCoordinates((latitude_->text() + QLatin1Char(',') + longitude_->text()).toStdString());
  if (!read.place) {
    error_->setText(QString::fromStdString("Not set: " + read.error));
    error_->show();
    return;
  }
  // Emitted before accept(), while the dialog is still open. The name may be empty.
  emit Chosen(sun::NamedPlace{*read.place, name_->text().trimmed().toStdString()});
  accept();
}
