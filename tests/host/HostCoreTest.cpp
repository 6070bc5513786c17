// The host's parts without a plugin: its log lines, colours, simulated devices
// and their LED rows, the profile store, the effects actions and the command
// line.
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "Colour.h"
#include "EffectsEngine.h"
#include "HostOptions.h"
#include "HostProfileStore.h"
#include "HostResourceManager.h"
#include "HostTestSupport.h"
#include "LedRow.h"
#include "SimulatedDevice.h"

namespace {

// Goes through colour::ToHex, so the LED comparisons below also rest on that function; TestColour
// checks it by itself. The list keeps LED order and length, so a comparison also fails on a wrong
// LED count.
QStringList Hex(const std::vector<RGBColor>& colours) {
  QStringList out;
  for (RGBColor c : colours) out << colour::ToHex(c);
  return out;
}

// Gives the expected row of a device lit in one colour: Repeat(4, "#AABBCC") equals Hex() of four
// such LEDs and of no other number.
QStringList Repeat(int count, const QString& text) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << text;
  return out;
}

// Keeps the order of the names, so the comparisons with profileNames check their sorting as well
// as their presence.
QStringList Names(const std::vector<std::string>& names) {
  QStringList out;
  for (const auto& n : names) out << QString::fromStdString(n);
  return out;
}

}  // namespace

// Checks the escaping of a single text, then of a whole log line, then that a buffered line
// survives a crash. Qt Test runs the private slots as test functions, and a slot ending in _data
// fills the table of rows for the slot of the same name without that ending.
class TestLog : public QObject {
  Q_OBJECT

 private slots:
  void printable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain path") << "/home/ana/plugins/libA.so" << "/home/ana/plugins/libA.so";
    QTest::newRow("other scripts") << QString::fromUtf8("Büro – 日本 ✓") << QString::fromUtf8("Büro – 日本 ✓");
    QTest::newRow("line break") << "a\n[Lumora] Loaded" << "a\\n[Lumora] Loaded";
    QTest::newRow("carriage return") << "a\rb" << "a\\rb";
    QTest::newRow("tab") << "a\tb" << "a\\tb";
    QTest::newRow("terminal escape") << "\x1b[2J" << "\\x1b[2J";
    // Built from a QChar because a C string literal would end at the NUL, and the row would then
    // test an empty text.
    QTest::newRow("NUL") << QString(QChar(0)) + "x" << "\\x00x";
    // The u prefix makes \x85 and \x9b the code points U+0085 and U+009B. In a narrow literal they
    // would be single bytes, which are not valid UTF-8 by themselves.
    QTest::newRow("C1 controls") << QString::fromUtf16(u"\x85\x9b") << "\\x85\\x9b";
    // These two lie outside the control ranges, yet Unicode defines them as line and paragraph
    // separators, so a viewer may break the line at them.
    QTest::newRow("line separators") << QString::fromUtf16(u"\x2028\x2029") << "\\u2028\\u2029";
    // The edges of the control ranges: 0x1f and 0x7f to 0x9f go, 0x20, 0x7e and 0xa0 stay.
    QTest::newRow("range edges") << QString::fromUtf16(u"\x1f ~\x7f\x9f\xa0")
                                 << QString::fromUtf16(u"\\x1f ~\\x7f\\x9f\xa0");
    // Without escaping the backslash a name holding a backslash and an "n"
    // would read as one holding a line break.
    QTest::newRow("backslash") << "C:\\new" << "C:\\\\new";
  }
  void printable() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(hostlog::Printable(text), shown);
  }

  void everyLineIsPrintable() {
    // Whatever a caller puts into a line, it stays one line.
    LogCapture log;
    hostlog::Line("Skipping /tmp/a\n[Lumora] Loaded plugin \"Evil\"\x1b[2K");
    // Comparing with a list of one element proves that the embedded line break did not start a
    // second line. The leading "[Lumora] " is added by Line itself, while the one inside the text
    // stays as harmless content after the escaped break. Double quotes are not escaped.
    QCOMPARE(log.lines, QStringList{"[Lumora] Skipping /tmp/a\\n[Lumora] Loaded plugin \"Evil\"\\x1b[2K"});
  }

  // A line still waiting in the buffer for its flush is written out when the
  // host dies of a crash signal, a fault or an abort, before the signal does
  // what it did before. In a child process, whose standard output is a pipe
  // and whose event loop never runs, so that only the crash can flush it.
  void waitingLinesAreWrittenOnACrash_data() {
    QTest::addColumn<int>("signal_number");
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps faults to itself and makes its own report.
    QTest::newRow("a fault") << SIGSEGV;
#endif
    QTest::newRow("an abort") << SIGABRT;
  }
  // The parent forks a child that sends its standard output into a pipe, logs one line and dies of
  // the signal. The parent reads the pipe to its end, then checks both how the child died and
  // exactly which bytes arrived.
  void waitingLinesAreWrittenOnACrash() {
#if defined(__SANITIZE_THREAD__)
    QSKIP("a fork of a process with threads under ThreadSanitizer");
#endif
    QFETCH(int, signal_number);
    int pipe_ends[2];
    QVERIFY(::pipe(pipe_ends) == 0);
    // The child inherits a copy of stdio's buffer. Test output still waiting there would come
    // through the pipe as well and spoil the exact comparison of the bytes at the end.
    std::fflush(stdout);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must end inside this block, by the signal or by _exit. If it returned from the
    // slot, it would go on running the remaining tests as a second process.
    if (child == 0) {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      ::close(pipe_ends[0]);
      ::close(pipe_ends[1]);
      // Full buffering with 1 << 16 = 65536 bytes, so the 26 bytes of the logged line cannot fill
      // the buffer and get written for that reason alone.
      std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
      // What the signal did before is then the default, not the test
      // library's own report of a crash.
      std::signal(signal_number, SIG_DFL);
      // Comes after the reset to SIG_DFL, because a later std::signal call for the same signal
      // would replace a handler installed here.
      hostlog::FlushOnCrash();
      hostlog::Line("before the crash");
      if (signal_number == SIGSEGV) {
        // The volatile type obliges the compiler to keep the write. A plain store through a null
        // pointer is undefined behaviour and could be optimised away, leaving no real fault to
        // test.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      }
      // Ends the child in the abort row; in the fault row the write above should have done so
      // already. Should the child outlive the signal, _exit ends it without flushing stdio, so the
      // line cannot reach the pipe by that way, and the parent sees a normal exit and fails the
      // test.
      std::raise(signal_number);
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    QByteArray written;
    char chunk[256];
    // The read returns 0 only when no process holds the write end any more, which is why the
    // parent closed its own copy first; otherwise this loop would wait for ever. Reading before
    // waitpid also keeps a child from blocking on a full pipe while the parent waits for it.
    for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) written.append(chunk, got);
    ::close(pipe_ends[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A handler that flushed and then exited normally would fail here: the process must still die
    // of the very signal it was sent.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    // The whole content is compared, so a line written twice, once by the handler and once by a
    // later flush, fails just like a missing one.
    QCOMPARE(written, QByteArray("[Lumora] before the crash\n"));
  }
};

// Covers the two forms of a colour, "#RRGGBB" text and the packed RGBColor, and the conversions
// between them and QColor. The other test classes compare colours as text and so depend on these
// conversions.
class TestColour : public QObject {
  Q_OBJECT

 private slots:
  void hexText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Compared only in the valid rows, where it shows that ToHex writes upper case whatever the
    // input used. The refused rows leave it empty.
    QTest::addColumn<QString>("normalised");
    QTest::newRow("black") << "#000000" << true << "#000000";
    QTest::newRow("white") << "#FFFFFF" << true << "#FFFFFF";
    QTest::newRow("lower case") << "#ff8c32" << true << "#FF8C32";
    QTest::newRow("mixed") << "#0aB0c0" << true << "#0AB0C0";
    QTest::newRow("no hash") << "FF8C32" << false << "";
    QTest::newRow("short") << "#FFF" << false << "";
    QTest::newRow("long") << "#FF8C3200" << false << "";
    QTest::newRow("not hex") << "#GG0000" << false << "";
    QTest::newRow("empty") << "" << false << "";
    // Has the right length and the leading hash, and a general number parser would accept "-12345"
    // as a signed value. A check of the length followed by such a parser would let it through.
    QTest::newRow("sign") << "#-12345" << false << "";
  }
  void hexText() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, normalised);
    const auto parsed = colour::FromHex(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid) QCOMPARE(colour::ToHex(*parsed), normalised);
  }

  // The interface packs red in the low byte: a mix-up of the byte order would
  // show every profile and log line with red and blue swapped.
  void packsRedInTheLowByte() {
    // Red 0x12 stays in the low byte, green 0x34 moves up 8 bits and blue 0x56 moves up 16, which
    // gives 0x563412. The digits therefore read in the opposite order to the text "#123456".
    QCOMPARE(colour::Pack(0x12, 0x34, 0x56), RGBColor(0x563412));
    QCOMPARE(colour::ToHex(0x563412), QStringLiteral("#123456"));
    QCOMPARE(*colour::FromHex("#123456"), RGBColor(0x563412));
    QCOMPARE(colour::ToQColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(colour::FromQColor(QColor(0, 0, 255)), RGBColor(0xFF0000));
  }
};

