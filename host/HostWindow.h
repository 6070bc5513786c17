// The host's main window: one page per loaded plugin, the simulated devices
// as rows of LEDs below, and the "Effects" menu whose actions other plugins
// find and trigger. The window owns its form (ui), the effects engine and,
// through Qt's parent-child tree, the pages it is given; it does not own the
// resource manager, which must outlive it.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>

class EffectsEngine;
class HostResourceManager;

namespace Ui {
class HostWindow;
}

class HostWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit HostWindow(HostResourceManager* resources, QWidget* parent = nullptr);
  ~HostWindow() override;

  // Takes the page over and shows it as a tab.
  void AddPage(QWidget* page, const QString& label, const QImage& icon);
  // Explains where plugins were looked for, when none was loaded.
  void ShowNoPluginsPage(const QStringList& searched);
  // Lists the saved profiles in the "Profiles" menu; each entry applies one.
  void RefreshProfilesMenu();

  EffectsEngine* Effects() const { return effects_; }

 private slots:
  void on_actionReloadProfiles_triggered();
  void on_actionQuit_triggered();

 private:
  std::unique_ptr<Ui::HostWindow> ui;
  HostResourceManager* resources_;
  EffectsEngine* effects_;  // child of the window
};
