// The address behind the help links of the task editor and the About panel:
// the cron-format page wherever a copy of it lies for the running library,
// installed or in the build tree. Plain functions without state.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QLabel;

namespace docslink {

// What the address is chosen from. ForThisLibrary() fills it in for the
// running library; a test can fill it with folders of its own.
struct Candidates {
  QString configured;          // the LUMORA_DOCS_URL build setting
  QString module_dir;          // folder of the loaded library; empty when unknown
  QStringList relative_pages;  // the page relative to module_dir, in order of preference
  QString installed_page;      // the page in the installed documentation folder
};

// A configured address with a scheme other than file is returned as it is.
// Otherwise the file URL of the first relative page that exists, else of the
// installed page if it exists, else the configured address.
QString Choose(const Candidates& candidates);

// This build's candidates, relative to the library this code is linked into
// (the plugin, or an executable that links the scheduler itself).
Candidates ForThisLibrary();

// A help link's rich text: an anchor to `url` whose visible text is "help",
// drawn in `colour` when one is given (QLabel draws anchors in the
// application's link colour otherwise, whatever its own palette says).
QString Anchor(const QString& url, const QColor& colour = QColor());

// Choose(ForThisLibrary()), worked out once.
QString HelpUrl();

// The help links' text: Anchor(HelpUrl()).
QString HelpAnchor();

// Makes `label` the help link: HelpAnchor() as its text (which a form may
// give a colour of its own, see readable::KeepHelpLinkReadable), opened by a click
// as before and, once reached with Tab, by Enter, Return or Space; shown to
// assistive technology as a link named "help" that can be pressed.
void ShowHelpLink(QLabel* label);

}  // namespace docslink
