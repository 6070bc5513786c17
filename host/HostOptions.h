// The host's command line, read before the application object exists (the
// platform has to be chosen first), and the folders that follow from it.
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
  QString text;  // the help or version text, or the error message
};

// `arguments` starts with the program name, as argv does.
HostCommandLine ParseHostCommandLine(const QStringList& arguments);

// The per-user configuration folder of "lumora-host".
QString DefaultConfigDirectory();

// Where an installed host finds installed plugins, next to its executable.
QStringList DefaultPluginDirectories(const QString& executable_dir);

// True when neither X11 nor Wayland is there and no platform was chosen.
bool NeedsOffscreenPlatform();
