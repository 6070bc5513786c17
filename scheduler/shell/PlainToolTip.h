// A tooltip that shows outside text (a task's name, a profile's title, an
// action's reason) as the characters it holds. Qt reads a tooltip that looks
// like markup as markup, so "<b>Bold</b> name" would show in bold; these never
// are. A plain function; any thread.
#pragma once

#include <QString>

namespace plaintooltip {

// `text` as a tooltip: as it is where Qt would take it for plain text, else
// escaped in a paragraph that keeps its spaces and line breaks.
QString Of(const QString& text);

}  // namespace plaintooltip
