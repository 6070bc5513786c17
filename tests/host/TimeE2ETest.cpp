// lumora-host with the Scheduler plugin under a faked wall clock (libfaketime,
// its thread-safe library; the monotonic clock stays real, as a suspended
// machine's does): the autumn night in Berlin, the host started again in its
// repeated hour, and a suspend of eight hours, made as SIGSTOP, a step of the
// faked clock and SIGCONT. Skips only when the library is not installed.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "HostProcess.h"

using json = nlohmann::json;

namespace {

constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
const char kMissedRunPrefix[] = "[LumoraSchedulerPlugin] Running Missed Task ";
const QString kLightsOffLine = QStringLiteral("[Lumora] Desk strip: FillAll(#000000)");
const QString kEveningLine = QStringLiteral("[Lumora] ActivateProfile(Evening)");
const QString kNightLine = QStringLiteral("[Lumora] ActivateProfile(Night)");

std::int64_t Utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

QString SettingsFile(const QString& config) { return QDir(config).filePath("plugins/settings/SchedulerSettings.json"); }

bool WriteFile(const QString& path, const QByteArray& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

json ReadSettings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return json::parse(file.readAll().toStdString(), nullptr, false);
}

// The faked clock reads this file on every call: "+N" or "-N" seconds from the real
// time, so that the faked time starts where the test wants it.
bool SetFakeTime(const QString& file, std::int64_t utc_seconds) {
  const std::int64_t shift = utc_seconds - QDateTime::currentSecsSinceEpoch();
  return WriteFile(file, (shift < 0 ? QByteArray() : QByteArray("+")) + QByteArray::number(static_cast<qlonglong>(shift)) +
                            "\n");
}

json Task(const char* name, int action, const char* expression, const char* profile = nullptr) {
  json task = {{"action", action}, {"cron_line", expression}, {"name", name}, {"next_run", 0}, {"run", true}};
  if (profile) task["sub_action"] = profile;
  return task;
}

}  // namespace

