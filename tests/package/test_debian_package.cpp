// The Debian package as a user gets it: made by cpack from this build, its
// control fields and file list, Debian's own checks (lintian) and manual
// pages, and the unpacked host, tool and plugin run in place, the plugin
// finding its page in the unpacked documentation folder.
// The package is made once, in a temporary folder, and only unpacked there.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FakeHost.h"
#include "HostProcess.h"
#include "LinkClicks.h"
#include "LumoraPluginInterface.h"

namespace {

constexpr int kPackagingDeadlineMs = 300000;

// Where a packaged file lies under the unpacked root, e.g. "usr/bin/lumora-host".
QString Packaged(const QString& dir, const QString& name) {
  return QDir::cleanPath(QStringLiteral(LUMORA_PACKAGE_PREFIX "/%1/%2").arg(dir, name)).mid(1);
}

struct Run {
  int exit_code = -1;
  QByteArray output;  // standard output and error, interleaved
};

Run RunProgram(const QString& program, const QStringList& arguments, int deadline_ms = HostProcess::kDeadlineMs,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  Run run;
  if (!process.waitForFinished(deadline_ms)) {
    process.kill();
    process.waitForFinished();
    run.output = "did not finish: " + program.toLocal8Bit() + "\n";
  } else if (process.exitStatus() == QProcess::NormalExit) {
    run.exit_code = process.exitCode();
  }
  run.output += process.readAll();
  return run;
}

}  // namespace