// A simulated device holds two rows of colours: pending, which FillAll and SetPending change, and
// shown, which follows only on PushLEDs or Present. The tests check when each row changes, which
// calls are logged and which signals are sent.
class TestDevices : public QObject {
  Q_OBJECT

 private slots:
  void fillAllWaitsForPush() {
    LogCapture log;
    SimulatedDevice device(QStringLiteral("Strip"), 4, colour::Pack(1, 2, 3));
    QSignalSpy shown(&device, &SimulatedDevice::ColoursShown);
    QSignalSpy filled(&device, &SimulatedDevice::Filled);

    // Before the push only the pending row may change. The Filled signal comes with the fill
    // itself, while ColoursShown has to wait for the push.
    device.FillAll(colour::Pack(0xAA, 0xBB, 0xCC));
    QCOMPARE(Hex(device.Pending()), Repeat(4, QStringLiteral("#AABBCC")));
    QCOMPARE(Hex(device.Shown()), Repeat(4, QStringLiteral("#010203")));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(filled.count(), 1);

    device.PushLEDs();
    QCOMPARE(Hex(device.Shown()), Repeat(4, QStringLiteral("#AABBCC")));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Strip: FillAll(#AABBCC)"),
                                     QStringLiteral("[Lumora] Strip: PushLEDs")}));
  }

  // Each call is a line of its own, with the colour of that call, also when
  // colours alternate; a push of what is shown already is logged but draws
  // nothing new.
  void everyCallIsLoggedWithItsColour() {
    LogCapture log;
    SimulatedDevice device(QStringLiteral("Fan"), 2, 0);
    QSignalSpy shown(&device, &SimulatedDevice::ColoursShown);
    device.FillAll(colour::Pack(1, 2, 3));
    device.FillAll(colour::Pack(4, 5, 6));
    device.PushLEDs();
    device.FillAll(colour::Pack(1, 2, 3));
    device.FillAll(colour::Pack(1, 2, 3));
    device.PushLEDs();
    device.PushLEDs();
    QCOMPARE(log.lines, QStringList({"[Lumora] Fan: FillAll(#010203)", "[Lumora] Fan: FillAll(#040506)",
                                     "[Lumora] Fan: PushLEDs", "[Lumora] Fan: FillAll(#010203)",
                                     "[Lumora] Fan: FillAll(#010203)", "[Lumora] Fan: PushLEDs",
                                     "[Lumora] Fan: PushLEDs"}));
    QCOMPARE(Hex(device.Shown()), Repeat(2, QStringLiteral("#010203")));
    // Three pushes give two signals. The first shows #040506, since #010203 was overwritten before
    // any push; the second shows #010203; the third finds that colour shown already.
    QCOMPARE(shown.count(), 2);
  }

  // SetPending and Present are the host's own way to draw, apart from the FillAll and PushLEDs of
  // the plugin interface. They leave no log line and send no Filled signal, so that signal tells a
  // call to FillAll from the host's drawing.
  void hostDrawingIsNotLoggedAndKeepsTheLedCount() {
    LogCapture log;
    SimulatedDevice device(QStringLiteral("Fan"), 3, 0);
    QSignalSpy filled(&device, &SimulatedDevice::Filled);
    // Five colours for three LEDs: the last two, 7 and 8, are dropped and the row keeps its
    // length.
    device.SetPending({colour::Pack(255, 0, 0), colour::Pack(0, 255, 0), colour::Pack(0, 0, 255), 7, 8});
    device.Present();
    QCOMPARE(Hex(device.Shown()), QStringList({"#FF0000", "#00FF00", "#0000FF"}));
    // One colour for three LEDs: the other two turn black instead of keeping the green and blue of
    // the previous row.
    device.SetPending({colour::Pack(255, 255, 255)});
    device.Present();
    QCOMPARE(Hex(device.Shown()), QStringList({"#FFFFFF", "#000000", "#000000"}));
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(filled.count(), 0);
  }

  // Other tests rely on this order and these counts: index 0 is the strip with 30 LEDs, 1 the
  // keyboard with 24 and 2 the fan with 8. Change them together with the expected rows in the
  // profile and effects tests.
  void defaultDevices() {
    HostResourceManager resources(QStringLiteral("/tmp/lumora-host-test-config/"));
    // The manager was given a path with a trailing slash and hands it back without one.
    QCOMPARE(resources.ConfigDirectory(), std::string("/tmp/lumora-host-test-config"));
    const auto devices = resources.Devices();
    QCOMPARE(devices.size(), std::size_t(3));
    const QStringList names{"Desk strip", "Keyboard", "Fan"};
    const QList<int> counts{30, 24, 8};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(devices[i]->Name(), names[i]);
      QCOMPARE(devices[i]->LedCount(), counts[i]);
      // ListControllers must name the same objects in the same order as Devices. The cast to the
      // base class is there because QCOMPARE wants both sides to have one type.
      QCOMPARE(resources.ListControllers()[i], static_cast<DeviceController*>(devices[i]));
      for (RGBColor c : devices[i]->Shown()) QVERIFY2(c != 0, "devices start lit");
    }
    QCOMPARE(resources.ProfileStore(), static_cast<ProfileStore*>(&resources.Profiles()));
  }

  // What the window shows follows PushLEDs: lit, then dark after a fill with 0.
  void ledRowPaintsTheShownColours() {
    LogCapture log;
    SimulatedDevice device(QStringLiteral("Row"), 3, colour::Pack(255, 0, 0));
    LedRow row(&device);
    row.resize(66, 22);  // 22 pixels per LED
    // Draws the widget into an image and takes the pixel in the middle of one LED: x is 11, 33 or
    // 55 for LEDs 0 to 2. The image starts white, so an LED left unpainted fails both checks
    // below, being neither clearly red nor dark.
    const auto centre = [&](int led) {
      QImage image(row.size(), QImage::Format_ARGB32);
      image.fill(Qt::white);
      row.render(&image);
      return image.pixelColor(22 * led + 11, 11);
    };
    for (int led = 0; led < 3; ++led) {
      const QColor c = centre(led);
      // Asks for a clear lead of red instead of the exact colour, so shading in the drawing of an
      // LED does not break the test.
      QVERIFY2(c.red() > 200 && c.red() > c.blue() + 60 && c.red() > c.green() + 60,
               qPrintable(c.name()));
    }
    device.FillAll(0);
    // The pending row is black by now, but the widget must still draw the shown one.
    QVERIFY2(centre(0).red() > 200, "FillAll alone does not change what is shown");
    device.PushLEDs();
    for (int led = 0; led < 3; ++led) {
      const QColor c = centre(led);
      QVERIFY2(c.red() < 60 && c.green() < 60 && c.blue() < 60, qPrintable(c.name()));
    }
  }
};

