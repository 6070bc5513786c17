// lumora-host with the freshly built Scheduler plugin: a saved task is
// restored, runs on the simulated devices, and its run is written back; a
// second copy of the plugin is not loaded.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "HostProcess.h"

using json = nlohmann::json;

namespace {

QString SettingsFile(const QString& config) {
  return QDir(config).filePath("plugins/settings/SchedulerSettings.json");
}

// The settings file as it is now; null when it is missing or does not parse.
json ReadSettings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace

class TestSchedulerInHost : public QObject {
  Q_OBJECT

 private slots:
  void savedTaskRuns_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lights off") << QByteArray("{\"action\":1,\"cron_line\":\"* * * * * ?\",\"name\":\"Off\",\"next_run\":0,\"run\":true}")
                                << QStringList({"[Lumora] Desk strip: FillAll(#000000)", "[Lumora] Desk strip: PushLEDs",
                                                "[Lumora] Keyboard: FillAll(#000000)", "[Lumora] Keyboard: PushLEDs",
                                                "[Lumora] Fan: FillAll(#000000)", "[Lumora] Fan: PushLEDs"});
    QTest::newRow("load profile")
        << QByteArray("{\"action\":0,\"cron_line\":\"* * * * * ?\",\"name\":\"Dusk\",\"next_run\":0,\"run\":true,\"sub_action\":\"Evening\"}")
        << QStringList({"Scheduled task run: load profile [Evening]", "[Lumora] ActivateProfile(Evening)",
                        "[Lumora] Desk strip: FillAll(#FF8C32)", "[Lumora] Keyboard: FillAll(#FF6A1A)",
                        "[Lumora] Fan: FillAll(#D9480F)", "[Lumora] Desk strip: PushLEDs",
                        "[Lumora] Keyboard: PushLEDs", "[Lumora] Fan: PushLEDs"});
    QTest::newRow("effect")
        << QByteArray("{\"action\":2,\"cron_line\":\"* * * * * ?\",\"name\":\"Glow\",\"next_run\":0,\"run\":true,\"sub_action\":\"Breathing pulse\"}")
        << QStringList({"[Lumora] Effect triggered: Breathing pulse"});
  }

  void savedTaskRuns() {
    QFETCH(QByteArray, record);
    QFETCH(QStringList, expected);
    QTemporaryDir config;
    const QString settings = SettingsFile(config.path());
    QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
    {
      QFile file(settings);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[" + record + "]");
    }
    const json saved = json::parse(record.toStdString());

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--plugins", SCHEDULER_PLUGIN_DIR}));
    QString missing;
    const int widget = host.WaitForSequence(
        {"[LumoraSchedulerPlugin] Loading plugin.", "[LumoraSchedulerPlugin] Creating widget."}, 0, &missing);
    QVERIFY2(widget >= 0, qPrintable("missing: " + missing + "\n" + host.Output() + host.ErrorOutput()));
    QVERIFY2(host.WaitForSequence(expected, widget + 1, &missing) >= 0,
             qPrintable("missing: " + missing + "\n" + host.Output()));

    // The tab header has asked for the icon font by now; the host registers it.
    QVERIFY2(!host.Lines().contains("Cannot load requested font."), qPrintable(host.Output()));

    // After a run the task's next run is saved: the file is rewritten whole.
    QTRY_VERIFY_WITH_TIMEOUT(ReadSettings(settings).is_array() && ReadSettings(settings).size() == 1 &&
                                 ReadSettings(settings)[0].value("next_run", std::int64_t{0}) > 0,
                             HostProcess::kDeadlineMs);
    const json rewritten = ReadSettings(settings)[0];
    QCOMPARE(rewritten.at("name"), saved.at("name"));
    QCOMPARE(rewritten.at("action"), saved.at("action"));
    QCOMPARE(rewritten.at("cron_line"), saved.at("cron_line"));
    QCOMPARE(rewritten.at("run"), json(true));
    if (saved.contains("sub_action")) QCOMPARE(rewritten.at("sub_action"), saved.at("sub_action"));

    host.Terminate();
    QVERIFY(host.WaitForExit());
    QCOMPARE(host.ExitCode(), 0);
    QVERIFY2(host.WaitForSequence({"[LumoraSchedulerPlugin] Time to call some cleaning stuff.",
                                   "[LumoraSchedulerPlugin] Time to free some memory.", "[Lumora] Bye"},
                                  widget, &missing) >= 0,
             qPrintable("missing: " + missing + "\n" + host.Output()));
  }

  // Two schedulers would share one task file and run every task twice.
  void secondCopyIsNotLoaded() {
    QTemporaryDir config;
    const QString plugins = QDir(config.path()).filePath("plugins");
    QVERIFY(QDir().mkpath(plugins));
    const QString copy = QDir(plugins).filePath("libLumoraSchedulerPlugin-copy.so");
    QVERIFY(QFile::copy(SCHEDULER_PLUGIN, copy));

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--plugins", SCHEDULER_PLUGIN_DIR, "--quit-after", "0.5"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    QCOMPARE(host.Lines().filter("[LumoraSchedulerPlugin] Loading plugin.").size(), 1);
    QVERIFY2(host.Lines().contains(QStringLiteral("[Lumora] Skipping %1: plugin class \"LumoraSchedulerPlugin\" is "
                                                  "already loaded from %2")
                                       .arg(copy, QFileInfo(SCHEDULER_PLUGIN).absoluteFilePath())),
             qPrintable(host.Output()));
  }
};

QTEST_GUILESS_MAIN(TestSchedulerInHost)
#include "SchedulerE2ETest.moc"
