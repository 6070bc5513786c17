// lumora-host with the freshly built Scheduler plugin: a saved task is
// restored, runs on the simulated devices, and its run is written back; a run
// missed while the host was not running is caught up once at start; a stored
// profile the host does not have is kept and asked for; a second copy of the
// plugin is not loaded.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <vector>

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

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the task list on one line. The plugin writes it indented, so any
// save it makes shows as a change of the bytes, even one that keeps every
// value.
bool WriteSettings(const QString& path, const json& records) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  const QByteArray text = QByteArray::fromStdString(records.dump());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

std::int64_t NowUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

constexpr std::int64_t kHourUs = 3'600'000'000;
// 29 February at midnight: no test run lasts until the next one, so whatever
// such a task does at start is the catch-up alone.
constexpr const char* kNeverDuringTest = "0 0 0 29 2 ?";

const QStringList kLightsOff = {"[Lumora] Desk strip: FillAll(#000000)", "[Lumora] Keyboard: FillAll(#000000)",
                                "[Lumora] Fan: FillAll(#000000)"};
const QStringList kEvening = {"[Lumora] ActivateProfile(Evening)", "[Lumora] Desk strip: FillAll(#FF8C32)",
                              "[Lumora] Keyboard: FillAll(#FF6A1A)", "[Lumora] Fan: FillAll(#D9480F)"};
const char kMissedRunPrefix[] = "[LumoraSchedulerPlugin] Running Missed Task ";

json LightsOffTask(const char* name, std::int64_t next_run, bool run = true) {
  return {{"action", 1}, {"cron_line", kNeverDuringTest}, {"name", name}, {"next_run", next_run}, {"run", run}};
}

json EveningTask(const char* name, std::int64_t next_run) {
  return {{"action", 0},         {"cron_line", kNeverDuringTest}, {"name", name},
          {"next_run", next_run}, {"run", true},                  {"sub_action", "Evening"}};
}