// A resource manager over a fresh temporary folder. The profiles folder inside it is not made
// here: its absence is what makes a first start, so tests that write their own profiles create it
// themselves.
struct StoreFixture {
  StoreFixture() : resources(dir.path()) {}
  QString ProfilesDir() const { return QDir(dir.path()).filePath(QStringLiteral("profiles")); }
  HostProfileStore& Store() { return resources.Profiles(); }
  // Reads the pending row, not the shown one, because activating a profile fills the devices
  // without pushing.
  QStringList PendingOf(int device) const { return Hex(resources.Devices()[device]->Pending()); }

  // Must stay declared before resources. Members are initialised in the order of declaration, and
  // the constructor passes dir.path() on; in the reverse order of destruction the folder then also
  // outlives the manager that uses it.
  QTemporaryDir dir;
  HostResourceManager resources;
};

// Most tests follow one path: write files into the profiles folder, call Reload, then look at
// profileNames or activate a profile. Where log lines are compared as a whole, the LogCapture is
// made after the preparation, so it holds just the lines of the step under test.
class TestProfileStore : public QObject {
  Q_OBJECT

 private slots:
  void createsDefaultsOnFirstStart() {
    LogCapture log;
    StoreFixture f;
    QVERIFY(f.Store().CreateDefaultsOnFirstStart());
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Daylight", "Evening", "Night"}));
    const QStringList files = QDir(f.ProfilesDir()).entryList({"*.json"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    // Parses the files without the store's help, so a mistake shared by its writer and its reader
    // would still show. Each default must give a valid colour to all three simulated devices.
    for (const QString& name : files) {
      QFile file(QDir(f.ProfilesDir()).filePath(name));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const auto doc = nlohmann::json::parse(file.readAll().toStdString());
      QVERIFY(doc.at("name").is_string());
      for (const char* device : {"Desk strip", "Keyboard", "Fan"})
        QVERIFY(colour::FromHex(doc.at("devices").at(device).get<std::string>()).has_value());
    }
    // Reload must accept all that CreateDefaultsOnFirstStart has written.
    QVERIFY(log.Containing("Skipping").isEmpty());
  }

  // A profiles folder that cannot be listed is said so, not taken for a
  // folder without profiles.
  void reportsAFolderItCannotRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in its place") << "file" << "Not a directory";
    QTest::newRow("no permission to read it") << "mode 000" << "Permission denied";
    QTest::newRow("a readable folder") << "folder" << QString();
  }
  void reportsAFolderItCannotRead() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    StoreFixture f;
    if (kind == "file") {
      // A plain file takes the place of the folder itself, so listing it fails with the system's
      // "Not a directory".
      QVERIFY(WriteFile(f.ProfilesDir(), "{}"));
    } else {
      QVERIFY(QDir().mkpath(f.ProfilesDir()));
      // With a valid profile inside, the empty name list in the "mode 000" row can only come from
      // the refused listing. The readable row loads the same file and proves that it is good.
      QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("a.json"), R"({"name": "A", "devices": {}})"));
    }
    if (kind == "mode 000") {
      // Root reads any folder.
      if (::geteuid() == 0) QSKIP("root may read a folder of mode 000");
      QVERIFY(QFile::setPermissions(f.ProfilesDir(), QFileDevice::Permissions()));
    }
    LogCapture log;
    f.Store().Reload();
    // Gives the permissions back before the first check, because a failing QCOMPARE leaves the
    // function at once and the temporary folder could then not be emptied and removed.
    if (kind == "mode 000") QFile::setPermissions(f.ProfilesDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList said = log.Containing("Cannot read the profiles folder");
    if (reason.isEmpty()) {
      QCOMPARE(said, QStringList());
      QCOMPARE(Names(f.Store().profileNames), QStringList({"A"}));
      return;
    }
    QCOMPARE(said, QStringList({"[Lumora] Cannot read the profiles folder " + f.ProfilesDir() + ": " + reason}));
    QVERIFY(f.Store().profileNames.empty());
  }

  // Defaults come once: a user who removed every profile keeps none.
  void keepsAnEmptyFolderEmpty() {
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    // Success here means that nothing went wrong, not that files were written: a folder that
    // exists, even an empty one, is not a first start.
    QVERIFY(f.Store().CreateDefaultsOnFirstStart());
    f.Store().Reload();
    QVERIFY(f.Store().profileNames.empty());
    QVERIFY(QDir(f.ProfilesDir()).entryList(QDir::Files).isEmpty());
  }

  // The name inside the file counts, not the file name; only FillAll is called.
  void activatesBySavedName() {
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    // The file name sorts last and the saved name first, so the two cannot be confused. "Lamp"
    // matches no device and is passed over without a log line, and the keyboard, which the profile
    // does not mention, must keep its colours.
    QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("zz-first.json"),
                      "{\"name\": \"Aardvark\", \"devices\": {\"Desk strip\": \"#102030\", \"Fan\": \"#0a0b0c\", \"Lamp\": \"#FFFFFF\"}}"));
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Aardvark"}));
    const QStringList keyboard_before = f.PendingOf(1);
    const QStringList strip_shown_before = Hex(f.resources.Devices()[0]->Shown());

    LogCapture log;
    QVERIFY(f.Store().ActivateProfile("Aardvark"));
    QCOMPARE(f.PendingOf(0), Repeat(30, "#102030"));
    QCOMPARE(f.PendingOf(1), keyboard_before);
    QCOMPARE(f.PendingOf(2), Repeat(8, "#0A0B0C"));
    // Activation leaves the shown row alone: the new colours become visible only when the caller
    // pushes them.
    QCOMPARE(Hex(f.resources.Devices()[0]->Shown()), strip_shown_before);
    QCOMPARE(log.lines, QStringList({"[Lumora] ActivateProfile(Aardvark)", "[Lumora] Desk strip: FillAll(#102030)",
                                     "[Lumora] Fan: FillAll(#0A0B0C)"}));
  }

  // None of these equals a saved name exactly. Some are paths that lead to a real file, some are
  // the name of a profile's file, and "evening" and "Evening " differ from the saved "Evening"
  // just by case or a blank.
  void unknownNamesChangeNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("parent file") << "../Evil";
    QTest::newRow("parent file with suffix") << "../Evil.json";
    QTest::newRow("sub-folder") << "sub/Evil";
    QTest::newRow("through a real name") << "Evening/../../Evil";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("file name") << "evening.json";
    QTest::newRow("file stem") << "evening";
    QTest::newRow("with suffix") << "Evening.json";
    QTest::newRow("trailing blank") << "Evening ";
    QTest::newRow("slash") << "/";
  }
  // A profile that lies outside the saved profiles, found by a path made of
  // the name, would turn every LED white.
  void unknownNamesChangeNothing() {
    QFETCH(QString, name);
    StoreFixture f;
    QVERIFY(f.Store().CreateDefaultsOnFirstStart());
    // The same profile is planted twice, beside the profiles folder and in a sub-folder of it. The
    // names checked after Reload show that neither place is searched.
    const QByteArray evil = "{\"name\": \"Evil\", \"devices\": {\"Desk strip\": \"#FFFFFF\", \"Keyboard\": \"#FFFFFF\", \"Fan\": \"#FFFFFF\"}}";
    QVERIFY(WriteFile(QDir(f.dir.path()).filePath("Evil.json"), evil));
    QVERIFY(QDir().mkpath(QDir(f.ProfilesDir()).filePath("sub")));
    QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("sub/Evil.json"), evil));
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Daylight", "Evening", "Night"}));
    const QStringList before[3] = {f.PendingOf(0), f.PendingOf(1), f.PendingOf(2)};

    LogCapture log;
    QVERIFY(!f.Store().ActivateProfile(name.toStdString()));
    for (int d = 0; d < 3; ++d) QCOMPARE(f.PendingOf(d), before[d]);
    // One line records the call and one says that it had no effect, so a failed activation can be
    // seen in the log.
    QCOMPARE(log.lines.size(), 2);
    QCOMPARE(log.lines[0], QStringLiteral("[Lumora] ActivateProfile(%1)").arg(name));
    QVERIFY2(log.lines[1].contains("nothing changed"), qPrintable(log.lines[1]));
  }

  void skipsFilesThatAreNoProfile_data() {
    QTest::addColumn<QByteArray>("content");
    // Holds the start of the reason as it follows the path. Rows ending in a colon and a blank
    // leave the wording of the JSON parser open, and the last row leaves open the file it names.
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("{ \"name\": ") << "not valid JSON: ";
    QTest::newRow("empty file") << QByteArray() << "not valid JSON: ";
    QTest::newRow("trailing text") << QByteArray("{\"name\": \"X\", \"devices\": {}} more") << "not valid JSON: ";
    QTest::newRow("array") << QByteArray("[1, 2]") << "not a JSON object";
    QTest::newRow("no name") << QByteArray("{\"devices\": {}}") << "no \"name\" text";
    QTest::newRow("empty name") << QByteArray("{\"name\": \"\", \"devices\": {}}") << "no \"name\" text";
    QTest::newRow("number name") << QByteArray("{\"name\": 5, \"devices\": {}}") << "no \"name\" text";
    QTest::newRow("no devices") << QByteArray("{\"name\": \"X\"}") << "no \"devices\" object";
    QTest::newRow("devices list") << QByteArray("{\"name\": \"X\", \"devices\": [\"#FFFFFF\"]}") << "no \"devices\" object";
    QTest::newRow("colour word") << QByteArray("{\"name\": \"X\", \"devices\": {\"Fan\": \"red\"}}")
                                 << "the colour of \"Fan\" is not \"#RRGGBB\"";
    QTest::newRow("colour number") << QByteArray("{\"name\": \"X\", \"devices\": {\"Fan\": 255}}")
                                   << "the colour of \"Fan\" is not \"#RRGGBB\"";
    // The file is valid on its own and is refused because a-good.json, which comes first by name,
    // already holds "Good".
    QTest::newRow("name taken") << QByteArray("{\"name\": \"Good\", \"devices\": {\"Fan\": \"#000001\"}}")
                                << "the name \"Good\" is already used by ";
  }
  void skipsFilesThatAreNoProfile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    const QString good = QDir(f.ProfilesDir()).filePath("a-good.json");
    const QString bad = QDir(f.ProfilesDir()).filePath("b-bad.json");
    QVERIFY(WriteFile(good, "{\"name\": \"Good\", \"devices\": {\"Fan\": \"#123456\"}}"));
    QVERIFY(WriteFile(bad, content));

    LogCapture log;
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Good"}));
    QCOMPARE(log.lines.size(), 1);
    // The arg overload with two texts fills both places in one pass, so a percent sign in the path
    // cannot be taken for a place marker.
    const QString prefix = QStringLiteral("[Lumora] Skipping profile %1: %2").arg(bad, reason);
    QVERIFY2(log.lines[0].startsWith(prefix), qPrintable(log.lines[0]));
    // The profile that stayed is the first file's.
    QVERIFY(f.Store().ActivateProfile("Good"));
    // In the "name taken" row this tells the two files apart: #123456 is the first file's colour,
    // while #000001 would mean that the second had replaced it.
    QCOMPARE(f.PendingOf(2), Repeat(8, "#123456"));
  }

  // Too large for a profile: skipped without being read whole (a sparse
  // gigabyte would take that much memory); one at the bound still loads.
  void skipsFilesOverTheSizeBound_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    QTest::newRow("at the bound") << HostProfileStore::kMaxProfileBytes << true;
    QTest::newRow("one byte over") << HostProfileStore::kMaxProfileBytes + 1 << false;
    QTest::newRow("sparse gigabyte") << (qint64{1} << 30) << false;
  }
  void skipsFilesOverTheSizeBound() {
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    const QString path = QDir(f.ProfilesDir()).filePath("big.json");
    // A profile padded with white space, the rest a hole in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray profile = "{\"name\": \"Big\", \"devices\": {\"Fan\": \"#123456\"}}";
    QVERIFY(file.write(profile) == profile.size());
    // Growing the file this way leaves a hole that takes next to no disk space, so even the row of
    // 1 << 30 = 1073741824 bytes is quick to set up.
    QVERIFY(file.resize(size));
    file.close();
    if (loads) {
      // A hole reads as NUL bytes, which no JSON allows: blanks instead.
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.seek(profile.size()));
      // Overwrites the hole with blanks: a profile of N bytes plus size - N blanks is exactly the
      // bound, and JSON allows white space after the object. This runs only for the small loading
      // row, so the gigabyte is not built in memory.
      QVERIFY(file.write(QByteArray(static_cast<int>(size) - profile.size(), ' ')) == size - profile.size());
      file.close();
    }

    LogCapture log;
    f.Store().Reload();
    if (loads) {
      QCOMPARE(Names(f.Store().profileNames), QStringList({"Big"}));
      QCOMPARE(log.lines, QStringList());
    } else {
      QCOMPARE(Names(f.Store().profileNames), QStringList());
      QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Skipping profile %1: larger than %2 bytes")
                                           .arg(path)
                                           .arg(HostProfileStore::kMaxProfileBytes)}));
    }
  }

  // A file name or a saved name holding a line break or a terminal escape
  // must neither split the host's line nor forge one.
  void outsideTextStaysOnItsLine() {
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    const QString bad = QDir(f.ProfilesDir()).filePath("bad\n[Lumora] ActivateProfile(Evil)\x1b[2K.json");
    // The content is broken JSON that itself holds an escape character and a line break, in case
    // the parser's message quotes it.
    QVERIFY(WriteFile(bad, "{\"name\": \"\x1b[31m\n"));
    QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("good.json"), "{\"name\": \"Two\\nlines\", \"devices\": {}}"));

    LogCapture log;
    f.Store().Reload();
    // The stored name keeps its real line break, and ActivateProfile needs it in that form.
    // Escaping belongs to the log line alone.
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Two\nlines"}));
    QVERIFY(f.Store().ActivateProfile("Two\nlines"));
    QCOMPARE(log.lines.size(), 2);
    const QString shown_bad = QDir(f.ProfilesDir()).filePath("bad\\n[Lumora] ActivateProfile(Evil)\\x1b[2K.json");
    // Only the start can be compared, as the rest is the parser's message. The last check of this
    // test therefore looks for control characters in the captured lines.
    QVERIFY2(log.lines[0].startsWith(QStringLiteral("[Lumora] Skipping profile %1: not valid JSON: ").arg(shown_bad)),
             qPrintable(log.lines[0]));
    QCOMPARE(log.lines[1], QStringLiteral("[Lumora] ActivateProfile(Two\\nlines)"));
    QCOMPARE(log.LineWithControlCharacter(), QString());
  }

  void skipsEveryEntryThatIsNoFile_data() { AddSpecialEntryRows(); }
  // Named like a profile, each gets its line and none is opened (a FIFO would
  // block the host); the profile beside it, reached through a link, loads.
  void skipsEveryEntryThatIsNoFile() {
    QFETCH(int, kind);
    QFETCH(QString, reason);
    StoreFixture f;
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    const QString entry = QDir(f.ProfilesDir()).filePath("entry.json");
    QVERIFY(MakeSpecialEntry(SpecialEntry(kind), entry, outside.path()));
    const QString calm = QDir(outside.path()).filePath("calm.json");
    QVERIFY(WriteFile(calm, "{\"name\": \"Calm\", \"devices\": {\"Fan\": \"#102030\"}}"));
    // The link leads to a regular file outside the profiles folder and is followed, so being a
    // link is no reason for refusal; what it leads to decides.
    QVERIFY(QFile::link(calm, QDir(f.ProfilesDir()).filePath("calm.json")));

    LogCapture log;
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Calm"}));
    QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Skipping profile %1: %2").arg(entry, reason)}));
  }

  // Only *.json files (in any case) are profiles, and no hidden one.
  void skipsHiddenAndOtherFiles() {
    StoreFixture f;
    QVERIFY(QDir().mkpath(f.ProfilesDir()));
    const QByteArray profile = "{\"name\": \"%1\", \"devices\": {}}";
    const QString hidden = QDir(f.ProfilesDir()).filePath(".hidden.json");
    const QString notes = QDir(f.ProfilesDir()).filePath("notes.txt");
    // replace changes the array in place, hence the copy of the template for each file. All three
    // contents are valid profiles, so the file name alone decides which one loads.
    QVERIFY(WriteFile(hidden, QByteArray(profile).replace("%1", "Hidden")));
    QVERIFY(WriteFile(notes, QByteArray(profile).replace("%1", "Notes")));
    QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("LOUD.JSON"), QByteArray(profile).replace("%1", "Loud")));

    LogCapture log;
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Loud"}));
    QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Skipping profile %1: a hidden file").arg(hidden),
                                     QStringLiteral("[Lumora] Skipping profile %1: not a .json file").arg(notes)}));
  }

  void reloadFollowsTheFolder() {
    StoreFixture f;
    QVERIFY(f.Store().CreateDefaultsOnFirstStart());
    f.Store().Reload();
    QVERIFY(QFile::remove(QDir(f.ProfilesDir()).filePath("night.json")));
    QVERIFY(WriteFile(QDir(f.ProfilesDir()).filePath("party.json"), "{\"name\": \"Party\", \"devices\": {}}"));
    // The file is gone, but the store works from what its last Reload read. A profile can thus be
    // activated after its file was removed, and the new "Party" is unknown until the folder is
    // read again.
    QVERIFY(f.Store().ActivateProfile("Night"));  // still known until the next reload
    f.Store().Reload();
    QCOMPARE(Names(f.Store().profileNames), QStringList({"Daylight", "Evening", "Party"}));
    QVERIFY(!f.Store().ActivateProfile("Night"));
    QVERIFY(f.Store().ActivateProfile("Party"));
  }
};

