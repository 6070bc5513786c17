// Loads the built plugin library the way a host does, through QPluginLoader,
// and checks its metadata, its root object, the record and the operations.
// The lines on standard output are read from a child run of this program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QMenu>
#include <QPluginLoader>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "BuildInfo.h"
#include "FakeHost.h"
#include "LinkClicks.h"
#include "LumoraPluginInterface.h"

namespace {

const QString kPluginFile = QStringLiteral(LUMORA_PLUGIN_FILE);
// Placed first on the command line, it makes main() take the child branch instead of running the
// tests.
const char* const kChildArgument = "--load-child";

using InstanceFunction = QObject* (*)();

// The child run: one call of each operation, in the host's order, then an exit
// that does not flush stdio, so only lines the plugin flushed itself arrive.
int RunChild(int argc, char** argv) {
  QApplication app(argc, argv);
  // Expected arguments: 1 is the child switch, 2 the plugin file, 3 the configuration folder. Exit
  // codes 2 and 3 tell a short command line from a library that gives no usable root object.
  if (argc < 4) return 2;
  QPluginLoader loader(QString::fromLocal8Bit(argv[2]));
  QObject* root = loader.instance();
  auto* plugin = qobject_cast<LumoraPluginInterface*>(root);
  if (!plugin) return 3;
  fake::FakeResourceManager host(argv[3]);
  plugin->GetPluginInfo();
  plugin->GetPluginAPIVersion();
  plugin->Load(false, &host);
  QWidget* view = plugin->GetWidget();
  plugin->GetTrayMenu();
  plugin->Unload();
  // The view goes before the root object that created it. Both are deleted by hand because the
  // exit below runs no destructors, neither for the locals here nor for static objects.
  delete view;
  delete root;
  std::_Exit(0);
}

}  // namespace

// All tests share one loaded library and one root object, in declaration order. State therefore
// carries over: a test that needs a host calls Load itself, and the test that deletes the root
// comes after those that use the shared one.
class TestPluginLoader : public QObject {
  Q_OBJECT

 private:
  QPluginLoader loader{kPluginFile};
  QTemporaryDir config;
  // Made once in initTestCase and kept to the end, so it outlives the views, which are locals of
  // the tests.
  std::unique_ptr<fake::FakeResourceManager> host;

  // Asks the loader on each call instead of keeping the pointer, since
  // instanceEntryPointKeepsOneRoot deletes the root and a new one takes its place. Null if the
  // library gives no object or one without the interface.
  LumoraPluginInterface* Plugin() { return qobject_cast<LumoraPluginInterface*>(loader.instance()); }

  QString SettingsPath() const { return config.path() + "/plugins/settings/SchedulerSettings.json"; }

