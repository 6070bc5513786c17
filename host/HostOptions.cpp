/*
 * Turns the process's arguments into a HostCommandLine and names the folders to use when none are
 * given. The argc/argv overload checks and decodes each argument, then hands the list to the
 * QStringList overload, which returns at the first thing that settles the outcome or else fills in
 * HostOptions. The option table is built afresh for a parse and for the help text, so both work
 * from the same declarations. Nothing is printed and the process is not ended here: the caller
 * acts on the outcome.
 */
#include "HostOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextCodec>

#ifndef LUMORA_HOST_VERSION
#define LUMORA_HOST_VERSION "0.0"
#endif
#ifndef LUMORA_HOST_PLUGIN_RELDIR
#define LUMORA_HOST_PLUGIN_RELDIR "../lib/lumora/plugins"
#endif

namespace {

constexpr double kDefaultScreenshotDelay = 3.0;

// The host's options, declared once for both the parse and the help text.
struct HostParser {
  // The option members are initialised before the constructor's body runs, which is why the body
  // can already hand them to the parser.
  HostParser();

  QCommandLineParser parser;
  const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits.")};
  const QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Shows the version and exits.")};
  // Building this option calls DefaultConfigDirectory for the help text, so each parse briefly
  // switches the application name and puts it back.
  const QCommandLineOption config{
      QStringLiteral("config"),
      QStringLiteral("Configuration folder (profiles, plugins, plugin settings); created when "
                     "missing. Default: %1.").arg(DefaultConfigDirectory()),
      QStringLiteral("DIR")};
  const QCommandLineOption plugins{QStringLiteral("plugins"),
                                   QStringLiteral("Also loads the plugins in DIR; may be repeated."),
                                   QStringLiteral("DIR")};
  const QCommandLineOption dark{QStringLiteral("dark"), QStringLiteral("Dark theme, for the host and its plugins.")};
  const QCommandLineOption screenshot{
      QStringLiteral("screenshot"),
      QStringLiteral("Writes a PNG of the main window to FILE after --quit-after seconds "
                     "(default %1) and quits.").arg(kDefaultScreenshotDelay),
      QStringLiteral("FILE")};
  const QCommandLineOption quit_after{QStringLiteral("quit-after"),
                                      QStringLiteral("Quits after SECONDS (a fraction is allowed)."),
                                      QStringLiteral("SECONDS")};
};

HostParser::HostParser() {
  // Qt lays out the help but leaves the description as it is: its lines are
  // broken here.
  parser.setApplicationDescription(QStringLiteral(
      "Stand-in Lumora host with simulated devices: loads Lumora plugins and shows\n"
      "each plugin's page next to three simulated devices drawn as rows of LEDs.\n"
      "\n"
      "Plugins are looked for in each --plugins folder, then in <config>/plugins,\n"
      "then where an installed plugin lies:\n"
      "  <executable folder>/" LUMORA_HOST_PLUGIN_RELDIR "\n"
      "A plugin is loaded once: of two libraries with the same file name or plugin\n"
      "class the first one found is used."));
  parser.addOptions({help, version, config, plugins, dark, screenshot, quit_after});
}

}  // namespace

