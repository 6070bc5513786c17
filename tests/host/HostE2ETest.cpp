// lumora-host as a process, with the dummy plugins: what it loads and skips,
// what it hands over, its options, its screenshot and its clean exit.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "HostProcess.h"
#include "HostTestSupport.h"

// Runs the host executable as a child process and judges it only from outside: by its exit code,
// its printed lines and the files it leaves. A test lays out temporary folders, starts a
// HostProcess with options, waits for the exit and then searches the output. The plugins' own
// lines are read from that same output, which lets a test check the order of the calls they
// receive as plain text. The tests share no state, and a failed QVERIFY or QCOMPARE returns from
// its test at once, so later steps can rely on earlier ones.
class TestHostProcess : public QObject {
  Q_OBJECT

 private slots:
  // No --plugins option is given, so the host has to look in the "plugins" folder below the
  // configuration folder by itself. One library there fits, and four other entries must each be
  // turned down.
  void loadsTheLumoraPluginAndSkipsTheRest() {
    QTemporaryDir config;
    const QString plugins = QDir(config.path()).filePath("plugins");
    const QString profiles = QDir(config.path()).filePath("profiles");
    QVERIFY(QDir().mkpath(plugins) && QDir().mkpath(profiles));
    const QString good = CopyInto(plugins, DUMMY_PLUGIN);
    const QString old_api = CopyInto(plugins, OLD_API_PLUGIN);
    const QString other = CopyInto(plugins, OTHER_IID_PLUGIN);
    // The order matters because the first library with a given class name wins. Were the copy
    // visited first, `good` would be the one skipped and the exact line expected below would not
    // appear.
    const QString copy = CopyTo(DUMMY_PLUGIN, QDir(plugins).filePath("libzz-dummy-copy.so"));  // after `good`
    const QString text = QDir(plugins).filePath("README.txt");
    QVERIFY(!good.isEmpty() && !old_api.isEmpty() && !other.isEmpty() && !copy.isEmpty());
    QVERIFY(WriteFile(text, "plugins go here\n"));
    const QString broken = QDir(profiles).filePath("broken.json");
    // The JSON stops after a comma, so parsing must fail. The other profile has to load all the
    // same, which the "profiles=Calm" in the Load line shows.
    QVERIFY(WriteFile(broken, "{\"name\": \"Broken\", "));
    QVERIFY(WriteFile(QDir(profiles).filePath("calm.json"), "{\"name\": \"Calm\", \"devices\": {\"Fan\": \"#102030\"}}"));

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--quit-after", "1"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    // This comes before the exit code, which means nothing for a crashed process.
    QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
    QCOMPARE(host.ExitCode(), 0);

    for (const QString& path : {old_api, other, copy, text}) {
      // filter() keeps lines that contain the text, so a size of 1 means reported once, neither
      // passed over in silence nor repeated. Even the plain text file gets its line.
      const QStringList lines = host.Lines().filter(QStringLiteral("[Lumora] Skipping %1: ").arg(path));
      QVERIFY2(lines.size() == 1, qPrintable(path + "\n" + host.Output()));
    }
    QVERIFY(host.Lines().filter("Skipping " + old_api + ": plugin API version 2").size() == 1);
    QVERIFY(host.Lines().filter("Skipping " + other + ": interface id \"com.example.SomeOtherPluginInterface\"").size() == 1);
    // contains() on a string list compares whole lines, unlike filter(), so both paths must be
    // exact. Passing both to one arg() call keeps a "%1" inside a path from being replaced in
    // turn.
    QVERIFY(host.Lines().contains(QStringLiteral("[Lumora] Skipping %1: plugin class \"DummyLumoraPlugin\" is already loaded from %2")
                                      .arg(copy, good)));
    QVERIFY2(host.Lines().filter(QStringLiteral("[Lumora] Skipping profile %1: not valid JSON: ").arg(broken)).size() == 1,
             qPrintable(host.Output()));

    QString missing;
    // The lines must come in this order, from the version query to the farewell. "Calm" stands
    // alone: the broken profile is left out, and the three profiles of a first start are not added
    // to a folder that already has some.
    const int last = host.WaitForSequence(
        {"[DummyPlugin v3] GetPluginAPIVersion",
         QStringLiteral("[DummyPlugin v3] Load(dark=0, controllers=3, profiles=Calm, config=%1)")
             .arg(QDir::cleanPath(config.path())),
         "[DummyPlugin v3] GetWidget after Load", "[DummyPlugin v3] Unload", "[DummyPlugin v3] destroyed",
         "[Lumora] Bye"},
        0, &missing);
    QVERIFY2(last >= 0, qPrintable("missing: " + missing + "\n" + host.Output()));
    // The plugins that do not fit are never handed the host; the copy's code never runs.
    QCOMPARE(host.Lines().filter("[DummyPlugin v3] GetPluginAPIVersion").size(), 1);
    // Only Load is ruled out here, so the old plugin may still print other lines, such as one
    // about its version. The plugin with the foreign interface id must print nothing at all.
    QVERIFY(host.Lines().filter("[DummyPlugin v2] Load").isEmpty());
    QVERIFY(host.Lines().filter("[OtherInterfacePlugin]").isEmpty());
  }

