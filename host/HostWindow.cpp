/*
 * Connects the window's widgets to the devices, the profile store and the effects engine. Picking
 * a profile makes the store fill the devices' pending colours; PushLEDs then shows them, and its
 * signal makes the LED rows repaint. The menu is a snapshot of profileNames and has to be refilled
 * after a Reload.
 */
#include "HostWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include "EffectsEngine.h"
#include "HostResourceManager.h"
#include "LedRow.h"
#include "SimulatedDevice.h"
#include "ui_HostWindow.h"

HostWindow::HostWindow(HostResourceManager* resources, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::HostWindow>()),
      resources_(resources),
      effects_(new EffectsEngine(resources->Devices(), this)) {
  ui->setupUi(this);
  effects_->AddActions(ui->menuEffects);

  int row = 0;
  for (SimulatedDevice* device : resources_->Devices()) {
    // tr() itself replaces %n with the LED count, which leaves only %1 for arg().
    auto* name = new QLabel(tr("%1 (%n LEDs)", nullptr, device->LedCount()).arg(device->Name()), ui->devices);
    auto* leds = new LedRow(device, ui->devices);
    leds->setObjectName(QStringLiteral("leds_%1").arg(row));
    ui->devicesLayout->addWidget(name, row, 0);
    ui->devicesLayout->addWidget(leds, row, 1);
    ++row;
  }
  RefreshProfilesMenu();
  statusBar()->showMessage(tr("Configuration: %1").arg(QString::fromStdString(resources_->ConfigDirectory())));
}

// Defined here because unique_ptr needs the complete Ui::HostWindow type to delete it, and the
// header only declares it.
HostWindow::~HostWindow() = default;

void HostWindow::AddPage(QWidget* page, const QString& label, const QImage& icon) {
  ui->pages->addTab(page, QIcon(QPixmap::fromImage(icon)), label);
}

void HostWindow::ShowNoPluginsPage(const QStringList& searched) {
  auto* text = new QLabel(tr("No plugin was loaded.\n\nSearched:\n%1\n\nStart the host with --plugins <folder>.")
                              .arg(searched.join(QLatin1Char('\n'))));
  text->setAlignment(Qt::AlignCenter);
  text->setObjectName(QStringLiteral("noPlugins"));
  ui->pages->addTab(text, tr("No plugin"));
}

void HostWindow::RefreshProfilesMenu() {
  // clear() also deletes the actions this menu owns, and their connections with them, so repeated
  // calls do not pile up handlers.
  ui->menuProfiles->clear();
  for (const std::string& name : resources_->Profiles().profileNames) {
    QAction* action = ui->menuProfiles->addAction(QString::fromStdString(name));
    // The name is captured by value: Reload rebuilds profileNames, and a reference into it would
    // dangle.
    connect(action, &QAction::triggered, this, [this, name] {
      // As a profile load from the host's own menu would: apply, then send.
      resources_->Profiles().ActivateProfile(name);
      for (DeviceController* device : resources_->ListControllers()) device->PushLEDs();
    });
  }
  if (resources_->Profiles().profileNames.empty()) ui->menuProfiles->addAction(tr("(none saved)"))->setEnabled(false);
}

// Connected through its name by setupUi, so it must be renamed together with the action in the
// form.
void HostWindow::on_actionReloadProfiles_triggered() {
  resources_->Profiles().Reload();
  RefreshProfilesMenu();
}

void HostWindow::on_actionQuit_triggered() { QApplication::quit(); }