HostCommandLine ParseHostCommandLine(const QStringList& arguments) {
  HostParser p;
  QCommandLineParser& parser = p.parser;

  HostCommandLine result;
  // parse() reports a failure to the caller, whereas process() would print the message and exit by
  // itself.
  if (!parser.parse(arguments)) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = parser.errorText();
    return result;
  }
  // The order of the checks decides mixed input: "--help extra" is an error, while "--help
  // --quit-after x" still shows the help, as option values are looked at only after this.
  if (!parser.positionalArguments().isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    return result;
  }
  if (parser.isSet(p.help)) {
    result.outcome = HostCommandLine::Outcome::Help;
    return result;
  }
  if (parser.isSet(p.version)) {
    result.outcome = HostCommandLine::Outcome::Version;
    result.text = QStringLiteral("lumora-host " LUMORA_HOST_VERSION "\n");
    return result;
  }

  HostOptions& o = result.options;
  o.config_dir = parser.value(p.config);
  // An option that was not given also reads as an empty string, which means the per-user default.
  // isSet tells the two apart, so "--config=" is refused instead of quietly using the default.
  if (parser.isSet(p.config) && o.config_dir.isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("--config needs a folder.");
    return result;
  }
  o.plugin_dirs = parser.values(p.plugins);
  o.dark = parser.isSet(p.dark);
  o.screenshot = parser.value(p.screenshot);
  if (parser.isSet(p.screenshot) && o.screenshot.isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("--screenshot needs a file name.");
    return result;
  }
  if (parser.isSet(p.quit_after)) {
    bool ok = false;
    const double seconds = parser.value(p.quit_after).toDouble(&ok);
    // The upper bound keeps the milliseconds within a timer's int.
    if (!ok || !(seconds >= 0) || seconds > 2e6) {
      result.outcome = HostCommandLine::Outcome::Error;
      result.text = QStringLiteral("--quit-after needs a number of seconds from 0 to 2000000, not '%1'.")
                        .arg(parser.value(p.quit_after));
      return result;
    }
    o.quit_after = seconds;
  } else if (!o.screenshot.isEmpty()) {
    // Reached only without --quit-after, so a given delay wins, even 0.
    o.quit_after = kDefaultScreenshotDelay;
  }
  return result;
}

HostCommandLine ParseHostCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    const QByteArray given(argv[i]);
    // Decoding and encoding again must give back the same bytes. In a UTF-8 locale a lone byte FF
    // decodes to U+FFFD, which encodes as EF BF BD, so the argument is refused. The program name,
    // argument 0, is checked as well.
    const QString text = QFile::decodeName(given);
    // Qt has no text for such bytes; it would put U+FFFD in their place.
    if (QFile::encodeName(text) != given) {
      HostCommandLine refused;
      refused.outcome = HostCommandLine::Outcome::Error;
      // The argument and the codec name go into one arg call, so a "%3" inside the argument is not
      // mistaken for the place of the codec name.
      refused.text = QStringLiteral("Argument %1, '%2', is not valid text in this system's encoding (%3): a folder "
                                    "of that name cannot be used.")
                         .arg(i)
                         .arg(text, QString::fromLatin1(QTextCodec::codecForLocale()->name()));
      return refused;
    }
    arguments << text;
  }
  return ParseHostCommandLine(arguments);
}

QString HostHelpText() {
  Q_ASSERT(QCoreApplication::instance());
  return HostParser().parser.helpText();
}

QString DefaultConfigDirectory() {
  // QStandardPaths reads the application name, which may be set before the
  // application object exists.
  const QString saved = QCoreApplication::applicationName();
  // The location Qt returns ends in the application name, so fixing the name for this call gives
  // the same folder whatever the application calls itself.
  QCoreApplication::setApplicationName(QStringLiteral("lumora-host"));
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  QCoreApplication::setApplicationName(saved);
  return dir;
}

QStringList DefaultPluginDirectories(const QString& executable_dir) {
  QStringList dirs{QDir::cleanPath(executable_dir + QStringLiteral("/../lib/lumora/plugins"))};
  // Where this build installs plugins, for a library folder such as lib64 or
  // lib/<multiarch>.
  const QString installed = QDir::cleanPath(executable_dir + QStringLiteral("/" LUMORA_HOST_PLUGIN_RELDIR));
  // With the fallback setting, /opt/x/bin leads to /opt/x/lib/lumora/plugins both times and the
  // list has one entry. With "../lib64/lumora/plugins" it has two, the lib folder first. cleanPath
  // resolves the ".." parts, without which equal folders could compare as different.
  if (!dirs.contains(installed)) dirs << installed;
  return dirs;
}

bool NeedsOffscreenPlatform() {
  // A variable that is set but empty counts as absent.
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
