// The settings file when something other than a plain task list lies in its
// place: documents nested too deep, FIFOs, devices, sockets, files that cannot
// be read, and links, good and dangling. A load must neither crash nor block,
// and a save must never replace what the load could not read.
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "SchedulerSettings.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "test_settings_support.h"

using nlohmann::json;
using settings_test::FiveTasks;
using settings_test::Lines;
using settings_test::ReadBytes;
using settings_test::Record;
using settings_test::WriteBytes;

namespace {

// What lies at `path` itself, links not followed: enough to tell whether a
// save replaced it.
QString EntryKind(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat entry {};
  if (::lstat(native.constData(), &entry) != 0) return "missing";
  if (S_ISLNK(entry.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(native.constData(), target, sizeof target);
    return "link to " + QString::fromUtf8(target, n < 0 ? 0 : static_cast<int>(n));
  }
  if (S_ISFIFO(entry.st_mode)) return "fifo";
  if (S_ISSOCK(entry.st_mode)) return "socket";
  if (S_ISDIR(entry.st_mode)) return "folder";
  if (S_ISCHR(entry.st_mode)) return "device";
  if (S_ISREG(entry.st_mode)) return "file";
  return "other";
}

bool MakeSocket(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(native.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the socket file stays
  return bound;
}

bool MakeLink(const QString& target, const QString& link) {
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// File access checked as an unprivileged user on this thread for the object's
// life, so that a file's mode denies reading even to a test run as root.
class UnprivilegedAccess {
 public:
  UnprivilegedAccess() {
    if (::geteuid() != 0) {
      active_ = true;  // the mode applies already
      return;
    }
    ::setfsuid(kNobody);
    // setfsuid reports the previous id, even on failure: ask again to learn.
    active_ = static_cast<uid_t>(::setfsuid(kNobody)) == kNobody;
    if (!active_) ::setfsuid(0);
    switched_ = active_;
  }
  UnprivilegedAccess(const UnprivilegedAccess&) = delete;
  UnprivilegedAccess& operator=(const UnprivilegedAccess&) = delete;
  ~UnprivilegedAccess() {
    if (switched_) ::setfsuid(0);
  }
  bool IsActive() const { return active_; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool active_ = false;
  bool switched_ = false;
};

// Caps the process's address space for the object's life, so that a load
// that reads a zero device fails at once for want of memory instead of taking
// the machine's. Not under AddressSanitizer, whose shadow memory is reserved
// address space.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool known = statm != nullptr && std::fscanf(statm, "%ld", &pages) == 1;
    if (statm != nullptr) std::fclose(statm);
    if (!known || ::getrlimit(RLIMIT_AS, &saved_) != 0) return;
    rlimit capped = saved_;
    const auto page = static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    capped.rlim_cur = static_cast<rlim_t>(pages) * page + (rlim_t{1} << 30);
    if (saved_.rlim_max != RLIM_INFINITY && capped.rlim_cur > saved_.rlim_max) return;
    capped_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
#endif
  }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
  ~AddressSpaceCap() {
    if (capped_) ::setrlimit(RLIMIT_AS, &saved_);
  }

 private:
  rlimit saved_{};
  bool capped_ = false;
};

}  // namespace

class TestSettingsHostile : public QObject, public settings_test::SettingsPlaces {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host_;

  QString ConfigFolder() const override { return host_->TempPath(); }
  // Where links lead: a folder beside the settings, as a dotfiles checkout.
  QString Elsewhere() const { return host_->TempPath() + "/dotfiles"; }
  QString NotRegularLine(const char* verb) const {
    return QString("Cannot %1 settings: %2 is not a regular file").arg(verb, File());
  }
  QString LeftAsItIsLine() const {
    return "Cannot write settings: " + File() + " could not be read, so it is left as it is";
  }
  static QByteArray Saved(const json& tasks) { return QByteArray::fromStdString(tasks.dump(4)); }

  // Puts a special file (or a link to one) where the settings file belongs.
  // Run as root, links lead into the temporary folder, never to a shared
  // device: against a faulty save, the test would otherwise replace the
  // system's /dev/zero with a task list.
  bool MakeSpecial(const QString& kind) {
    const QByteArray file = QFile::encodeName(File());
    const QByteArray fifo = QFile::encodeName(Elsewhere() + "/fifo");
    const QByteArray zero = QFile::encodeName(Elsewhere() + "/zero");
    if (kind == "fifo") return ::mkfifo(file.constData(), 0600) == 0;
    if (kind == "socket") return MakeSocket(File());
    if (kind == "link to a fifo")
      return ::mkfifo(fifo.constData(), 0600) == 0 && MakeLink("../../dotfiles/fifo", File());
    if (kind == "zero device") return MakeZeroDevice(file);
    if (kind == "link to a zero device") {
      if (::geteuid() != 0) return MakeLink("/dev/zero", File());
      return MakeZeroDevice(zero) && MakeLink("../../dotfiles/zero", File());
    }
    if (kind == "link to a folder") return MakeLink(Elsewhere(), File());
    return false;
  }

  // A device that reads as zeros without end; only root may make one.
  static bool MakeZeroDevice(const QByteArray& path) {
    return ::mknod(path.constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
  }

 private slots:
  void init() {
    host_ = std::make_unique<fake::ScopedHost>();
    QVERIFY(host_->IsValid());
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(QDir().mkpath(Elsewhere()));
  }

  void cleanup() { host_.reset(); }

  void deepNesting_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    const auto objects = [](int depth) {
      return QByteArray("{\"a\":").repeated(depth) + "1" + QByteArray(depth, '}');
    };

    QTest::newRow("200000 brackets, never closed") << QByteArray(200'000, '[') << true;
    QTest::newRow("200000 arrays") << arrays(200'000) << true;
    QTest::newRow("100000 objects") << objects(100'000) << true;
    QTest::newRow("65 arrays") << arrays(65) << true;
    QTest::newRow("65 objects") << objects(65) << true;
    QTest::newRow("deep first record, flat last")
        << "[" + arrays(1000) + ",{\"name\":\"a\"}]" << true;
    QTest::newRow("deep list inside a record")
        << "[{\"name\":\"a\",\"sub_action\":" + arrays(63) + "}]" << true;
    QTest::newRow("64 levels of lists") << "[{\"extra\":" + arrays(62) + ",\"name\":\"a\"}]" << false;
    QTest::newRow("64 levels of objects") << "[{\"a\":" + objects(62) + ",\"name\":\"a\"}]" << false;
  }

  // Too deep is refused before the value is handed on: the caller copies it,
  // which recurses once per level. The file was read, so it is kept and saves
  // go on.
  void deepNesting() {
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    QVERIFY(WriteBytes(File(), content));
    SchedulerSettings settings(host_.get());

    StdoutCapture capture;
    const json loaded = settings.Load();
    const QStringList lines = Lines(capture.Finish());

    if (!refused) {
      QCOMPARE(lines, QStringList());
      QCOMPARE(QByteArray::fromStdString(loaded.dump()), content);
      QVERIFY(!QFileInfo::exists(Kept()));
      return;
    }
    QVERIFY(loaded.is_null());
    QCOMPARE(lines, (QStringList{"Cannot read settings: the document is nested more than 64 levels deep",
                                 "Kept unreadable settings file as " + Kept()}));
    QVERIFY(ReadBytes(Kept()) == content);
    QVERIFY(ReadBytes(File()) == content);

    StdoutCapture save_capture;
    settings.Save(FiveTasks());
    QCOMPARE(save_capture.Finish(), std::string());
    QCOMPARE(ReadBytes(File()), Saved(FiveTasks()));
  }

  void specialFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("beside");  // what the links lead to, made with it
    const QStringList zero = ::geteuid() == 0 ? QStringList{"zero"} : QStringList();
    QTest::newRow("fifo") << "fifo" << QStringList();
    QTest::newRow("socket") << "socket" << QStringList();
    QTest::newRow("link to a fifo") << "link to a fifo" << QStringList{"fifo"};
    QTest::newRow("zero device") << "zero device" << QStringList();
    QTest::newRow("link to a zero device") << "link to a zero device" << zero;
  }

  // Neither opened for long nor read: a FIFO would hold the load until a
  // writer came, a zero device would be read until memory ran out. A hang fails
  // by the watchdog's deadline. Not replaced by a save either, whether or not
  // a load saw it first.
  void specialFile() {
    QFETCH(QString, kind);
    QFETCH(QStringList, beside);
    if (kind == "zero device" && ::geteuid() != 0) QSKIP("only root may make a device");
    if (!MakeSpecial(kind)) {
      if (errno == EPERM) QSKIP("devices cannot be made here");
      QFAIL(std::strerror(errno));
    }
    const QString before = EntryKind(File());

    SchedulerSettings settings(host_.get());
    StdoutCapture load;
    json loaded;
    {
      const AddressSpaceCap cap;
      loaded = settings.Load();
    }
    QCOMPARE(Lines(load.Finish()), QStringList{NotRegularLine("read")});
    QVERIFY(loaded.is_null());
    QVERIFY(!QFileInfo::exists(Kept()));

    StdoutCapture save;
    settings.Save(FiveTasks());
    QCOMPARE(Lines(save.Finish()), QStringList{LeftAsItIsLine()});
    QCOMPARE(EntryKind(File()), before);

    StdoutCapture save_without_load;
    SchedulerSettings(host_.get()).Save(FiveTasks());
    QCOMPARE(Lines(save_without_load.Finish()), QStringList{NotRegularLine("write")});
    QCOMPARE(EntryKind(File()), before);
    QCOMPARE(QDir(Elsewhere()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), beside);
  }

  // A link to a folder reads as no file, as a folder in the file's place
  // does, and is not written through.
  void linkToFolderIsNotWrittenThrough() {
    QVERIFY(MakeSpecial("link to a folder"));
    SchedulerSettings settings(host_.get());
    StdoutCapture capture;
    const json loaded = settings.Load();
    settings.Save(FiveTasks());
    QCOMPARE(Lines(capture.Finish()), QStringList{NotRegularLine("write")});
    QVERIFY(loaded.is_null());
    QCOMPARE(EntryKind(File()), "link to " + Elsewhere());
    QCOMPARE(QDir(Elsewhere()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
  }

  // A file of five tasks that this session cannot open: the session's tasks
  // never held them, so no save of the session may replace them.
  void fileThatCannotBeOpenedIsNotReplaced() {
    QVERIFY(WriteBytes(File(), Saved(FiveTasks())));
    QVERIFY(QFile::setPermissions(File(), QFileDevice::WriteOwner));
    // The way to the file stays open to the unprivileged user.
    QVERIFY(QFile::setPermissions(host_->TempPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ExeOther));
    SchedulerSettings settings(host_.get());
    json loaded;
    std::string printed;
    {
      UnprivilegedAccess access;
      if (!access.IsActive()) QSKIP("cannot check files as an unprivileged user here");
      StdoutCapture capture;
      loaded = settings.Load();
      printed = capture.Finish();
    }
    QCOMPARE(Lines(printed), QStringList{"Cannot read settings: " + File() + ": Permission denied"});
    QVERIFY(loaded.is_null());
    QVERIFY(!QFileInfo::exists(Kept()));

    StdoutCapture save;
    settings.Save(json::array());
    QCOMPARE(Lines(save.Finish()), QStringList{LeftAsItIsLine()});

    QVERIFY(QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadBytes(File()), Saved(FiveTasks()));
    // A later session that can read it gets the five tasks.
    QVERIFY(SchedulerSettings(host_.get()).Load() == FiveTasks());
  }

  // A regular file whose reading fails part way (here: memory that is not
  // mapped), which even root meets.
  void fileThatFailsToReadIsNotReplaced() {
    if (!QFileInfo::exists("/proc/self/mem")) QSKIP("no /proc/self/mem here");
    QVERIFY(MakeLink("/proc/self/mem", File()));
    SchedulerSettings settings(host_.get());
    StdoutCapture capture;
    const json loaded = settings.Load();
    settings.Save(FiveTasks());
    QCOMPARE(Lines(capture.Finish()),
             (QStringList{"Cannot read settings: " + File() + ": Input/output error", LeftAsItIsLine()}));
    QVERIFY(loaded.is_null());
    QVERIFY(!QFileInfo::exists(Kept()));
    QCOMPARE(EntryKind(File()), QString("link to /proc/self/mem"));
  }

  void linkToRegularFile_data() {
    QTest::addColumn<QString>("link");  // the settings file's own link text
    QTest::addColumn<QString>("next");  // a second link on the way, empty for none
    QTest::newRow("absolute") << "$TEMP/dotfiles/scheduler.json" << QString();
    QTest::newRow("relative") << "../../dotfiles/scheduler.json" << QString();
    QTest::newRow("link to a link") << "../../dotfiles/current.json" << "scheduler.json";
  }

  // Dotfiles kept behind a link: the load reads the file it leads to, and the
  // save replaces that file and leaves the link (and any link on the way).
  void linkToRegularFile() {
    QFETCH(QString, link);
    QFETCH(QString, next);
    link.replace("$TEMP", host_->TempPath());
    const QString target = Elsewhere() + "/scheduler.json";
    QVERIFY(WriteBytes(target, Saved(FiveTasks())));
    if (!next.isEmpty()) QVERIFY(MakeLink(next, Elsewhere() + "/current.json"));
    QVERIFY(MakeLink(link, File()));

    json tasks = FiveTasks();
    tasks.erase(1);
    tasks.push_back(Record(2, "0 0 12 * * ?", "Noon", 1712000000000000, true));
    SchedulerSettings settings(host_.get());
    StdoutCapture capture;
    const json loaded = settings.Load();
    settings.Save(tasks);
    QCOMPARE(capture.Finish(), std::string());

    QVERIFY(loaded == FiveTasks());
    QCOMPARE(ReadBytes(target), Saved(tasks));
    QCOMPARE(EntryKind(File()), "link to " + link);
    if (!next.isEmpty()) QCOMPARE(EntryKind(Elsewhere() + "/current.json"), "link to " + next);
    QStringList expected_entries{"scheduler.json"};
    if (!next.isEmpty()) expected_entries.prepend("current.json");
    QCOMPARE(QDir(Elsewhere()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             expected_entries);
    QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"SchedulerSettings.json"});
    QVERIFY(SchedulerSettings(host_.get()).Load() == tasks);
  }

  // A link whose target is missing reads as no file, and the save does not
  // make the target: the folder it names exists, but that need not be where
  // the user keeps the file (a drive not yet mounted, an old checkout).
  void danglingLinkIsNotWrittenThrough() {
    const QString target = Elsewhere() + "/scheduler.json";
    QVERIFY(MakeLink("../../dotfiles/scheduler.json", File()));

    StdoutCapture save_first;
    SchedulerSettings(host_.get()).Save(FiveTasks());
    QCOMPARE(Lines(save_first.Finish()),
             QStringList{"Cannot write settings: " + File() +
                         " links to ../../dotfiles/scheduler.json, which does not exist"});
    QVERIFY(!QFileInfo::exists(target));

    SchedulerSettings settings(host_.get());
    StdoutCapture load;
    QVERIFY(settings.Load().is_null());
    QCOMPARE(load.Finish(), std::string());

    // The target turns up while the session runs: it was never read, so the
    // session's tasks do not replace it.
    QVERIFY(WriteBytes(target, Saved(FiveTasks())));
    StdoutCapture save;
    settings.Save(json::array());
    QCOMPARE(Lines(save.Finish()),
             QStringList{"Cannot write settings: " + File() +
                         " links to ../../dotfiles/scheduler.json, which was missing when the settings "
                         "were read, so nothing is written through it"});
    QCOMPARE(ReadBytes(target), Saved(FiveTasks()));
    QCOMPARE(EntryKind(File()), QString("link to ../../dotfiles/scheduler.json"));

    // The next session reads it, and writes through the link.
    SchedulerSettings next(host_.get());
    StdoutCapture next_capture;
    QVERIFY(next.Load() == FiveTasks());
    next.Save(json::array());
    QCOMPARE(next_capture.Finish(), std::string());
    QCOMPARE(ReadBytes(target), QByteArray("[]"));
  }
};

QTEST_GUILESS_MAIN(TestSettingsHostile)
#include "test_settings_hostile.moc"
