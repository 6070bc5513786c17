// A small Lumora plugin for the host's tests. It writes a line for every call
// the host makes, so a test can check the order (version, Load before
// GetWidget, Unload before the library goes) and what the host handed over.
// Built twice: with DUMMY_API_VERSION 3 (a plugin the host uses) and 2 (one it
// must skip before calling Load). The two builds name their class apart, as
// two different plugins would; the host takes one plugin per class.
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <string>

#include "LumoraPluginInterface.h"

#ifndef DUMMY_API_VERSION
#error "DUMMY_API_VERSION must be defined"
#endif

#if DUMMY_API_VERSION == 3
#define DUMMY_PLUGIN_CLASS DummyLumoraPlugin
#else
#define DUMMY_PLUGIN_CLASS OldApiDummyPlugin
#endif

namespace {
void Say(const std::string& text) {
  std::printf("[DummyPlugin v%d] %s\n", DUMMY_API_VERSION, text.c_str());
  std::fflush(stdout);
}
}  // namespace

class DUMMY_PLUGIN_CLASS : public QObject, public LumoraPluginInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID LumoraPluginInterface_iid)
  Q_INTERFACES(LumoraPluginInterface)

 public:
  ~DUMMY_PLUGIN_CLASS() override { Say("destroyed"); }

  LumoraPluginInfo GetPluginInfo() override {
    Say("GetPluginInfo");
    LumoraPluginInfo info;
    info.display_name = "Dummy plugin";
    info.version_text = "1.0";
    info.short_label = "Dummy";
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    info.icon_image = icon;
    return info;
  }

  std::int32_t GetPluginAPIVersion() override {
    Say("GetPluginAPIVersion");
    return DUMMY_API_VERSION;
  }

  void Load(bool dark_theme, ResourceManager* resources) override {
    resources_ = resources;
    dark_ = dark_theme;
    std::string profiles;
    for (const auto& name : resources->ProfileStore()->profileNames) profiles += (profiles.empty() ? "" : ",") + name;
    Say("Load(dark=" + std::to_string(dark_theme) + ", controllers=" +
        std::to_string(resources->ListControllers().size()) + ", profiles=" + profiles +
        ", config=" + resources->ConfigDirectory() + ")");
  }

  QWidget* GetWidget() override {
    Say(resources_ ? "GetWidget after Load" : "GetWidget before Load");
    auto* page = new QLabel(QStringLiteral("Dummy page"));
    page->setObjectName(QStringLiteral("dummyPage"));
    // What the host handed over, for tests that load the plugin in-process.
    page->setProperty("loadedFirst", resources_ != nullptr);
    page->setProperty("dark", dark_);
    if (resources_) {
      page->setProperty("config", QString::fromStdString(resources_->ConfigDirectory()));
      page->setProperty("controllers", int(resources_->ListControllers().size()));
    }
    return page;
  }

  QMenu* GetTrayMenu() override {
    Say("GetTrayMenu");
    return nullptr;
  }

  void Unload() override { Say("Unload"); }

 private:
  ResourceManager* resources_ = nullptr;
  bool dark_ = false;
};

#include "DummyLumoraPlugin.moc"
