// The icon font shared by the plugin's glyph buttons: a process-wide singleton,
// created on first use and never destroyed. User-interface thread only.
#pragma once

#include <QFont>
#include <QString>

class LumoraPluginsFont {
 public:
  // The instance; the first call adds ":/LumoraPlugins.ttf" to the font database.
  static LumoraPluginsFont* Get();
  // A copy of the icon font (a default font when the font could not be loaded).
  static QFont GetFont();
  // The glyph for a private-use code point, as one UTF-16 code unit.
  static QString icon(int code);

  int font_id = -1;  // -1 while no font is loaded
  QFont icon_font;

 private:
  LumoraPluginsFont() = default;
};