// Wires an engine to the default devices and a window that is never shown. The engine is declared
// last because its constructor needs the devices and the window; it is destroyed first for the
// same reason. The menu belongs to the window, its parent.
struct EffectsFixture {
  EffectsFixture() : engine(resources.Devices(), &window) {
    menu = new QMenu(QStringLiteral("Effects"), &window);
    engine.AddActions(menu);
  }
  // Searches all levels below the window, since the actions hang on the menu and not on the window
  // itself. It returns null for an unknown suffix, and the tests use the result unchecked, so a
  // renamed action ends in a crash here.
  QAction* Find(const QString& suffix) {
    return window.findChild<QAction*>(QStringLiteral("LumoraEffectsPlugin::Action::") + suffix);
  }
  QStringList Strip() const { return Hex(resources.Devices()[0]->Shown()); }

  HostResourceManager resources{QDir::tempPath()};
  QMainWindow window;
  QMenu* menu;
  EffectsEngine engine;
};

// Triggers effects through their actions, as a menu click or another plugin would, and reads the
// outcome from the shown colours of the strip and from Running().
class TestEffects : public QObject {
  Q_OBJECT

 private slots:
  // As another plugin looks for them: by object name, anywhere below a main window.
  void actionsFollowTheEffectsContract() {
    EffectsFixture f;
    const auto actions =
        f.window.findChildren<QAction*>(QRegularExpression(QStringLiteral("^LumoraEffectsPlugin::Action::")));
    QStringList titles;
    for (QAction* a : actions) {
      QCOMPARE(a->parent(), f.menu);
      titles << a->property("LumoraEffectsPlugin::ActionTitle").toString();
    }
    QCOMPARE(titles, QStringList({"Colour cycle", "Breathing pulse", "Static rainbow"}));
    // The host's own stop action is named outside the prefix, so a search for effects by that
    // prefix does not list it, as the three titles above confirm.
    QVERIFY(f.window.findChild<QAction*>(QStringLiteral("hostStopEffect")));
  }