  // On the host's real output a raw line break in a file name would start a
  // line of its own, here a forged one.
  void fileNamesCannotForgeLines() {
    QTemporaryDir config;
    const QString plugins = QDir(config.path()).filePath("plugins");
    const QString profiles = QDir(config.path()).filePath("profiles");
    QVERIFY(QDir().mkpath(plugins) && QDir().mkpath(profiles));
    // Holds a real line break and a real escape character; the sequence "ESC [2K" makes a terminal
    // erase the current line. The same text goes into a plugin that loads, a file that is skipped
    // and a profile that is skipped, to cover three kinds of message.
    const QString forged = "\n[Lumora] Loaded plugin \"Evil\" 6.6 from nowhere\x1b[2K";
    QVERIFY(!CopyTo(DUMMY_PLUGIN, QDir(plugins).filePath("libdummy" + forged + ".so")).isEmpty());
    QVERIFY(WriteFile(QDir(plugins).filePath("notes" + forged + ".txt"), "plugins go here\n"));
    QVERIFY(WriteFile(QDir(profiles).filePath("broken" + forged + ".json"), "{"));

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--quit-after", "0"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    // The doubled backslashes make this the visible form: a backslash and "n" in place of the line
    // break, and "\x1b" as four ordinary characters.
    const QString shown = "\\n[Lumora] Loaded plugin \"Evil\" 6.6 from nowhere\\x1b[2K";
    QVERIFY2(host.Lines().contains(QStringLiteral("[Lumora] Loaded plugin \"Dummy plugin\" 1.0 from %1/libdummy%2.so")
                                       .arg(plugins, shown)),
             qPrintable(host.Output()));
    QCOMPARE(host.Lines().filter(QStringLiteral("[Lumora] Skipping %1/notes%2.txt: ").arg(plugins, shown)).size(), 1);
    QCOMPARE(host.Lines().filter(QStringLiteral("[Lumora] Skipping profile %1/broken%2.json: ").arg(profiles, shown)).size(), 1);
    // The anchor is needed because the escaped names still carry this text in the middle of
    // genuine lines. Only a line that starts with it would be forged.
    QVERIFY2(host.Lines().filter(QRegularExpression("^\\[Lumora\\] Loaded plugin \"Evil\"")).isEmpty(), qPrintable(host.Output()));
    QVERIFY2(!host.Output().contains(QChar(0x1b)), qPrintable(host.Output()));
  }

  // A FIFO, or a link to one, would block a host that opened it.
  void specialEntriesAreSkippedUnopened() {
    QTemporaryDir config;
    // Lies outside the folders the host scans, so whatever is made here for the links adds no
    // lines to the exact list below.
    QTemporaryDir outside;
    const QString plugins = QDir(config.path()).filePath("plugins");
    const QString profiles = QDir(config.path()).filePath("profiles");
    // Also creates a "settings" subfolder among the plugins. It is missing from the expected list,
    // so the host must pass over it without a message.
    QVERIFY(QDir().mkpath(QDir(plugins).filePath("settings")) && QDir().mkpath(profiles));
    const QString fifo = QDir(plugins).filePath("libpipe.so");
    const QString dangling = QDir(plugins).filePath("libgone.so");
    const QString linked_fifo = QDir(profiles).filePath("pipe.json");
    QVERIFY(MakeSpecialEntry(SpecialEntry::Fifo, fifo, outside.path()));
    QVERIFY(MakeSpecialEntry(SpecialEntry::DanglingLink, dangling, outside.path()));
    QVERIFY(MakeSpecialEntry(SpecialEntry::LinkToFifo, linked_fifo, outside.path()));

    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--quit-after", "0"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    // Compares the full list, order included: the profile comes before the plugins, and
    // "libgone.so" before "libpipe.so" although the FIFO was made first.
    QCOMPARE(host.Lines().filter("Skipping"),
             QStringList({QStringLiteral("[Lumora] Skipping profile %1: a link to a FIFO").arg(linked_fifo),
                          QStringLiteral("[Lumora] Skipping %1: a dangling link").arg(dangling),
                          QStringLiteral("[Lumora] Skipping %1: a FIFO").arg(fifo)}));
  }

