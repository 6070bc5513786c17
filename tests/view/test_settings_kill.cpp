// A process killed while it saves must leave a settings file that holds one
// complete task list, never a mixture or a file cut short.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "FakeHost.h"
#include "SchedulerSettings.h"
#include "StdoutCapture.h"
#include "test_settings_support.h"

// Starts a separate saver process in each of forty rounds, kills it up to 40 ms after its settings
// file appears, then loads in this process what it left. The first record's next_run gives the
// generation, from which the expected list is rebuilt and compared whole. The child must have
// ended before the load, so that nothing changes the file while it is read.
class TestSettingsKill : public QObject {
  Q_OBJECT

 private slots:
  void killedSaveLeavesOneCompleteList() {
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);
    constexpr int kRounds = 40;
    constexpr std::int64_t kBase = 1'700'000'000'000'000;

    for (int round = 0; round < kRounds; ++round) {
      // A new folder each round, or the wait below would be met by the previous round's file.
      QTemporaryDir dir;
      QVERIFY(dir.isValid());
      const QString file = dir.path() + "/plugins/settings/SchedulerSettings.json";

      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      child.start(QStringLiteral(SETTINGS_SAVER), {dir.path()});
      QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
      // Killed before its first save was in place, the child would leave no list to check.
      QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 30000);
      // Where the kill lands is left to chance; correctness must not depend on it.
      QThread::usleep(random.bounded(40000));
      child.kill();
      QVERIFY(child.waitForFinished(30000));
      // A child that had exited by itself would not have been killed while saving.
      QCOMPARE(child.exitStatus(), QProcess::CrashExit);

      fake::FakeResourceManager host(dir.path().toStdString());
      StdoutCapture capture;
      const nlohmann::json loaded = SchedulerSettings(&host).Load();
      const std::string printed = capture.Finish();

      const QByteArray where = "round " + QByteArray::number(round) + ": " +
                               QByteArray::fromStdString(printed);
      QVERIFY2(printed.empty(), where.constData());
      QVERIFY2(loaded.is_array() && !loaded.empty(), where.constData());
      QVERIFY2(loaded[0].is_object() && loaded[0]["next_run"].is_number_integer(), where.constData());
      // A next_run of 1700000000000007 gives generation 7, so every record must match
      // GenerationList(7).
      const std::int64_t generation = loaded[0]["next_run"].get<std::int64_t>() - kBase;
      QVERIFY2(generation >= 0, where.constData());
      QVERIFY2(loaded == settings_test::GenerationList(generation), where.constData());
    }
  }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "test_settings_kill.moc"