  void staticRainbowPaintsEveryHue() {
    LogCapture log;
    EffectsFixture f;
    f.Find("StaticRainbow")->activate(QAction::Trigger);
    // A single line also means that the painting itself is not logged: no FillAll or PushLEDs line
    // may follow the trigger.
    QCOMPARE(log.lines, QStringList({"[Lumora] Effect triggered: Static rainbow"}));
    QCOMPARE(f.engine.Running(), EffectsEngine::Effect::StaticRainbow);
    const QStringList strip = f.Strip();
    QCOMPARE(strip.first(), QStringLiteral("#FF0000"));
    // A set drops duplicates, so 30 entries for 30 LEDs mean that no two LEDs share a colour.
    QCOMPARE(QSet<QString>(strip.begin(), strip.end()).size(), 30);
  }

  void animatedEffectsMove_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("cycle") << "ColourCycle";
    QTest::newRow("pulse") << "BreathingPulse";
  }
  void animatedEffectsMove() {
    QFETCH(QString, suffix);
    EffectsFixture f;
    f.Find(suffix)->activate(QAction::Trigger);
    const QStringList first = f.Strip();
    // Runs the event loop while it polls, which lets the animation advance, and goes on as soon as
    // the strip differs from its first frame. The ten seconds are just the limit for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(f.Strip() != first, 10000);
  }

  // "Lights Off" from a plugin must stay off, not be painted over by the next frame.
  void outsideFillStopsTheAnimation() {
    EffectsFixture f;
    f.Find("ColourCycle")->activate(QAction::Trigger);
    QCOMPARE(f.engine.Running(), EffectsEngine::Effect::ColourCycle);
    for (DeviceController* d : f.resources.ListControllers()) {
      d->FillAll(0);
      d->PushLEDs();
    }
    // No event loop runs between the fills and this check, so the engine has to stop during the
    // calls themselves and not at its next frame.
    QCOMPARE(f.engine.Running(), EffectsEngine::Effect::None);
    QCOMPARE(f.Strip(), Repeat(30, "#000000"));
  }
};

