// A valid Qt plugin of some other application: the host must skip it by its
// interface id without ever creating its root object.
#include <QObject>
#include <QtPlugin>
#include <cstdio>

class OtherInterfacePlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.example.SomeOtherPluginInterface")

 public:
  OtherInterfacePlugin() { std::puts("[OtherInterfacePlugin] created"); }
};

#include "OtherInterfacePlugin.moc"