// An array however many records there are: braces around one value would
// make that value itself.
QByteArray Text(const std::vector<json>& records) { return QByteArray::fromStdString(json(records).dump()); }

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

  // Saved next runs an hour or two from now; a row runs within seconds of
  // the table being made, so past stays past and future stays future.
  void missedRunCaughtUpAtStart_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("caughtUp");   // the task run at start; empty for none
    QTest::addColumn<QStringList>("once");   // lines that come exactly once, in this order
    QTest::addColumn<QStringList>("never");  // lines that never come
    const std::int64_t now = NowUs();
    QTest::newRow("missed an hour ago") << Text({LightsOffTask("Off", now - kHourUs)}) << "Off" << kLightsOff
                                        << QStringList();
    QTest::newRow("latest of two missed runs")
        << Text({EveningTask("Dusk", now - kHourUs), LightsOffTask("Off", now - 2 * kHourUs)}) << "Dusk" << kEvening
        << kLightsOff;
    QTest::newRow("next run still to come")
        << Text({LightsOffTask("Off", now + kHourUs)}) << QString() << QStringList() << kLightsOff;
    QTest::newRow("stopped task") << Text({LightsOffTask("Off", now - kHourUs, false)}) << QString()
                                  << QStringList() << kLightsOff;
    QTest::newRow("never planned") << Text({LightsOffTask("Off", 0)}) << QString() << QStringList() << kLightsOff;
  }

  void missedRunCaughtUpAtStart() {
    QFETCH(QByteArray, records);
    QFETCH(QString, caughtUp);
    QFETCH(QStringList, once);
    QFETCH(QStringList, never);
    const json saved = json::parse(records.toStdString());
    QVERIFY(saved.is_array());
    QTemporaryDir config;
    const QString settings = SettingsFile(config.path());
    QVERIFY(WriteSettings(settings, saved));
    const QByteArray written = ReadBytes(settings);
    const std::int64_t started = NowUs();

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--plugins", SCHEDULER_PLUGIN_DIR}));
    const int widget = host.WaitForLine("[LumoraSchedulerPlugin] Creating widget.");
    QVERIFY2(widget >= 0, qPrintable(host.Output() + host.ErrorOutput()));
    // The restore ends with one save, after any catch-up: once the file has
    // changed, all that the start does has been printed.
    QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(settings) != written, HostProcess::kDeadlineMs);
    host.Terminate();
    QVERIFY(host.WaitForExit());
    QCOMPARE(host.ExitCode(), 0);

    const QStringList lines = host.Lines();
    const QStringList expectedCatchUp =
        caughtUp.isEmpty() ? QStringList() : QStringList{QLatin1String(kMissedRunPrefix) + caughtUp};
    QCOMPARE(lines.filter(QLatin1String(kMissedRunPrefix)), expectedCatchUp);
    if (!caughtUp.isEmpty()) {
      QString missing;
      QVERIFY2(host.WaitForSequence(expectedCatchUp + once, widget + 1, &missing, 0) >= 0,
               qPrintable("missing: " + missing + "\n" + host.Output()));
    }
    for (const QString& line : once) QVERIFY2(lines.count(line) == 1, qPrintable(line + "\n" + host.Output()));
    for (const QString& line : never) QVERIFY2(!lines.contains(line), qPrintable(line + "\n" + host.Output()));

    // The same tasks in the same order; each running one plans its next run
    // afresh, from now on.
    const json rewritten = ReadSettings(settings);
    QVERIFY2(rewritten.is_array() && rewritten.size() == saved.size(), qPrintable(ReadBytes(settings)));
    for (std::size_t i = 0; i < saved.size(); ++i) {
      QVERIFY2(rewritten[i].is_object(), rewritten[i].dump().c_str());
      for (const char* key : {"name", "action", "cron_line", "run"})
        QCOMPARE(rewritten[i].value(key, json()), saved[i].at(key));
      if (saved[i].at("run").get<bool>())
        QVERIFY2(rewritten[i].value("next_run", std::int64_t{0}) > started, rewritten[i].dump().c_str());
    }
  }

  // A profile that the host lists no more (or never did) is the user's choice
  // all the same: it stays in the file and every run asks the host for it.
  void storedUnknownProfileIsKept_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("removedDefault");  // deleted after a first start; empty for none
    QTest::newRow("never existed") << "Gone" << QString();
    QTest::newRow("default profile deleted") << "Night" << "night.json";
  }

  void storedUnknownProfileIsKept() {
    QFETCH(QString, profile);
    QFETCH(QString, removedDefault);
    QTemporaryDir config;
    const QString profiles = QDir(config.path()).filePath("profiles");
    if (!removedDefault.isEmpty()) {
      // The first start makes the default profiles; a later one must not make
      // the deleted one again.
      HostProcess first;
      QVERIFY(first.Start({"--config", config.path(), "--quit-after", "0.2"}));
      QVERIFY2(first.WaitForExit(), qPrintable(first.Output()));
      QCOMPARE(first.ExitCode(), 0);
      QVERIFY(QFile::remove(QDir(profiles).filePath(removedDefault)));
    }
    const QString settings = SettingsFile(config.path());
    const json task = {{"action", 0}, {"cron_line", "* * * * * ?"}, {"name", "Dusk"},
                       {"next_run", 0}, {"run", true},             {"sub_action", profile.toStdString()}};
    QVERIFY(WriteSettings(settings, json::array({task})));

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--plugins", SCHEDULER_PLUGIN_DIR}));
    const int widget = host.WaitForLine("[LumoraSchedulerPlugin] Creating widget.");
    QVERIFY2(widget >= 0, qPrintable(host.Output() + host.ErrorOutput()));
    QString missing;
    const int ran = host.WaitForSequence(
        {QStringLiteral("Scheduled task run: load profile [%1]").arg(profile),
         QStringLiteral("[Lumora] ActivateProfile(%1)").arg(profile),
         QStringLiteral("[Lumora] No saved profile is named \"%1\": nothing changed").arg(profile)},
        widget + 1, &missing);
    QVERIFY2(ran >= 0, qPrintable("missing: " + missing + "\n" + host.Output()));
    const std::int64_t seen_run = NowUs();

    // A save after that run plans a next run past the moment it was seen; the
    // task runs every second, so one comes.
    json rewritten;
    const auto saved_after_run = [&] {
      rewritten = ReadSettings(settings);
      return rewritten.is_array() && rewritten.size() == 1 && rewritten[0].is_object() &&
             rewritten[0].value("next_run", std::int64_t{0}) > seen_run;
    };
    QTRY_VERIFY_WITH_TIMEOUT(saved_after_run(), HostProcess::kDeadlineMs);
    QCOMPARE(rewritten[0].value("sub_action", json()), json(profile.toStdString()));

    host.Terminate();
    QVERIFY(host.WaitForExit());
    QCOMPARE(host.ExitCode(), 0);
    // The last word on the file, after the shutdown's save.
    const json last = ReadSettings(settings);
    QVERIFY2(last.is_array() && last.size() == 1 && last[0].is_object(), qPrintable(ReadBytes(settings)));
    QCOMPARE(last[0].value("sub_action", json()), json(profile.toStdString()));
    // Asking for a missing profile changes no LED.
    QVERIFY2(host.Lines().filter("FillAll(").isEmpty(), qPrintable(host.Output()));
    if (!removedDefault.isEmpty()) QVERIFY(!QFileInfo::exists(QDir(profiles).filePath(removedDefault)));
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