class TestTimeInHost : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  bool StartFaked(HostProcess& host, const QString& config, const QString& clock_file) {
    QProcessEnvironment& env = host.Environment();
    env.insert("LD_PRELOAD", QStringLiteral(FAKETIME_LIBRARY));
    env.insert("FAKETIME_TIMESTAMP_FILE", clock_file);
    env.insert("FAKETIME_NO_CACHE", "1");
    env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    env.insert("TZ", kBerlin);
    // The sanitizer build's runtime wants to be the first library loaded; the
    // faked clock, preloaded, comes before it, which is harmless here.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ':') + "verify_asan_link_order=0");
    return host.Start({"--config", config, "--plugins", SCHEDULER_PLUGIN_DIR});
  }

  // The task file's next run of its first task, in µs; -1 when unreadable.
  static std::int64_t SavedNextRun(const QString& config) {
    const json saved = ReadSettings(SettingsFile(config));
    if (!saved.is_array() || saved.empty() || !saved[0].is_object()) return -1;
    return saved[0].value("next_run", std::int64_t{-1});
  }

  // Back at 02:29:50 CET with the file the host before left: a task started
  // afresh with it, at 02:30:10, loads Night, by when a second run of the
  // fixed 02:30 would have come. Returns the host's lines up to then.
  QStringList BackAt0229CET(const QString& config, const QString& clock) {
    json saved = ReadSettings(SettingsFile(config));
    if (!saved.is_array()) return {QStringLiteral("(no task file)")};
    saved.push_back(Task("Sentinel", 0, "10 30 2 * * ?", "Night"));
    if (!WriteFile(SettingsFile(config), QByteArray::fromStdString(saved.dump()))) return {QStringLiteral("(not written)")};
    if (!SetFakeTime(clock, Utc(2026, 10, 25, 1, 29, 50))) return {QStringLiteral("(no clock)")};
    HostProcess host;
    if (!StartFaked(host, config, clock)) return {QStringLiteral("(not started)")};
    const bool sentinel = host.WaitForLine(kNightLine, 0, 2 * HostProcess::kDeadlineMs) >= 0;
    host.Terminate();
    host.WaitForExit();
    QStringList lines = host.Lines();
    if (!sentinel) lines << QStringLiteral("(no sentinel)");
    return lines;
  }

 private slots:
  void initTestCase() {
    if (!QFileInfo::exists(QStringLiteral(FAKETIME_LIBRARY)))
      QSKIP("libfaketimeMT.so.1 is not installed (Debian package libfaketime)");
    QVERIFY(dir.isValid());
  }

  // 25 October 2026: 03:00 CEST -> 02:00 CET. An every-second task goes on
  // through the change; a fixed 02:30 publishes the real 02:30 CET of the
  // next night.
  void autumnNightInBerlin() {
    const QString config = dir.filePath("autumn");
    const QString clock = dir.filePath("autumn.clock");
    QVERIFY(WriteFile(SettingsFile(config),
                      QByteArray::fromStdString(
                          json::array({Task("Every", 1, "* * * * * ?"), Task("Fixed", 0, "0 30 2 * * ?", "Evening")})
                              .dump())));
    // The restore comes 2 s after start: begin 8 s before the change.
    QVERIFY(SetFakeTime(clock, Utc(2026, 10, 25, 0, 59, 50)));
    HostProcess host;
    QVERIFY(StartFaked(host, config, clock));
    QVERIFY2(host.WaitForLine("[LumoraSchedulerPlugin] Creating widget.") >= 0, qPrintable(host.ErrorOutput()));
    const int first = host.WaitForLine(kLightsOffLine);
    QVERIFY2(first >= 0, qPrintable(host.Output()));
    // Well past the change (02:59:59 CEST, then 02:00:00 CET).
    int at = first;
    for (int run = 1; run < 12 && at >= 0; ++run) at = host.WaitForLine(kLightsOffLine, at + 1);
    QVERIFY2(at >= 0, qPrintable(host.Output()));
    host.Terminate();
    QVERIFY(host.WaitForExit());
    QVERIFY(!host.Lines().contains(kEveningLine));

    const json saved = ReadSettings(SettingsFile(config));
    QVERIFY2(saved.is_array() && saved.size() == 2, saved.dump().c_str());
    QCOMPARE(saved[1].value("next_run", std::int64_t{0}), Utc(2026, 10, 26, 1, 30) * 1'000'000);
    // On a whole second, and now within a second of the faked present.
    QCOMPARE(saved[0].value("next_run", std::int64_t{1}) % 1'000'000, std::int64_t{0});
  }

  // The fixed 02:30 ran at 02:30 CEST and the host quit; started again at
  // 02:29:50 CET, in the repeated hour, it does not run 02:30 again: the
  // file's next run is the next night's, and a restart neither runs a task
  // early nor twice.
  void restartInTheRepeatedHourAfterTheRun() {
    const QString config = dir.filePath("repeat-ran");
    const QString clock = dir.filePath("repeat-ran.clock");
    QVERIFY(WriteFile(SettingsFile(config),
                      QByteArray::fromStdString(json::array({Task("Fixed", 0, "0 30 2 * * ?", "Evening")}).dump())));
    QVERIFY(SetFakeTime(clock, Utc(2026, 10, 25, 0, 29, 50)));  // 02:29:50 CEST
    {
      HostProcess host;
      QVERIFY(StartFaked(host, config, clock));
      QVERIFY2(host.WaitForLine(kEveningLine, 0, 2 * HostProcess::kDeadlineMs) >= 0, qPrintable(host.Output()));
      host.Terminate();
      QVERIFY(host.WaitForExit());
    }
    QCOMPARE(SavedNextRun(config), Utc(2026, 10, 26, 1, 30) * 1'000'000);

    const QStringList lines = BackAt0229CET(config, clock);
    QVERIFY2(lines.contains(kNightLine), qPrintable(lines.join('\n')));
    QVERIFY2(!lines.contains(kEveningLine), qPrintable(lines.join('\n')));
    QVERIFY(lines.filter(QLatin1String(kMissedRunPrefix)).isEmpty());
    QCOMPARE(SavedNextRun(config), Utc(2026, 10, 26, 1, 30) * 1'000'000);
  }

  // The host quit at 02:29:40 CEST, before the fixed 02:30, and is back at
  // 02:29:50 CET: the missed 02:30 is caught up once, and 02:30 CET, the same
  // time shown again, is not run after it.
  void restartInTheRepeatedHourAfterAMissedRun() {
    const QString config = dir.filePath("repeat-missed");
    const QString clock = dir.filePath("repeat-missed.clock");
    QVERIFY(WriteFile(SettingsFile(config),
                      QByteArray::fromStdString(json::array({Task("Fixed", 0, "0 30 2 * * ?", "Evening")}).dump())));
    QVERIFY(SetFakeTime(clock, Utc(2026, 10, 25, 0, 29, 30)));  // 02:29:30 CEST
    {
      HostProcess host;
      QVERIFY(StartFaked(host, config, clock));
      QTRY_VERIFY_WITH_TIMEOUT(SavedNextRun(config) == Utc(2026, 10, 25, 0, 30) * 1'000'000,
                               HostProcess::kDeadlineMs);
      host.Terminate();
      QVERIFY(host.WaitForExit());
      QVERIFY2(!host.Lines().contains(kEveningLine), qPrintable(host.Output()));
    }
    QCOMPARE(SavedNextRun(config), Utc(2026, 10, 25, 0, 30) * 1'000'000);

    const QStringList lines = BackAt0229CET(config, clock);
    QVERIFY2(lines.contains(kNightLine), qPrintable(lines.join('\n')));
    QCOMPARE(lines.filter(QLatin1String(kMissedRunPrefix)), QStringList{QLatin1String(kMissedRunPrefix) + "Fixed"});
    QCOMPARE(lines.count(kEveningLine), 1);
    QVERIFY(lines.indexOf(kEveningLine) < lines.indexOf(kNightLine));
    QCOMPARE(SavedNextRun(config), Utc(2026, 10, 26, 1, 30) * 1'000'000);
  }

  // Off at 23:00 and Evening at 06:30, both missed over an eight-hour
  // suspend: on resume the latest, Evening, runs once; the lights-off does not.
  void suspendOfEightHours() {
    const QString config = dir.filePath("suspend");
    const QString clock = dir.filePath("suspend.clock");
    QVERIFY(WriteFile(SettingsFile(config),
                      QByteArray::fromStdString(
                          json::array({Task("Off", 1, "0 0 23 * * ?"), Task("Morning", 0, "0 30 6 * * ?", "Evening")})
                              .dump())));
    QVERIFY(SetFakeTime(clock, Utc(2026, 1, 10, 21, 30)));  // 22:30 CET
    HostProcess host;
    QVERIFY(StartFaked(host, config, clock));
    QVERIFY2(host.WaitForLine("[LumoraSchedulerPlugin] Creating widget.") >= 0, qPrintable(host.ErrorOutput()));
    // The restore has run when its save is there.
    QTRY_VERIFY_WITH_TIMEOUT(ReadSettings(SettingsFile(config)).dump().find("\"next_run\":0") == std::string::npos,
                             HostProcess::kDeadlineMs);
    QTest::qWait(1500);  // the workers pass at least once before the sleep

    const qint64 pid = host.ProcessId();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    QVERIFY(SetFakeTime(clock, Utc(2026, 1, 11, 5, 35)));  // 06:35 CET
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGCONT), 0);

    const int caught = host.WaitForLine(QLatin1String(kMissedRunPrefix) + "Morning");
    QVERIFY2(caught >= 0, qPrintable(host.Output()));
    QVERIFY2(host.WaitForLine(kEveningLine, caught) >= 0, qPrintable(host.Output()));
    QTest::qWait(2500);  // no second catch-up follows
    host.Terminate();
    QVERIFY(host.WaitForExit());
    QCOMPARE(host.Lines().filter(QLatin1String(kMissedRunPrefix)).size(), 1);
    QCOMPARE(host.Lines().count(kEveningLine), 1);
    QVERIFY(!host.Lines().contains(kLightsOffLine));
  }
};

QTEST_GUILESS_MAIN(TestTimeInHost)
#include "TimeE2ETest.moc"