// Covers the parsing of arguments given as text and as raw bytes, the help text, the default
// plugin folders and the choice of the offscreen platform.
class TestOptions : public QObject {
  Q_OBJECT

 private slots:
  void commandLine_data() {
    // The columns after the outcome are compared only when the outcome is Run; in the other rows
    // they are fillers.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("screenshot");
    QTest::addColumn<double>("quitAfter");  // -1: none
    using O = HostCommandLine::Outcome;
    QTest::newRow("nothing") << QStringList() << int(O::Run) << "" << QStringList() << false << "" << -1.0;
    QTest::newRow("all folders") << QStringList({"--config", "/c", "--plugins", "/a", "--plugins", "/b", "--dark"})
                                 << int(O::Run) << "/c" << QStringList({"/a", "/b"}) << true << "" << -1.0;
    // A screenshot without a delay gets 3 seconds, as the help text also says; the next row shows
    // that an explicit --quit-after of 0.5 takes precedence.
    QTest::newRow("screenshot waits 3 s") << QStringList({"--screenshot", "s.png"}) << int(O::Run) << ""
                                          << QStringList() << false << "s.png" << 3.0;
    QTest::newRow("screenshot with delay") << QStringList({"--screenshot=s.png", "--quit-after", "0.5"})
                                           << int(O::Run) << "" << QStringList() << false << "s.png" << 0.5;
    QTest::newRow("quit only") << QStringList({"--quit-after", "7"}) << int(O::Run) << "" << QStringList() << false
                               << "" << 7.0;
    QTest::newRow("negative delay") << QStringList({"--quit-after", "-1"}) << int(O::Error) << "" << QStringList()
                                    << false << "" << -1.0;
    QTest::newRow("word delay") << QStringList({"--quit-after", "soon"}) << int(O::Error) << "" << QStringList()
                                << false << "" << -1.0;
    // A well-formed number, unlike "soon", so it is the size that gets it refused.
    QTest::newRow("huge delay") << QStringList({"--quit-after", "1e12"}) << int(O::Error) << "" << QStringList()
                                << false << "" << -1.0;
    QTest::newRow("unknown option") << QStringList({"--bogus"}) << int(O::Error) << "" << QStringList() << false
                                    << "" << -1.0;
    QTest::newRow("stray argument") << QStringList({"extra"}) << int(O::Error) << "" << QStringList() << false << ""
                                    << -1.0;
    QTest::newRow("config without folder") << QStringList({"--config"}) << int(O::Error) << "" << QStringList()
                                           << false << "" << -1.0;
    // Here the option has its value, but an empty one. It is refused like a missing one instead of
    // standing for the default folder.
    QTest::newRow("empty config") << QStringList({"--config", ""}) << int(O::Error) << "" << QStringList() << false
                                  << "" << -1.0;
    QTest::newRow("help") << QStringList({"--help"}) << int(O::Help) << "" << QStringList() << false << "" << -1.0;
    QTest::newRow("version") << QStringList({"--version"}) << int(O::Version) << "" << QStringList() << false << ""
                             << -1.0;
  }
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, outcome);
    QFETCH(QString, config);
    QFETCH(QStringList, plugins);
    QFETCH(bool, dark);
    QFETCH(QString, screenshot);
    QFETCH(double, quitAfter);
    // The first element is the program's name, as in a real argument list, and is not parsed as an
    // argument.
    const HostCommandLine parsed = ParseHostCommandLine(QStringList({"lumora-host"}) + args);
    QCOMPARE(int(parsed.outcome), outcome);
    if (parsed.outcome != HostCommandLine::Outcome::Run) {
      // The help text is HostHelpText's.
      QCOMPARE(parsed.text.isEmpty(), parsed.outcome == HostCommandLine::Outcome::Help);
      return;
    }
    QCOMPARE(parsed.options.config_dir, config);
    QCOMPARE(parsed.options.plugin_dirs, plugins);
    QCOMPARE(parsed.options.dark, dark);
    QCOMPARE(parsed.options.screenshot, screenshot);
    // A negative number in the table stands for no delay at all, which the options express as an
    // empty optional, distinct from a delay of 0.
    QCOMPARE(parsed.options.quit_after.has_value(), quitAfter >= 0);
    if (quitAfter >= 0) QCOMPARE(*parsed.options.quit_after, quitAfter);
  }

  // The process's own bytes: a folder name that is no text in the system's
  // encoding is refused, not read as another folder; one that is, is kept.
  void commandLineBytes_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("refused");
    QTest::newRow("ASCII") << QByteArray("/tmp/plain") << false;
    // The literal is split before the "e" because a hex escape takes all hex digits that follow,
    // and \x9fe would not fit into one char.
    QTest::newRow("UTF-8") << QByteArray("/tmp/F\xc3\xbc\xc3\x9f" "e") << false;
    QTest::newRow("not UTF-8") << QByteArray("/tmp/F\xfc\xdf" "e") << true;
    // The byte 0xc3 opens a sequence of two bytes, and the second one is missing.
    QTest::newRow("a cut UTF-8 sequence") << QByteArray("/tmp/F\xc3") << true;
  }
  void commandLineBytes() {
    QFETCH(QByteArray, config);
    QFETCH(bool, refused);
    // The rows assume a UTF-8 locale. In another one the same bytes could be valid text, so the
    // test stops here and prints the name of the codec it found.
    QVERIFY2(QTextCodec::codecForLocale()->name() == "UTF-8", QTextCodec::codecForLocale()->name().constData());
    QByteArray program("lumora-host");
    QByteArray option("--config");
    // Tries both spellings of the option. Separate gives three arguments with the folder at index
    // 2, joined gives two with it at index 1; in both the bad argument is the last, so the message
    // must name argv.size() - 1.
    for (const bool joined : {false, true}) {
      // Declared inside the loop but outside the branch, because argv keeps a pointer into it
      // until the parser has returned.
      QByteArray both = "--config=" + config;
      std::vector<char*> argv{program.data()};
      if (joined) {
        argv.push_back(both.data());
      } else {
        argv.push_back(option.data());
        argv.push_back(config.data());
      }
      const HostCommandLine parsed = ParseHostCommandLine(static_cast<int>(argv.size()), argv.data());
      if (refused) {
        QCOMPARE(int(parsed.outcome), int(HostCommandLine::Outcome::Error));
        QVERIFY2(parsed.text.startsWith(QStringLiteral("Argument %1, ").arg(argv.size() - 1)) &&
                     parsed.text.contains("is not valid text in this system's encoding (UTF-8)"),
                 qPrintable(parsed.text));
      } else {
        QCOMPARE(int(parsed.outcome), int(HostCommandLine::Outcome::Run));
        // Turning the parsed folder back into bytes must give the original ones, otherwise the
        // host would open another folder than the one named.
        QCOMPARE(QFile::encodeName(parsed.options.config_dir), config);
      }
    }
  }

  // Qt's layout: a usage line, the description, then one entry per option
  // with its value name and its description beside it.
  void helpNamesEveryOptionAndTheInstalledPluginFolder() {
    const QString help = HostHelpText();
    QVERIFY2(help.startsWith(QStringLiteral("Usage: %1 [options]\n").arg(QCoreApplication::arguments().first())),
             qPrintable(help));
    const QStringList lines = help.split('\n');
    const struct {
      const char* names;
      const char* description;
    } options[] = {
        {"-h, --help", "Shows this help and exits."},
        {"--version", "Shows the version and exits."},
        {"--config <DIR>", "Configuration folder"},
        {"--plugins <DIR>", "Also loads the plugins in DIR; may be repeated."},
        {"--dark", "Dark theme, for the host and its plugins."},
        {"--screenshot <FILE>", "Writes a PNG of the main window to FILE"},
        {"--quit-after <SECONDS>", "Quits after SECONDS (a fraction is allowed)."},
    };
    for (const auto& option : options) {
      // An entry is two blanks, the option's names, at least one blank and the start of the
      // description. Both texts are escaped since they hold brackets and dots, and the pattern has
      // no end anchor, so a description that continues or wraps still matches.
      const QRegularExpression entry(QStringLiteral("^  %1 +%2").arg(QRegularExpression::escape(option.names),
                                                                      QRegularExpression::escape(option.description)));
      QVERIFY2(!lines.filter(entry).isEmpty(), qPrintable(option.names + QStringLiteral("\n") + help));
    }
    // Qt wraps a long description over several lines.
    QVERIFY(help.simplified().contains(QStringLiteral("Default: %1.").arg(DefaultConfigDirectory())));
    QVERIFY(help.contains("(default 3)"));
    // The library folder differs between systems, for example lib or lib64, so the pattern fixes
    // only the part before and after it.
    QVERIFY2(help.contains(QRegularExpression("\n  <executable folder>/\\S*lib\\S*/lumora/plugins\n")), qPrintable(help));
    QCOMPARE(ParseHostCommandLine({"lumora-host", "--version"}).text, QStringLiteral("lumora-host " LUMORA_PROJECT_VERSION "\n"));
  }

  void pluginFolderNextToTheExecutable() {
    // Derived from the path of the executable's folder: its sibling lib comes first, so an
    // installed tree can be moved as a whole. Further folders may follow, provided they end the
    // same way.
    const QStringList dirs = DefaultPluginDirectories(QStringLiteral("/opt/lumora/bin"));
    QVERIFY(!dirs.isEmpty());
    QCOMPARE(dirs.first(), QStringLiteral("/opt/lumora/lib/lumora/plugins"));
    for (const QString& d : dirs) QVERIFY2(d.endsWith("/lumora/plugins"), qPrintable(d));
  }

  void offscreenOnlyWithoutAnyDisplay_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("offscreen");
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << true;
    QTest::newRow("x11") << QByteArray(":0") << QByteArray() << QByteArray() << false;
    QTest::newRow("wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray() << false;
    // A platform chosen through QT_QPA_PLATFORM is respected even when no display is set.
    QTest::newRow("chosen platform") << QByteArray() << QByteArray() << QByteArray("minimal") << false;
  }
  void offscreenOnlyWithoutAnyDisplay() {
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(bool, offscreen);
    const QByteArray saved[3] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
    const char* names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const QByteArray values[3] = {display, wayland, platform};
    // An empty value means that the variable is unset, here and in the restoring loop below.
    // Environment variables belong to the whole process, so the three are put back before the
    // comparison, which would leave the function early on a failure.
    for (int i = 0; i < 3; ++i) values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
    const bool result = NeedsOffscreenPlatform();
    for (int i = 0; i < 3; ++i) saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    QCOMPARE(result, offscreen);
  }
};

// The application object comes first because the tests build widgets and read
// QCoreApplication::arguments(). Each class gets its own qExec with the same arguments, and all of
// them run even after failures. The sum is reduced to 0 or 1, since an exit status keeps only
// eight bits and 256 failures would read as success.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failures = 0;
  TestLog log_test;
  failures += QTest::qExec(&log_test, argc, argv);
  TestColour colour_test;
  failures += QTest::qExec(&colour_test, argc, argv);
  TestDevices devices_test;
  failures += QTest::qExec(&devices_test, argc, argv);
  TestProfileStore store_test;
  failures += QTest::qExec(&store_test, argc, argv);
  TestEffects effects_test;
  failures += QTest::qExec(&effects_test, argc, argv);
  TestOptions options_test;
  failures += QTest::qExec(&options_test, argc, argv);
  return failures == 0 ? 0 : 1;
}

#include "HostCoreTest.moc"
