// The host's command line and the folders that follow from it. It is read
// before the GUI application object exists, so that the help, the version and
// a wrong option need no display.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct HostOptions {
  QString config_dir;        // empty: the per-user default
  QStringList plugin_dirs;   // --plugins, in the order given
  bool dark = false;
  QString screenshot;        // empty: none
  std::optional<double> quit_after;  // seconds; set whenever a screenshot is asked for
};

struct HostCommandLine {
  enum class Outcome { Run, Help, Version, Error };
  Outcome outcome = Outcome::Run;
  HostOptions options;
  QString text;  // the version text or the error message; for the help see HostHelpText
};

// `arguments` starts with the program name, as argv does. Needs no
// application object.
HostCommandLine ParseHostCommandLine(const QStringList& arguments);

// The same from the process's own arguments, as main receives them. An
// argument that is no text in the system's encoding (bytes that are not
// UTF-8, in a UTF-8 locale) is refused: read as text it would name another
// folder than the one given.
HostCommandLine ParseHostCommandLine(int argc, char** argv);

// The --help text, laid out by QCommandLineParser, which takes the program
// name from the application object: one must exist (a QCoreApplication,
// which needs no display, is enough).
QString HostHelpText();

// The per-user configuration folder of "lumora-host".
QString DefaultConfigDirectory();

// Where an installed host finds installed plugins, next to its executable.
QStringList DefaultPluginDirectories(const QString& executable_dir);

// True when neither X11 nor Wayland is there and no platform was chosen.
bool NeedsOffscreenPlatform();
