// Saves onto file systems that fail them: full at every offset of the new
// file, over quota, failing writes, syncs and closes, and a real tmpfs filled
// to the last byte. The old file stays byte for byte, nothing is left beside
// it, the failure is reported, and a later save succeeds.
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "SchedulerSettings.h"
#include "ScopedHost.h"
#include "SettingsTestAccess.h"
#include "StdoutCapture.h"
#include "test_settings_support.h"

using nlohmann::json;
using settings_test::FiveTasks;
using settings_test::Lines;
using settings_test::ReadBytes;
using settings_test::Record;
using Failure = SchedulerSettingsTestAccess::Failure;
using Failing = SchedulerSettingsTestAccess::Failing;

Q_DECLARE_METATYPE(Failure)

namespace {

// The list each test saves over FiveTasks: longer, so that a torn or
// truncated file could not pass for either.
json SixTasks() {
  json tasks = FiveTasks();
  tasks.push_back(Record(0, "0 0 6 * * MON-FRI", "Morning \xe2\x98\x80", 1712000000000001, true, "Daylight"));
  return tasks;
}

QByteArray Written(const json& tasks) {
  return QByteArray::fromStdString(tasks.dump(4, ' ', false, json::error_handler_t::strict));
}

// A tmpfs of its own, mounted for the object's life.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const QString& where) : path_(QFile::encodeName(where)) {
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  QByteArray path_;
  bool mounted_ = false;
};

}  // namespace

class TestSettingsFullDisk : public QObject, public settings_test::SettingsPlaces {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host_;

  QString ConfigFolder() const override { return host_->TempPath(); }
  QStringList Entries() const { return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

 private slots:
  void init() {
    host_ = std::make_unique<fake::ScopedHost>();
    QVERIFY(host_->IsValid());
  }
  void cleanup() { host_.reset(); }

  // The disk fills up at every byte of the new file in turn.
  void fullDiskAtEveryOffsetKeepsTheOldFile() {
    SchedulerSettings settings(host_.get());
    QVERIFY(settings.Save(FiveTasks()));
    const QByteArray old = ReadBytes(File());
    const QByteArray fresh = Written(SixTasks());

    for (int room = 0; room < fresh.size(); ++room) {
      const QByteArray where = "room for " + QByteArray::number(room) + " bytes";
      bool saved = true;
      QStringList lines;
      {
        Failing full({static_cast<std::size_t>(room), ENOSPC, 0, 0, false});
        StdoutCapture capture;
        saved = settings.Save(SixTasks());
        lines = Lines(capture.Finish());
      }
      const QString expected = QString("Cannot write settings: %1: wrote %2 of %3 bytes: No space left on device")
                                   .arg(File())
                                   .arg(room)
                                   .arg(fresh.size());
      QVERIFY2(!saved, where.constData());
      QVERIFY2(lines == QStringList{expected}, qPrintable(lines.join('|')));
      QVERIFY2(settings.WriteProblem() == expected.toStdString(), where.constData());
      QVERIFY2(ReadBytes(File()) == old, where.constData());
      QVERIFY2(Entries() == QStringList{"SchedulerSettings.json"}, qPrintable(Entries().join('|')));
    }

    // Room again: the next save writes the whole list, and the problem is over.
    StdoutCapture capture;
    QVERIFY(settings.Save(SixTasks()));
    QCOMPARE(capture.Finish(), std::string());
    QCOMPARE(ReadBytes(File()), fresh);
    QCOMPARE(settings.WriteProblem(), std::string());
  }

  void failingFileSystemKeepsTheOldFile_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("reason");  // what follows the file's name
    const int size = Written(SixTasks()).size();
    const QString of = QString(" of %1 bytes: ").arg(size);
    QTest::newRow("quota at the first byte") << Failure{0, EDQUOT, 0, 0, false} << "wrote 0" + of + "Disk quota exceeded";
    QTest::newRow("write error midway") << Failure{100, EIO, 0, 0, false} << "wrote 100" + of + "Input/output error";
    QTest::newRow("quota at the last byte")
        << Failure{static_cast<std::size_t>(size - 1), EDQUOT, 0, 0, false}
        << QString::number(size - 1).prepend("wrote ") + of + "Disk quota exceeded";
    const auto all = static_cast<std::size_t>(-1);
    QTest::newRow("sync fails") << Failure{all, ENOSPC, EIO, 0, false} << QString("Input/output error");
    QTest::newRow("close reports the quota") << Failure{all, ENOSPC, 0, EDQUOT, false}
                                             << QString("Disk quota exceeded");
    QTest::newRow("writes past 200 bytes dropped")
        << Failure{200, ENOSPC, 0, 0, true} << "holds 200" + of + "Input/output error";
  }

  void failingFileSystemKeepsTheOldFile() {
    QFETCH(Failure, failure);
    QFETCH(QString, reason);
    SchedulerSettings settings(host_.get());
    QVERIFY(settings.Save(FiveTasks()));
    const QByteArray old = ReadBytes(File());
    {
      Failing failing(failure);
      StdoutCapture capture;
      QVERIFY(!settings.Save(SixTasks()));
      QCOMPARE(Lines(capture.Finish()), QStringList{"Cannot write settings: " + File() + ": " + reason});
    }
    QCOMPARE(ReadBytes(File()), old);
    QCOMPARE(Entries(), QStringList{"SchedulerSettings.json"});
    QVERIFY(settings.Save(SixTasks()));
    QCOMPARE(ReadBytes(File()), Written(SixTasks()));
  }

  // The same on a real file system that is full; needs root and a kernel
  // that lets this process mount one.
  void fullTmpfsKeepsTheOldFile() {
    if (::geteuid() != 0) QSKIP("mounting a tmpfs needs root");
    const QString mount_point = host_->TempPath() + "/small";
    QVERIFY(QDir().mkpath(mount_point));
    SmallFileSystem small(mount_point);
    if (!small.Mounted()) QSKIP(qPrintable(QString("cannot mount a tmpfs here: ") + std::strerror(errno)));
    host_->SetConfigDirectory(mount_point.toStdString());
    const QString file = mount_point + "/plugins/settings/SchedulerSettings.json";

    SchedulerSettings settings(host_.get());
    QVERIFY(settings.Save(FiveTasks()));
    const QByteArray old = ReadBytes(file);

    // Every block taken.
    QFile filler(mount_point + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    StdoutCapture capture;
    QVERIFY(!settings.Save(SixTasks()));
    const QStringList lines = Lines(capture.Finish());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("Cannot write settings: " + file + ": ") && lines[0].endsWith("No space left on device"),
             qPrintable(lines[0]));
    QCOMPARE(ReadBytes(file), old);
    QCOMPARE(QDir(mount_point + "/plugins/settings").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"SchedulerSettings.json"});

    QVERIFY(QFile::remove(mount_point + "/filler"));
    QVERIFY(settings.Save(SixTasks()));
    QCOMPARE(ReadBytes(file), Written(SixTasks()));
  }
};

QTEST_GUILESS_MAIN(TestSettingsFullDisk)
#include "test_settings_full_disk.moc"
