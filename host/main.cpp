// lumora-host: a stand-in Lumora host with simulated devices. It loads the
// plugins it finds, gives them its resource manager and shows their pages.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "DarkTheme.h"
#include "HostLog.h"
#include "HostOptions.h"
#include "HostResourceManager.h"
#include "HostWindow.h"
#include "PluginHost.h"
#include "QuitOnSignal.h"

namespace {

void ApplyDarkTheme(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app.setPalette(DarkPalette());
}

}  // namespace

int main(int argc, char** argv) {
  // Full buffering: the log flushes within its bound (HostLog.h), and the
  // plugins flush their own lines, which share this stream and its order.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  hostlog::FlushOnCrash();
  QCoreApplication::setApplicationName(QStringLiteral("lumora-host"));
  QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_HOST_VERSION));

  // Read before the GUI application object: the help, the version and a
  // wrong option need no display.
  const HostCommandLine command = ParseHostCommandLine(argc, argv);
  switch (command.outcome) {
    case HostCommandLine::Outcome::Help: {
      const QCoreApplication info(argc, argv);
      std::fputs(HostHelpText().toLocal8Bit().constData(), stdout);
      return 0;
    }
    case HostCommandLine::Outcome::Version:
      std::fputs(command.text.toLocal8Bit().constData(), stdout);
      return 0;
    case HostCommandLine::Outcome::Error:
      std::fprintf(stderr, "lumora-host: %s\nTry 'lumora-host --help'.\n", command.text.toLocal8Bit().constData());
      return 2;
    case HostCommandLine::Outcome::Run:
      break;
  }
  const HostOptions& options = command.options;

  const bool offscreen = NeedsOffscreenPlatform();
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Early, so a stop request during start-up is also answered by a clean
  // exit; it is handled once the event loop runs.
  QuitOnSignal quit_on_signal;
  if (offscreen) hostlog::Line(QStringLiteral("No display found: running offscreen"));
  if (options.dark) ApplyDarkTheme(app);

  const QString config = QDir(options.config_dir.isEmpty() ? DefaultConfigDirectory() : options.config_dir).absolutePath();
  const QString config_plugins = QDir(config).filePath(QStringLiteral("plugins"));
  if (!QDir().mkpath(config_plugins)) {
    hostlog::Line(QStringLiteral("Cannot create the configuration folder %1").arg(config));
    return 1;
  }
  hostlog::Line(QStringLiteral("Configuration folder: %1").arg(config));

  // Declared first so that it outlives the window and every plugin.
  HostResourceManager resources(config);
  resources.Profiles().CreateDefaultsOnFirstStart();
  resources.Profiles().Reload();

  // The window, with its effects actions, exists before any plugin looks for them.
  HostWindow window(&resources);
  PluginHost plugins(&resources, options.dark);

  QStringList searched;
  for (const QString& dir : options.plugin_dirs) {
    searched << QDir(dir).absolutePath();
    plugins.LoadDirectory(searched.back(), true);
  }
  searched << config_plugins;
  plugins.LoadDirectory(config_plugins, false);
  for (const QString& dir : DefaultPluginDirectories(QCoreApplication::applicationDirPath())) {
    searched << dir;
    plugins.LoadDirectory(dir, false);
  }

  for (const auto& p : plugins.Plugins()) {
    const std::string& label = p->info.short_label.empty() ? p->info.display_name : p->info.short_label;
    if (p->widget) window.AddPage(p->widget, QString::fromStdString(label), p->info.icon_image);
    if (p->tray_menu) window.menuBar()->addMenu(p->tray_menu);
  }
  if (plugins.Plugins().empty()) window.ShowNoPluginsPage(searched);
  window.show();

  int exit_code = 0;
  if (options.quit_after) {
    QTimer::singleShot(static_cast<int>(*options.quit_after * 1000), &window, [&] {
      if (!options.screenshot.isEmpty()) {
        const QPixmap shot = window.grab();
        if (shot.save(options.screenshot, "PNG")) {
          hostlog::Line(QStringLiteral("Screenshot written to %1 (%2x%3)")
                            .arg(QFileInfo(options.screenshot).absoluteFilePath())
                            .arg(shot.width())
                            .arg(shot.height()));
        } else {
          hostlog::Line(QStringLiteral("Cannot write the screenshot %1").arg(options.screenshot));
          exit_code = 1;
        }
      }
      QApplication::exit(exit_code);
    });
  }

  const int loop_result = app.exec();
  plugins.UnloadAll();
  hostlog::Line(QStringLiteral("Bye"));
  return loop_result != 0 ? loop_result : exit_code;
}