  // --plugins, --dark and a configuration folder that does not exist yet.
  void firstStartWithPluginFolderAndDarkTheme() {
    QTemporaryDir base;
    // Neither "new" nor "config" exists yet, so the host has to create both levels.
    const QString config = QDir(base.path()).filePath("new/config");
    HostProcess host;
    QVERIFY(host.Start({"--config", config, "--plugins", QFileInfo(DUMMY_PLUGIN).absolutePath(), "--dark",
                        "--quit-after", "0.5"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    // With no profiles to read, the host supplies three of its own, and the plugin must already
    // see them in this first run. The checks after this one make sure they were also written to
    // disk.
    QVERIFY2(host.Lines().contains(QStringLiteral("[DummyPlugin v3] Load(dark=1, controllers=3, "
                                                  "profiles=Daylight,Evening,Night, config=%1)").arg(config)),
             qPrintable(host.Output()));
    QVERIFY(QFileInfo(QDir(config).filePath("plugins")).isDir());
    QCOMPARE(QDir(QDir(config).filePath("profiles")).entryList({"*.json"}, QDir::Files).size(), 3);
  }

  // An installed layout: <prefix>/bin/lumora-host and <prefix>/lib/lumora/plugins.
  void findsInstalledPluginsNextToTheExecutable() {
    QTemporaryDir prefix;
    QTemporaryDir config;
    const QString bin = QDir(prefix.path()).filePath("bin");
    const QString plugins = QDir(prefix.path()).filePath("lib/lumora/plugins");
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(plugins));
    const QString host_copy = CopyInto(bin, LUMORA_HOST_EXE);
    QVERIFY(!host_copy.isEmpty());
    // The copy must carry the execute bit of the original, or it could not be started.
    QVERIFY(QFile::setPermissions(host_copy, QFile::permissions(LUMORA_HOST_EXE)));
    QVERIFY(!CopyInto(plugins, DUMMY_PLUGIN).isEmpty());

    HostProcess host;
    QVERIFY(host.StartProgram(host_copy, {"--config", config.path(), "--quit-after", "0"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    // The expected path lies under the temporary prefix, so the same plugin found anywhere else
    // would not satisfy the check.
    const QString installed = QDir(plugins).filePath(QFileInfo(DUMMY_PLUGIN).fileName());
    QVERIFY2(host.Lines().contains(QStringLiteral("[Lumora] Loaded plugin \"Dummy plugin\" 1.0 from %1").arg(installed)),
             qPrintable(host.Output()));
  }

  void screenshotShowsTheWindow() {
    QTemporaryDir config;
    const QString shot = QDir(config.path()).filePath("shot.png");
    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--screenshot", shot, "--quit-after", "0.5"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 0);
    QVERIFY2(host.Lines().contains(QStringLiteral("[Lumora] Screenshot written to %1 (960x640)").arg(shot)),
             qPrintable(host.Output()));
    // Reads the file back instead of trusting the printed line. QImage reports a missing or
    // unreadable file as a null image.
    const QImage image(shot);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(960, 640));  // the window's default size
    QSet<QRgb> colours;
    // Every fourth pixel both ways gives 240 x 160 = 38400 samples, plenty to tell a drawn window
    // from a blank one, which would give a single colour.
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 16, "the window's text and LEDs give many colours");
  }

  // The parent folder is missing and the host is not to create it. The failure must reach the
  // caller as exit code 1, distinct from the 2 used for bad options.
  void unwritableScreenshotFails() {
    QTemporaryDir config;
    const QString shot = QDir(config.path()).filePath("no-such-folder/shot.png");
    HostProcess host;
    QVERIFY(host.Start({"--config", config.path(), "--screenshot", shot, "--quit-after", "0"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitCode(), 1);
    QVERIFY(host.Lines().contains(QStringLiteral("[Lumora] Cannot write the screenshot %1").arg(shot)));
  }

  void offscreenWithoutDisplay_data() {
    QTest::addColumn<bool>("platformChosen");
    QTest::newRow("nothing chosen") << false;
    QTest::newRow("offscreen chosen") << true;
  }
  void offscreenWithoutDisplay() {
    QFETCH(bool, platformChosen);
    QTemporaryDir config;
    HostProcess host;
    // The environment has to be set before Start, since a process receives it at launch. Removing
    // the variable keeps a value inherited from the test run from making the choice.
    if (platformChosen) {
      host.Environment().insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      host.Environment().remove("QT_QPA_PLATFORM");
    }
    QVERIFY(host.Start({"--config", config.path(), "--quit-after", "0"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output() + host.ErrorOutput()));
    QCOMPARE(host.ExitCode(), 0);
    // Checks both directions: the notice must appear when nothing was chosen and must be absent
    // when the platform was given explicitly.
    QCOMPARE(host.Lines().contains("[Lumora] No display found: running offscreen"), !platformChosen);
  }

  void informationAndBadOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutPart");
    QTest::addColumn<QString>("stderrPart");
    // The compiler joins the two adjacent literals into one, so LUMORA_PROJECT_VERSION must itself
    // be a string literal.
    QTest::newRow("version") << QStringList({"--version"}) << 0 << "lumora-host " LUMORA_PROJECT_VERSION << "";
    QTest::newRow("help") << QStringList({"--help"}) << 0 << "--plugins <DIR>" << "";
    QTest::newRow("unknown") << QStringList({"--bogus"}) << 2 << "" << "Unknown option 'bogus'";
    QTest::newRow("bad delay") << QStringList({"--quit-after", "later"}) << 2 << "" << "--quit-after needs";
  }
  void informationAndBadOptions() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutPart);
    QFETCH(QString, stderrPart);
    HostProcess host;
    QVERIFY(host.Start(args));
    QVERIFY(host.WaitForExit());
    QCOMPARE(host.ExitCode(), exitCode);
    // An empty part in the row means that this stream is not checked.
    if (!stdoutPart.isEmpty()) QVERIFY2(host.Output().contains(stdoutPart), qPrintable(host.Output()));
    if (!stderrPart.isEmpty()) QVERIFY2(host.ErrorOutput().contains(stderrPart), qPrintable(host.ErrorOutput()));
    // Information and errors come before any window or folder is made.
    QVERIFY(host.Lines().filter("[Lumora] Configuration folder").isEmpty());
  }

  // Ctrl+C or a stop request still lets the plugins clean up.
  void terminationUnloadsThePlugins() {
    QTemporaryDir config;
    HostProcess host;
    // Without --quit-after the host keeps running until it is told to stop.
    QVERIFY(host.Start({"--config", config.path(), "--plugins", QFileInfo(DUMMY_PLUGIN).absolutePath()}));
    // Waiting for this line makes sure the plugin is loaded before the stop request; an earlier
    // request could end the host with nothing to unload.
    QVERIFY2(host.WaitForLine("[DummyPlugin v3] GetWidget after Load") >= 0, qPrintable(host.Output()));
    host.Terminate();
    QVERIFY(host.WaitForExit());
    // QProcess reports a process killed by an unhandled signal as a crash, so a normal exit shows
    // that the host handled the request itself.
    QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
    QCOMPARE(host.ExitCode(), 0);
    QString missing;
    QVERIFY2(host.WaitForSequence({"[DummyPlugin v3] Unload", "[DummyPlugin v3] destroyed", "[Lumora] Bye"}, 0,
                                  &missing) >= 0,
             qPrintable("missing: " + missing + "\n" + host.Output()));
  }
};

// Creates a QCoreApplication without a GUI, so the test program needs no display of its own;
// QImage works without one.
QTEST_GUILESS_MAIN(TestHostProcess)
#include "HostE2ETest.moc"
