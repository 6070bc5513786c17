// The help links' address: which copy of the cron-format page is chosen, in
// folders laid out as the installed and the built plugin see them, and the
// anchor text that carries it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

#include "DocsLink.h"

namespace {

const QString kPage = QStringLiteral("cron-format.html");
// From the plugin folder usr/lib/lumora/plugins: the installed page, then the
// build tree's beside the plugins folder.
const QString kPluginDir = QStringLiteral("usr/lib/lumora/plugins");
const QStringList kRelativePages = {"../../../share/doc/lumora/cron-format.html", "../docs/cron-format.html"};
const QString kBesideInstalled = QStringLiteral("usr/share/doc/lumora/cron-format.html");
const QString kBesideBuilt = QStringLiteral("usr/lib/lumora/docs/cron-format.html");
const QString kInstalled = QStringLiteral("opt/doc/cron-format.html");
const QString kFileSetting = QStringLiteral("file:///nowhere/share/doc/cron-format.html");

// The href of the first anchor in a rich text, and the text a user sees.
QString AnchorTarget(const QString& rich_text) {
  QTextDocument document;
  document.setHtml(rich_text);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) return it.fragment().charFormat().anchorHref();
  return QString();
}

}  // namespace

class TestDocsLink : public QObject {
  Q_OBJECT

 private slots:
  void choosesTheFirstPageThatExists_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("expected");  // a page under the root, or "" for the setting

    const QStringList all = {kBesideInstalled, kBesideBuilt, kInstalled};
    QTest::newRow("installed beside the plugin first") << kFileSetting << all << QStringList() << kPluginDir
                                                       << kBesideInstalled;
    QTest::newRow("build tree beside the plugin") << kFileSetting << QStringList({kBesideBuilt, kInstalled})
                                                  << QStringList() << kPluginDir << kBesideBuilt;
    QTest::newRow("installed folder when none beside the plugin")
        << kFileSetting << QStringList({kInstalled}) << QStringList() << kPluginDir << kInstalled;
    QTest::newRow("the setting when no copy exists") << kFileSetting << QStringList() << QStringList() << kPluginDir
                                                     << "";
    QTest::newRow("a folder of the page's name is no page")
        << kFileSetting << QStringList({kInstalled}) << QStringList({kBesideInstalled}) << kPluginDir << kInstalled;
    // The working folder is the plugin folder here: relative pages must not
    // be looked for from there when the library's folder is unknown.
    QTest::newRow("library folder unknown") << kFileSetting << all << QStringList() << "" << kInstalled;
    QTest::newRow("a plain path counts as a file address")
        << "/nowhere/cron-format.html" << QStringList({kInstalled}) << QStringList() << kPluginDir << kInstalled;
    QTest::newRow("https setting as it is") << "https://docs.example/cron?x=1&y=2" << all << QStringList()
                                            << kPluginDir << "";
    QTest::newRow("http setting as it is") << "http://docs.example/cron" << all << QStringList() << kPluginDir
                                           << "";
  }

  void choosesTheFirstPageThatExists() {
    QFETCH(QString, configured);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, module);
    QFETCH(QString, expected);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    // Characters a URL must encode and HTML must escape.
    const QDir root(temporary.filePath("a folder & 100%"));
    QVERIFY(root.mkpath(kPluginDir));
    for (const QString& folder : folders) QVERIFY(root.mkpath(folder));
    for (const QString& file : files) {
      QVERIFY(root.mkpath(QFileInfo(file).path()));
      QFile page(root.filePath(file));
      QVERIFY(page.open(QIODevice::WriteOnly));
    }
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath(kPluginDir)));

    const docslink::Candidates candidates{configured, module.isEmpty() ? QString() : root.filePath(module),
                                          kRelativePages, root.filePath(kInstalled)};
    const QString chosen = docslink::Choose(candidates);
    QDir::setCurrent(previous);

    if (expected.isEmpty()) {
      QCOMPARE(chosen, configured);
    } else {
      const QUrl url(chosen, QUrl::StrictMode);
      QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(chosen));
      QVERIFY2(!chosen.contains(' ') && !chosen.contains("100%/"), qPrintable(chosen));
      QCOMPARE(url.toLocalFile(), root.filePath(expected));
    }
  }

  void anchorCarriesTheUrlAsHelp_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///usr/share/doc/lumora-scheduler/cron-format.html";
    QTest::newRow("query with quote and ampersand") << "https://docs.example/cron?a=\"1\"&b=<2>";
  }

  void anchorCarriesTheUrlAsHelp() {
    QFETCH(QString, url);
    const QString anchor = docslink::Anchor(url);
    QCOMPARE(AnchorTarget(anchor), url);
    QTextDocument shown;
    shown.setHtml(anchor);
    QCOMPARE(shown.toPlainText(), QString("help"));
  }

  // The scheduler is linked into this program: the library folder is the program's.
  void thisLibraryIsTheProgram() {
    const docslink::Candidates candidates = docslink::ForThisLibrary();
    QCOMPARE(QFileInfo(candidates.module_dir).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    QCOMPARE(candidates.relative_pages.size(), 2);
  }
};

QTEST_MAIN(TestDocsLink)
#include "test_docs_link.moc"
