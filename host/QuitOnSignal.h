// Turns SIGINT and SIGTERM into a normal quit of the event loop, so that the
// host still unloads its plugins (Ctrl+C in a terminal, a test stopping it).
// One instance, owned by main(), lives while the event loop runs.
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignal(QObject* parent = nullptr);
  ~QuitOnSignal() override;

 private:
  void Received();

  QSocketNotifier* notifier_ = nullptr;  // child of this object
};
