// PluginHost in-process, with the dummy plugins: which files it takes, what it
// hands over and in which order it lets go.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "HostResourceManager.h"
#include "HostTestSupport.h"
#include "PluginHost.h"

// Each test builds its own host on temporary folders. The order of the locals matters: the
// resource manager and the folders come before the host, so they outlive it, and the log capture
// does too, so whatever the host logs while it is destroyed still goes to the capture.
class TestPluginLoading : public QObject {
  Q_OBJECT

 private slots:
  // Puts one valid plugin among files that must be refused, then checks the loaded entry and the
  // log line of every refused file.
  void takesOnlyLumoraPluginsOfApiVersion3() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir dir;
    const QString good = CopyInto(dir.path(), DUMMY_PLUGIN);
    const QString old_api = CopyInto(dir.path(), OLD_API_PLUGIN);
    const QString other = CopyInto(dir.path(), OTHER_IID_PLUGIN);
    const QString text = QDir(dir.path()).filePath("notes.txt");
    const QString garbage = QDir(dir.path()).filePath("libgarbage.so");
    QVERIFY(!good.isEmpty() && !old_api.isEmpty() && !other.isEmpty());
    QVERIFY(WriteFile(text, "not a library\n"));
    // The file name is that of a library but the content is not, so a check of the name alone
    // would not be enough to refuse it.
    QVERIFY(WriteFile(garbage, QByteArray(4096, '\x7f')));
    // A folder that must leave no trace in the log, checked at the end of this test.
    QVERIFY(QDir(dir.path()).mkdir("settings"));

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(dir.path(), true);

    QCOMPARE(host.Plugins().size(), std::size_t(1));
    const PluginHost::Loaded& loaded = *host.Plugins().front();
    QCOMPARE(loaded.path, good);
    QCOMPARE(loaded.info.display_name, std::string("Dummy plugin"));
    QCOMPARE(loaded.info.short_label, std::string("Dummy"));
    QVERIFY(!loaded.info.icon_image.isNull());
    QVERIFY(loaded.widget);
    QCOMPARE(loaded.widget->objectName(), QStringLiteral("dummyPage"));

