#include "HostOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#ifndef LUMORA_HOST_VERSION
#define LUMORA_HOST_VERSION "0.0"
#endif
#ifndef LUMORA_HOST_PLUGIN_RELDIR
#define LUMORA_HOST_PLUGIN_RELDIR "../lib/lumora/plugins"
#endif

namespace {

constexpr double kDefaultScreenshotDelay = 3.0;

// QCommandLineParser::helpText() needs the application object, which cannot
// exist yet while the platform is being chosen, so the text is laid out here.
QString WordWrap(const QString& text, int width, const QString& indent) {
  QString out;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      out += line + QLatin1Char('\n') + indent;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  return out + line;
}

QString HelpText(const QString& description, const QList<QCommandLineOption>& options) {
  constexpr int kNameColumn = 26;
  constexpr int kWidth = 79;
  QString text = QStringLiteral("Usage: lumora-host [options]\n");
  for (const QString& paragraph : description.split(QLatin1Char('\n')))
    text += WordWrap(paragraph, kWidth, QString()) + QLatin1Char('\n');
  text += QStringLiteral("\nOptions:\n");
  for (const QCommandLineOption& option : options) {
    QStringList names;
    for (const QString& name : option.names())
      names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) left += QStringLiteral(" <%1>").arg(option.valueName());
    const QString indent(kNameColumn, QLatin1Char(' '));
    left = left.size() + 1 >= kNameColumn ? left + QLatin1Char('\n') + indent : left.leftJustified(kNameColumn);
    text += left + WordWrap(option.description(), kWidth - kNameColumn, indent) + QLatin1Char('\n');
  }
  return text;
}

}  // namespace

HostCommandLine ParseHostCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  const QString description(QStringLiteral(
      "Stand-in Lumora host with simulated devices: loads Lumora plugins and shows each "
      "plugin's page next to three simulated devices drawn as rows of LEDs.\n"
      "Plugins are looked for in each --plugins folder, then in <config>/plugins, then in "
      "<executable folder>/" LUMORA_HOST_PLUGIN_RELDIR " (where an installed plugin lies); "
      "a plugin is loaded once: of two libraries with the same file name or plugin class the "
      "first one found is used."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Shows the version and exits."));
  const QCommandLineOption config(
      QStringLiteral("config"),
      QStringLiteral("Configuration folder (profiles, plugins, plugin settings); created when "
                     "missing. Default: %1.").arg(DefaultConfigDirectory()),
      QStringLiteral("DIR"));
  const QCommandLineOption plugins(QStringLiteral("plugins"),
                                   QStringLiteral("Also loads the plugins in DIR; may be repeated."),
                                   QStringLiteral("DIR"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Dark theme, for the host and its plugins."));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Writes a PNG of the main window to FILE after --quit-after seconds "
                     "(default %1) and quits.").arg(kDefaultScreenshotDelay),
      QStringLiteral("FILE"));
  const QCommandLineOption quit_after(QStringLiteral("quit-after"),
                                      QStringLiteral("Quits after SECONDS (a fraction is allowed)."),
                                      QStringLiteral("SECONDS"));
  const QList<QCommandLineOption> all{help, version, config, plugins, dark, screenshot, quit_after};
  parser.addOptions(all);

  HostCommandLine result;
  if (!parser.parse(arguments)) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = parser.errorText();
    return result;
  }
  if (!parser.positionalArguments().isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    return result;
  }
  if (parser.isSet(help)) {
    result.outcome = HostCommandLine::Outcome::Help;
    result.text = HelpText(description, all);
    return result;
  }
  if (parser.isSet(version)) {
    result.outcome = HostCommandLine::Outcome::Version;
    result.text = QStringLiteral("lumora-host " LUMORA_HOST_VERSION "\n");
    return result;
  }

  HostOptions& o = result.options;
  o.config_dir = parser.value(config);
  if (parser.isSet(config) && o.config_dir.isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("--config needs a folder.");
    return result;
  }
  o.plugin_dirs = parser.values(plugins);
  o.dark = parser.isSet(dark);
  o.screenshot = parser.value(screenshot);
  if (parser.isSet(screenshot) && o.screenshot.isEmpty()) {
    result.outcome = HostCommandLine::Outcome::Error;
    result.text = QStringLiteral("--screenshot needs a file name.");
    return result;
  }
  if (parser.isSet(quit_after)) {
    bool ok = false;
    const double seconds = parser.value(quit_after).toDouble(&ok);
    // The upper bound keeps the milliseconds within a timer's int.
    if (!ok || !(seconds >= 0) || seconds > 2e6) {
      result.outcome = HostCommandLine::Outcome::Error;
      result.text = QStringLiteral("--quit-after needs a number of seconds from 0 to 2000000, not '%1'.")
                        .arg(parser.value(quit_after));
      return result;
    }
    o.quit_after = seconds;
  } else if (!o.screenshot.isEmpty()) {
    o.quit_after = kDefaultScreenshotDelay;
  }
  return result;
}

QString DefaultConfigDirectory() {
  // QStandardPaths reads the application name, which may be set before the
  // application object exists.
  const QString saved = QCoreApplication::applicationName();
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
  if (!dirs.contains(installed)) dirs << installed;
  return dirs;
}

bool NeedsOffscreenPlatform() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