  // Saving through a view shows which host the plugin was given. A view saves
  // only once its start-up restore has run, so that is waited for first.
  bool SavesIntoHostFolder(QWidget* view) {
    auto* restore = view->findChild<QTimer*>("restore_timer", Qt::FindDirectChildrenOnly);
    if (!restore) return false;
    // A timer that is no longer active has already fired, and waiting for its signal would only
    // run into the timeout. No events are handled between this check and the wait, so the signal
    // cannot slip past.
    if (restore && restore->isActive()) {
      QSignalSpy fired(restore, &QTimer::timeout);
      if (!fired.wait(15000)) return false;
    }
    // Every view writes to this same path, so a file from an earlier call could make a save that
    // never happened look successful.
    QFile::remove(SettingsPath());
    auto* save = view->findChild<QPushButton*>("save");
    if (!save) return false;
    save->click();
    QFile file(SettingsPath());
    // A view without tasks is saved as an empty JSON array.
    return file.open(QIODevice::ReadOnly) && file.readAll() == "[]";
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(kPluginFile), qPrintable(kPluginFile));
    QVERIFY(config.isValid());
    host = std::make_unique<fake::FakeResourceManager>(config.path().toStdString());
    // A failure in initTestCase keeps Qt Test from running the other slots, so they can count on a
    // loaded library.
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
  }

  void metadata() {
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QString("com.LumoraPluginInterface"));
    QCOMPARE(meta.value("className").toString(), QString("LumoraSchedulerPlugin"));
    // Custom metadata would appear under this key; an absent key also reads as an empty object.
    QVERIFY(meta.value("MetaData").toObject().isEmpty());
  }

  void rootObjectCasts_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("class") << QByteArray("LumoraSchedulerPlugin");
    QTest::newRow("interface") << QByteArray("LumoraPluginInterface");
    QTest::newRow("interface id") << QByteArray("com.LumoraPluginInterface");
  }

  void rootObjectCasts() {
    QFETCH(QByteArray, name);
    QObject* root = loader.instance();
    QVERIFY(root);
    QCOMPARE(QByteArray(root->metaObject()->className()), QByteArray("LumoraSchedulerPlugin"));
    // The name lookup has to answer to the class, the interface and the interface's identifier.
    // The identifier is what qobject_cast uses for an interface, so the host's cast depends on it.
    QVERIFY(root->qt_metacast(name.constData()) != nullptr);
    QVERIFY(qobject_cast<LumoraPluginInterface*>(root) != nullptr);
    QVERIFY(root->qt_metacast("SomethingElse") == nullptr);
  }

  // Runs before any test has called Load, so the record has to be complete without a host.
  void pluginRecord() {
    LumoraPluginInterface* plugin = Plugin();
    QVERIFY(plugin);
    const LumoraPluginInfo info = plugin->GetPluginInfo();
    QCOMPARE(info.display_name, std::string("Scheduler plugin"));
    QCOMPARE(info.summary, std::string("Schedule some Lumora actions"));
    QCOMPARE(info.version_text, std::string(LUMORA_PROJECT_VERSION));
    QCOMPARE(info.commit_id, std::string(BuildInfo::kCommitId));
    QCOMPARE(info.project_url, std::string(BuildInfo::kProjectUrl));
    QVERIFY(!info.project_url.empty());
    QCOMPARE(info.host_option, 0);
    QCOMPARE(info.short_label, std::string("Scheduler"));
    QCOMPARE(info.short_label_2, std::string("Scheduler"));
    // The icon comes from the plugin's own embedded resources.
    QVERIFY(!info.icon_image.isNull());
    QCOMPARE(info.icon_image.size(), QSize(64, 65));
    QCOMPARE(info.icon_image_2, info.icon_image);
  }

  void operationsAndUnload() {
    LumoraPluginInterface* plugin = Plugin();
    QVERIFY(plugin);
    QCOMPARE(plugin->GetPluginAPIVersion(), 3);
    QCOMPARE(plugin->GetTrayMenu(), static_cast<QMenu*>(nullptr));
    plugin->Load(true, host.get());
    QCOMPARE(plugin->GetPluginAPIVersion(), 3);

    // GetWidget hands over a new view on each call. The views have no parent, as checked below, so
    // these pointers are their only owners.
    std::unique_ptr<QWidget> first(plugin->GetWidget());
    std::unique_ptr<QWidget> second(plugin->GetWidget());
    QVERIFY(first && second);
    QVERIFY(first.get() != second.get());
    for (QWidget* view : {first.get(), second.get()}) {
      QCOMPARE(QByteArray(view->metaObject()->className()), QByteArray("SchedulerMainView"));
      QVERIFY(view->parent() == nullptr);
    }
    QVERIFY(SavesIntoHostFolder(first.get()));

    // Unload only writes its line: the views, the host and the answers stay.
    plugin->Unload();
    QCOMPARE(plugin->GetPluginAPIVersion(), 3);
    QCOMPARE(plugin->GetTrayMenu(), static_cast<QMenu*>(nullptr));
    QCOMPARE(plugin->GetPluginInfo().display_name, std::string("Scheduler plugin"));
    QVERIFY(SavesIntoHostFolder(second.get()));
    std::unique_ptr<QWidget> third(plugin->GetWidget());
    QVERIFY(third && third.get() != first.get() && third.get() != second.get());
    QVERIFY(SavesIntoHostFolder(third.get()));
  }

  // Loaded from the build tree, the library finds the page copied there.
  void helpLinkLeadsToTheBuiltPage() {
    QVERIFY(QFileInfo(LUMORA_BUILT_DOCS_PAGE).isFile());
    LumoraPluginInterface* plugin = Plugin();
    QVERIFY(plugin);
    // Loaded again here, so the test does not depend on operationsAndUnload having run before it.
    plugin->Load(false, host.get());
    std::unique_ptr<QWidget> view(plugin->GetWidget());
    QVERIFY(view);
    const QUrl link = fake::NewTaskHelpLink(view.get());
    QVERIFY2(link.isLocalFile(), qPrintable(link.toString()));
    // Canonical paths make two spellings of one file equal, with links and ".." resolved. They are
    // empty for a missing file, so the check that the page exists comes first; two empty paths
    // would match.
    QCOMPARE(QFileInfo(link.toLocalFile()).canonicalFilePath(),
             QFileInfo(LUMORA_BUILT_DOCS_PAGE).canonicalFilePath());
  }

  void instanceEntryPointKeepsOneRoot() {
    // Names the file the loader already holds, so Qt resolves the symbol in that same loaded
    // library, and both routes must give the same root. Leaving the test does not unload it, as
    // QLibrary's destructor never does.
    QLibrary library(kPluginFile);
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(instance, qPrintable(library.errorString()));
    QObject* root = instance();
    QVERIFY(root);
    QCOMPARE(instance(), root);
    QCOMPARE(loader.instance(), root);

    // The guarded pointer clears itself: a later call creates a new root.
    QPointer<QObject> old_root = root;
    delete root;
    QVERIFY(old_root.isNull());
    // The new root may be given the address of the deleted one, so comparing it with the old
    // pointer would prove nothing; the cleared QPointer above shows that the old object is gone.
    QObject* fresh = instance();
    QVERIFY(fresh);
    QVERIFY(qobject_cast<LumoraPluginInterface*>(fresh));
    QCOMPARE(instance(), fresh);
    QCOMPARE(loader.instance(), fresh);
  }

  void linesOnStandardOutput() {
    QTemporaryDir child_config;
    QVERIFY(child_config.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the child create its widgets on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {kChildArgument, kPluginFile, child_config.path()});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Six operations but seven lines: the last is written when the child deletes its objects after
    // Unload. The comparison covers the whole output, so order, repeats and stray text all count.
    const QByteArray expected =
        "[LumoraSchedulerPlugin] Loading plugin info.\n"
        "[LumoraSchedulerPlugin] Loading plugin API version.\n"
        "[LumoraSchedulerPlugin] Loading plugin.\n"
        "[LumoraSchedulerPlugin] Creating widget.\n"
        "[LumoraSchedulerPlugin] Creating tray menu.\n"
        "[LumoraSchedulerPlugin] Time to call some cleaning stuff.\n"
        "[LumoraSchedulerPlugin] Time to free some memory.\n";
    QCOMPARE(child.readAllStandardOutput(), expected);
  }
};

int main(int argc, char** argv) {
  // Decided before anything else, because RunChild creates its own QApplication and a process may
  // have only one; Qt Test would also reject the unknown switch.
  if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0) return RunChild(argc, argv);
  QApplication app(argc, argv);
  TestPluginLoader test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_pluginloader.moc"
