/*
 * Carries the user's place between the place file, the shared place book and the dialog: Load
 * fills the book from disk, and Open shows what the book holds and takes a choice back to both.
 */
#include "PlaceSetting.h"

#include <QWidget>
#include <optional>
#include <string>

#include "ExpressionExplainer.h"
#include "PlaceDialog.h"
#include "PlaceFile.h"
#include "Places.h"
#include "PluginLog.h"

namespace placesetting {

void Load(const std::filesystem::path& folder) {
  std::optional<sun::NamedPlace> place;
  std::string problem;
  if (!folder.empty()) {
    if (const std::optional<placefile::StoredPlace> stored = placefile::Load(folder, &problem))
      place = sun::NamedPlace{{stored->latitude, stored->longitude}, stored->name};
  }
  if (!problem.empty()) pluginlog::PrintLine({"[LumoraSchedulerPlugin] Place not read: ", pluginlog::Outside(problem)});
  // Set even when nothing was read: an empty folder or a failed read clears a place set earlier.
  sun::PlaceBook::Shared().SetUserPlace(place);
}

PlaceDialog* Open(QWidget* panel, const std::filesystem::path& folder) {
  auto* dialog = new PlaceDialog(sun::PlaceBook::Shared().UserPlace(), panel);
  // `folder` is copied, since the choice comes after Open has returned; with `panel` as context,
  // the connection ends when the panel goes.
  QObject::connect(dialog, &PlaceDialog::Chosen, panel, [panel, folder](std::optional<sun::NamedPlace> place) {
    sun::PlaceBook::Shared().SetUserPlace(place);
    if (!folder.empty()) {
      // Stays empty for the time zone's place, so that choice reaches the file too.
      std::optional<placefile::StoredPlace> stored;
      if (place) stored = placefile::StoredPlace{place->place.latitude, place->place.longitude, place->name};
      const std::string problem = placefile::Save(folder, stored);
      if (!problem.empty())
        pluginlog::PrintLine({"[LumoraSchedulerPlugin] Cannot write the place: ", pluginlog::Outside(problem)});
    }
    // Running sun tasks follow on their next tick; the forms at once.
    for (ExpressionExplainer* explainer : panel->findChildren<ExpressionExplainer*>()) explainer->PlaceChanged();
  });
  dialog->open();
  return dialog;
}

}  // namespace placesetting