class TestDebianPackage : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  QString package_;  // the .deb file
  QString root_;     // where it is unpacked, as the running host sees it

  QString UnpackedPath(const QString& packaged) const { return QDir(root_).filePath(packaged); }
  QString Field(const QString& name) const {
    return QString::fromUtf8(RunProgram(LUMORA_DPKG_DEB, {"-f", package_, name}).output).trimmed();
  }

 private slots:
  void initTestCase() {
    QVERIFY(work_.isValid());
    const QString out = work_.filePath("out");
    // cpack first brings the build up to date, one job at a time unless told
    // otherwise; with Make that check alone takes seconds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("CMAKE_BUILD_PARALLEL_LEVEL"))
      environment.insert("CMAKE_BUILD_PARALLEL_LEVEL", QString::number(QThread::idealThreadCount()));
    const Run cpack = RunProgram(LUMORA_CPACK, {"-G", "DEB", "--config", LUMORA_CPACK_CONFIG, "-B", out},
                                 kPackagingDeadlineMs, environment);
    QVERIFY2(cpack.exit_code == 0, cpack.output.constData());
    const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
    QVERIFY2(debs.size() == 1, qPrintable(debs.join(' ')));
    package_ = QDir(out).filePath(debs.first());

    QVERIFY(QDir().mkpath(work_.filePath("root")));
    root_ = QFileInfo(work_.filePath("root")).canonicalFilePath();
    const Run unpack = RunProgram(LUMORA_DPKG_DEB, {"-x", package_, root_});
    QVERIFY2(unpack.exit_code == 0, unpack.output.constData());
  }

  void fileNameAndControlFields() {
    const QRegularExpression name(QStringLiteral("^" LUMORA_PACKAGE_NAME "_%1_[a-z0-9]+\\.deb$")
                                      .arg(QRegularExpression::escape(LUMORA_PROJECT_VERSION)));
    QVERIFY2(name.match(QFileInfo(package_).fileName()).hasMatch(), qPrintable(package_));
    QCOMPARE(Field("Package"), QString(LUMORA_PACKAGE_NAME));
    QCOMPARE(Field("Version"), QString(LUMORA_PROJECT_VERSION));
    QVERIFY(!Field("Maintainer").isEmpty());
    QVERIFY(!Field("Description").isEmpty());
    // Worked out from the packaged programs' libraries.
    const QString depends = Field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libqt5core5a", "libqt5widgets5", "libkf5widgetsaddons5"})
      QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
  }

  void filesAreWhereTheHostLooks() {
    QStringList expected = {Packaged(LUMORA_PACKAGE_BINDIR, "lumora-host"),
                            Packaged(LUMORA_PACKAGE_BINDIR, "lumora-cron"),
                            Packaged(LUMORA_PACKAGE_PLUGIN_DIR, LUMORA_PLUGIN_FILE_NAME),
                            Packaged(LUMORA_PACKAGE_DOCDIR, LUMORA_DOCS_PAGE),
                            Packaged(LUMORA_PACKAGE_DOCDIR, "copyright"),
                            Packaged(LUMORA_PACKAGE_DOCDIR, "changelog.gz"),
                            Packaged(LUMORA_PACKAGE_MANDIR "/man1", "lumora-host.1.gz"),
                            Packaged(LUMORA_PACKAGE_MANDIR "/man1", "lumora-cron.1.gz"),
                            Packaged(LUMORA_PACKAGE_DATAROOTDIR "/applications", "lumora-host.desktop"),
                            Packaged(LUMORA_PACKAGE_DATAROOTDIR "/pixmaps", "lumora-host.png")};
    QStringList found;
    for (QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      found << QDir(root_).relativeFilePath(it.next());
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
    for (const char* program : {"lumora-host", "lumora-cron"})
      QVERIFY(QFileInfo(UnpackedPath(Packaged(LUMORA_PACKAGE_BINDIR, program))).isExecutable());
  }

  // Debian's package checks: any error or warning fails (information and
  // pedantic tags do not).
  void lintianFindsNoErrorsOrWarnings() {
    if (QStringLiteral(LUMORA_LINTIAN).endsWith("-NOTFOUND"))
      QSKIP("lintian is not installed (scripts/deps.sh installs it)");
    const Run lintian = RunProgram(LUMORA_LINTIAN, {"--fail-on", "error,warning", "--tag-display-limit", "0",
                                                    package_}, kPackagingDeadlineMs);
    const QStringList tags = QString::fromUtf8(lintian.output).split('\n').filter(QRegularExpression("^[EW]: "));
    QVERIFY2(tags.isEmpty(), qPrintable(tags.join('\n')));
    QVERIFY2(lintian.exit_code == 0, lintian.output.constData());
  }

  // Each program's page, as `man` shows it once the package is installed:
  // made from the program's own --help, so it names what the help names.
  void manualPagesShowEachProgramsHelp_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("from_help");
    QTest::newRow("lumora-host") << "lumora-host" << "lumora-host - stand-in Lumora host with simulated devices"
                                 << QStringList{"--quit-after <SECONDS>", "--config <DIR>", "~/.config/lumora-host."};
    QTest::newRow("lumora-cron") << "lumora-cron" << "lumora-cron - read six-field cron expressions"
                                 << QStringList{"lumora-cron duration SECONDS", "lumora-cron next EXPRESSION"};
  }
  void manualPagesShowEachProgramsHelp() {
    QFETCH(QString, program);
    QFETCH(QString, summary);
    QFETCH(QStringList, from_help);
    if (QStringLiteral(LUMORA_MAN).endsWith("-NOTFOUND")) QSKIP("man is not installed (scripts/deps.sh installs it)");
    const QString page = UnpackedPath(Packaged(LUMORA_PACKAGE_MANDIR "/man1", program + ".1.gz"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MANWIDTH", "200");  // one line for each of the help's lines
    environment.insert("LC_ALL", "C.UTF-8");
    const Run man = RunProgram(LUMORA_MAN, {"-l", page}, HostProcess::kDeadlineMs, environment);
    QVERIFY2(man.exit_code == 0, man.output.constData());
    const QString text = QString::fromUtf8(man.output).simplified();
    QVERIFY2(text.startsWith(program.toUpper() + "(1) User Commands"), qPrintable(text.left(200)));
    QVERIFY2(text.contains("NAME " + summary), qPrintable(text.left(400)));
    QVERIFY2(text.contains(program + " " LUMORA_PROJECT_VERSION), qPrintable(text.right(200)));

    // The page names the user's configuration folder, not the builder's.
    environment.insert("XDG_CONFIG_HOME", "~/.config");
    const Run help = RunProgram(UnpackedPath(Packaged(LUMORA_PACKAGE_BINDIR, program)), {"--help"},
                                HostProcess::kDeadlineMs, environment);
    QCOMPARE(help.exit_code, 0);
    for (const QString& line : from_help) {
      QVERIFY2(QString::fromUtf8(help.output).contains(line), qPrintable(line));
      QVERIFY2(text.contains(line), qPrintable(line + " is not on the page:\n" + text));
    }
  }

  void desktopEntryStartsTheHost() {
    const QString entry = UnpackedPath(Packaged(LUMORA_PACKAGE_DATAROOTDIR "/applications", "lumora-host.desktop"));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QVERIFY(lines.contains("Exec=lumora-host"));
    QVERIFY(lines.contains("Type=Application"));
    // The icon is named without a path, and the package has it in pixmaps.
    QVERIFY(lines.contains("Icon=lumora-host"));
    if (QStringLiteral(LUMORA_DESKTOP_FILE_VALIDATE).endsWith("-NOTFOUND"))
      QSKIP("desktop-file-validate is not installed (scripts/deps.sh installs it)");
    const Run validate = RunProgram(LUMORA_DESKTOP_FILE_VALIDATE, {entry});
    QVERIFY2(validate.exit_code == 0 && validate.output.isEmpty(), validate.output.constData());
  }

  void unpackedToolRuns() {
    const Run tool = RunProgram(UnpackedPath(Packaged(LUMORA_PACKAGE_BINDIR, "lumora-cron")), {"duration", "90061"});
    QCOMPARE(tool.exit_code, 0);
    QCOMPARE(tool.output, QByteArray("1d01h01m01s\n"));
  }

  // No --plugins: the host finds the plugin in the unpacked plugin folder,
  // beside its own unpacked executable, and nowhere else.
  void unpackedHostLoadsTheUnpackedPlugin() {
    QTemporaryDir config;
    HostProcess host;
    QVERIFY(host.StartProgram(UnpackedPath(Packaged(LUMORA_PACKAGE_BINDIR, "lumora-host")),
                              {"--config", config.path(), "--quit-after", "2"}));
    QVERIFY2(host.WaitForExit(), qPrintable(host.Output()));
    QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
    QVERIFY2(host.ExitCode() == 0, qPrintable(host.Output() + host.ErrorOutput()));
    const QString plugin = UnpackedPath(Packaged(LUMORA_PACKAGE_PLUGIN_DIR, LUMORA_PLUGIN_FILE_NAME));
    const QStringList loaded = host.Lines().filter(QRegularExpression("^\\[Lumora\\] Loaded plugin "));
    QCOMPARE(loaded, QStringList({QStringLiteral("[Lumora] Loaded plugin \"Scheduler plugin\" %1 from %2")
                                      .arg(LUMORA_PROJECT_VERSION, plugin)}));
    QVERIFY2(host.Lines().contains("[LumoraSchedulerPlugin] Creating widget."), qPrintable(host.Output()));
  }

  // The unpacked library finds the page by its own place, not this build's.
  void unpackedPluginHelpLinkLeadsToTheUnpackedPage() {
    QPluginLoader loader(UnpackedPath(Packaged(LUMORA_PACKAGE_PLUGIN_DIR, LUMORA_PLUGIN_FILE_NAME)));
    auto* plugin = qobject_cast<LumoraPluginInterface*>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QTemporaryDir config;
    fake::FakeResourceManager host(config.path().toStdString());
    plugin->Load(false, &host);
    std::unique_ptr<QWidget> view(plugin->GetWidget());
    QVERIFY(view);
    const QUrl link = fake::NewTaskHelpLink(view.get());
    view.reset();
    plugin->Unload();

    const QString page = UnpackedPath(Packaged(LUMORA_PACKAGE_DOCDIR, LUMORA_DOCS_PAGE));
    QVERIFY(QFileInfo(page).isFile());
    QVERIFY2(link.isLocalFile(), qPrintable(link.toString()));
    QCOMPARE(QFileInfo(link.toLocalFile()).canonicalFilePath(), page);
  }
};

QTEST_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
