// The panel's place for the sun tasks: read from the place file into the
// process's place book when the panel is made, and set through PlaceDialog
// from the "Schedule" menu, which saves it and shows it on every form at once.
// Plain functions; user-interface thread.
#pragma once

#include <filesystem>

class PlaceDialog;
class QWidget;

namespace placesetting {

// The place `folder`'s place file keeps becomes the user's; none without one.
void Load(const std::filesystem::path& folder);

// Opens the dialog over `panel`. A choice is put in the place book, saved in
// `folder` (nothing is saved without one) and shown on every form under
// `panel`.
PlaceDialog* Open(QWidget* panel, const std::filesystem::path& folder);

}  // namespace placesetting