    // The wording is compared just for the two plugin files with the wrong version or interface.
    // For the other two it is enough that some reason is given.
    const struct {
      QString path;
      QString reason;  // a part of the reason; empty: any
    } skipped[] = {
        {old_api, "plugin API version 2, this host needs 3"},
        {other, "interface id \"com.example.SomeOtherPluginInterface\" is not \"com.LumoraPluginInterface\""},
        {text, ""},
        {garbage, ""},
    };
    for (const auto& s : skipped) {
      // The path is part of the filter, so a refusal counts for its own file, and exactly one line
      // is allowed per file.
      const QStringList lines = log.lines.filter(QStringLiteral("[Lumora] Skipping %1: ").arg(s.path));
      QVERIFY2(lines.size() == 1, qPrintable(s.path + "\n" + log.lines.join('\n')));
      // Cuts off the prefix used in the filter, leaving the reason alone.
      const QString reason = lines[0].mid(QStringLiteral("[Lumora] Skipping %1: ").arg(s.path).size());
      QVERIFY2(!reason.trimmed().isEmpty(), qPrintable(lines[0]));
      if (!s.reason.isEmpty()) QVERIFY2(reason.contains(s.reason), qPrintable(lines[0]));
    }
    QVERIFY(log.lines.filter("settings").isEmpty());
    QCOMPARE(log.lines.filter("Loaded plugin \"Dummy plugin\" 1.0 from " + good).size(), 1);
  }

  void handsOverTheResourceManagerBeforeTheWidget_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // The page carries what the plugin saw as dynamic properties, which the test reads back. A
  // property that is not set reads as false, so the light row alone could not show that the theme
  // was passed on; the dark row does.
  void handsOverTheResourceManagerBeforeTheWidget() {
    QFETCH(bool, dark);
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    LogCapture log;
    PluginHost host(&resources, dark);
    QVERIFY(host.LoadFile(DUMMY_PLUGIN));
    QWidget* page = host.Plugins().front()->widget;
    QVERIFY(page);
    QCOMPARE(page->property("loadedFirst").toBool(), true);
    QCOMPARE(page->property("dark").toBool(), dark);
    // The path is compared in its cleaned form, as the property holds it.
    QCOMPARE(page->property("config").toString(), QDir::cleanPath(config.path()));
    QCOMPARE(page->property("controllers").toInt(), 3);
  }

  void unloadDeletesTheWidgetsAndTheLibrary() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    LogCapture log;
    PluginHost host(&resources, false);
    QVERIFY(host.LoadFile(DUMMY_PLUGIN));
    // QPointer turns null when the widget is deleted, so it can be tested after the unload without
    // touching freed memory.
    QPointer<QWidget> page = host.Plugins().front()->widget.data();
    QVERIFY(page);
    // A new QPluginLoader for the same file shares the library's state within the process. It
    // reports whether the library is loaded now and does not load it itself.
    QVERIFY(QPluginLoader(DUMMY_PLUGIN).isLoaded());

    host.UnloadAll();
    QVERIFY(host.Plugins().empty());
    QVERIFY(page.isNull());
    QVERIFY(!QPluginLoader(DUMMY_PLUGIN).isLoaded());
    host.UnloadAll();  // a second time does nothing
    QVERIFY(host.Plugins().empty());
  }

  // The same plugin in two folders (a build and an install) comes once: the
  // folder searched first wins.
  void takesOneCopyOfAPlugin() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir first;
    QTemporaryDir second;
    const QString a = CopyInto(first.path(), DUMMY_PLUGIN);
    const QString b = CopyInto(second.path(), DUMMY_PLUGIN);
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(first.path(), true);
    host.LoadDirectory(second.path(), true);
    // Asking for the loaded path itself is refused as well, with a different message from that for
    // the copy in the second folder.
    QVERIFY(!host.LoadFile(a));
    QCOMPARE(host.Plugins().size(), std::size_t(1));
    QCOMPARE(host.Plugins().front()->path, a);
    // Both paths go into one arg() call, so a percent sign in the first cannot be taken for the
    // second placeholder.
    QCOMPARE(log.lines.filter(QStringLiteral("Skipping %1: a plugin of that file name is already loaded from %2")
                                  .arg(b, a)).size(), 1);
    QCOMPARE(log.lines.filter(QStringLiteral("Skipping %1: already loaded").arg(a)).size(), 1);
  }

  // File names that try to forge a line of their own or to clear the terminal.
  void outsideTextStaysOnItsLine() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir dir;
    // The name holds a real line break followed by text that looks like a log line of the host.
    const QString loaded = CopyTo(DUMMY_PLUGIN, QDir(dir.path()).filePath("libdummy\n[Lumora] Loaded plugin \"Evil\".so"));
    const QString text = QDir(dir.path()).filePath("notes\x1b[2K.txt");
    QVERIFY(!loaded.isEmpty());
    QVERIFY(WriteFile(text, "not a library\n"));

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(dir.path(), true);
    QCOMPARE(host.Plugins().size(), std::size_t(1));
    // The stored path keeps the raw line break, since it must still name the file; the escaping
    // belongs to the log.
    QCOMPARE(host.Plugins().front()->path, loaded);
    // Two files give two entries, in order of name: "libdummy..." before "notes...". A third entry
    // or another order would break the checks by index below.
    QCOMPARE(log.lines.size(), 2);
    // The break shows up as a backslash and the letter n, two visible characters, so the forged
    // text stays inside the path.
    QCOMPARE(log.lines[0], QStringLiteral("[Lumora] Loaded plugin \"Dummy plugin\" 1.0 from %1/libdummy\\n[Lumora] Loaded plugin \"Evil\".so")
                               .arg(dir.path()));
    QVERIFY2(log.lines[1].startsWith(QStringLiteral("[Lumora] Skipping %1/notes\\x1b[2K.txt: ").arg(dir.path())),
             qPrintable(log.lines[1]));
    // The loader's reason quotes the path again.
    QCOMPARE(log.LineWithControlCharacter(), QString());
  }

  void takesOnePluginPerClass_data() {
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("same folder") << true;
    QTest::newRow("later folder") << false;
  }
  // A copy under another file name is the same plugin: a second instance
  // would share the first one's settings. Its code never runs.
  void takesOnePluginPerClass() {
    QFETCH(bool, sameFolder);
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir first;
    QTemporaryDir later;
    const QString a = CopyTo(DUMMY_PLUGIN, QDir(first.path()).filePath("libdummy-a.so"));
    // In the same folder the names decide which copy wins: "-a" comes before "-b". In the other
    // row it is the order of the two LoadDirectory calls.
    const QString b = CopyTo(DUMMY_PLUGIN, QDir(sameFolder ? first.path() : later.path()).filePath("libdummy-b.so"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(first.path(), true);
    // In the "same folder" row this folder is empty and must add no "Skipping" line.
    host.LoadDirectory(later.path(), true);
    QCOMPARE(host.Plugins().size(), std::size_t(1));
    QCOMPARE(host.Plugins().front()->path, a);
    QCOMPARE(host.Plugins().front()->class_name, QStringLiteral("DummyLumoraPlugin"));
    // Compares the whole list of skipped entries, so a second message about the copy would fail
    // too.
    QCOMPARE(log.Containing("Skipping"),
             QStringList({QStringLiteral("[Lumora] Skipping %1: plugin class \"DummyLumoraPlugin\" is already loaded from %2")
                              .arg(b, a)}));
    // The refused copy must not stay loaded.
    QVERIFY(!QPluginLoader(b).isLoaded());
  }

  void skipsEveryEntryThatIsNoFile_data() { AddSpecialEntryRows(); }
  // Each gets its line and none is opened (a FIFO would block the host); the
  // plugin beside it, here reached through a link, still loads.
  void skipsEveryEntryThatIsNoFile() {
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir dir;
    QTemporaryDir outside;
    // The entry is named like a library, so its name gives no reason to refuse it; the kind of
    // entry has to.
    const QString entry = QDir(dir.path()).filePath("libentry.so");
    QVERIFY(MakeSpecialEntry(SpecialEntry(kind), entry, outside.path()));
    const QString link = QDir(dir.path()).filePath("libdummy-link.so");
    // DUMMY_PLUGIN has to be an absolute path here, because a relative link target would be looked
    // up from the temporary folder.
    QVERIFY(QFile::link(DUMMY_PLUGIN, link));

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(dir.path(), true);
    QCOMPARE(host.Plugins().size(), std::size_t(1));
    // The plugin is recorded under the link's path, not under that of the file it points to.
    QCOMPARE(host.Plugins().front()->path, link);
    QCOMPARE(log.Containing("Skipping"), QStringList({QStringLiteral("[Lumora] Skipping %1: %2").arg(entry, reason)}));
    QVERIFY(!host.LoadFile(entry));  // asked for by path, the same
    // The count includes the line from the folder scan, so the direct request must add exactly one
    // more with the same reason.
    QCOMPARE(log.Containing("Skipping").size(), 2);
    QCOMPARE(log.lines.last(), QStringLiteral("[Lumora] Skipping %1: %2").arg(entry, reason));
  }

  // Hidden files are not taken for plugins, a valid one neither; the
  // plugins' settings folder is the one entry passed over without a line.
  void hiddenFilesAndTheSettingsFolder() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    QTemporaryDir dir;
    const QString hidden = CopyTo(DUMMY_PLUGIN, QDir(dir.path()).filePath(".libdummy.so"));
    const QString hidden_folder = QDir(dir.path()).filePath(".cache");
    QVERIFY(!hidden.isEmpty());
    QVERIFY(QDir().mkdir(hidden_folder));
    QVERIFY(QDir().mkdir(QDir(dir.path()).filePath("settings")));

    LogCapture log;
    PluginHost host(&resources, false);
    host.LoadDirectory(dir.path(), true);
    QVERIFY(host.Plugins().empty());
    // The complete log is compared: ".cache" comes before ".libdummy.so", and a line about
    // "settings" would make the lists differ.
    QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Skipping %1: a folder").arg(hidden_folder),
                                     QStringLiteral("[Lumora] Skipping %1: a hidden file").arg(hidden)}));
    QVERIFY(!QPluginLoader(hidden).isLoaded());
  }

  void missingFolderIsReportedOnlyWhenAsked() {
    QTemporaryDir config;
    HostResourceManager resources(config.path());
    const QString missing = QDir(config.path()).filePath("no-such-folder");
    LogCapture log;
    PluginHost host(&resources, false);
    // The silent call has to come first, as the capture is not emptied between the two calls.
    host.LoadDirectory(missing, false);
    QVERIFY(log.lines.isEmpty());
    host.LoadDirectory(missing, true);
    QCOMPARE(log.lines, QStringList({QStringLiteral("[Lumora] Plugin folder %1 does not exist").arg(missing)}));
    QVERIFY(host.Plugins().empty());
  }
};

// QTEST_MAIN sets up the QApplication that the plugins' widgets need; a guiless main would not do.
QTEST_MAIN(TestPluginLoading)
#include "PluginLoadingTest.moc"
