/*
 * Glyph buttons get their font and characters here; the resource font is loaded once, inside a
 * static initialiser, so later calls only read the stored result.
 */
#include "LumoraPluginsFont.h"

#include <QFontDatabase>
#include <QStringList>

#include "PluginLog.h"

LumoraPluginsFont* LumoraPluginsFont::Get() {
  // Never destroyed: fonts are handed out until the process ends, and a
  // failed load is not retried.
  static LumoraPluginsFont* const instance = [] {
    auto* font = new LumoraPluginsFont();
    font->font_id = QFontDatabase::addApplicationFont(QStringLiteral(":/LumoraPlugins.ttf"));
    if (font->font_id == -1) {
      pluginlog::PrintLine("Cannot load requested font.");
      return font;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(font->font_id);
    // A font can load yet report no family; icon_font then stays the default although font_id is
    // valid.
    if (!families.isEmpty()) {
      font->icon_font = QFont(families.first(), 13, QFont::Normal, false);
      font->icon_font.setStyleStrategy(QFont::PreferAntialias);
    }
    return font;
  }();
  return instance;
}

QFont LumoraPluginsFont::GetFont() { return Get()->icon_font; }

// The cast keeps only the low 16 bits: 0x1F600 would become 0xF600.
QString LumoraPluginsFont::icon(int code) { return QString(QChar(static_cast<char16_t>(code))); }
