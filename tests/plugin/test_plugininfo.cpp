// The About panel: build values in place of the form's placeholders, the
// documentation link, and the URLs its two buttons open.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "BuildInfo.h"
#include "DocsLink.h"
#include "LinkClicks.h"
#include "PluginInfo.h"
#include "ScopedHost.h"

// Checks the panel from outside: each test builds its own PluginInfo and looks up child widgets by
// object name, so those names are part of what is tested. Qt Test runs init() and cleanup() around
// every test function and data row, giving each a new fake host and an emptied list of opened
// URLs. Tests that click or press a key compare that whole list with the expected one, so a
// missing, extra or repeated opening fails. Panels are locals of the test functions, so they are
// gone before cleanup() frees the host they were given.
class TestPluginInfo : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so URLs from one test would still be listed in the next if
  // init() did not clear them.
  fake::UrlRecorder recorder_;
  std::unique_ptr<fake::ScopedHost> host_;

  // Searches the panel's whole widget tree. A wrong name or a wrong widget type both give null,
  // and the warning says which name failed, since a plain QVERIFY on the pointer would not.
  template <typename T>
  static T* Child(QWidget& panel, const char* name) {
    T* child = panel.findChild<T*>(name);
    if (child == nullptr) qWarning("no child %s", name);
    return child;
  }

 private slots:
  void init() {
    recorder_.opened.clear();
    host_ = std::make_unique<fake::ScopedHost>();
    QVERIFY(host_->IsValid());
  }

  void cleanup() { host_.reset(); }

  void formHasItsNamesAndTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("version caption") << "version" << "Version:";
    QTest::newRow("build date caption") << "builddate" << "Build date:";
    QTest::newRow("commit caption") << "git_commit" << "Git commit ID:";
    QTest::newRow("commit date caption") << "git_date" << "Git commit date:";
    QTest::newRow("branch caption") << "branch" << "Git branch:";
    QTest::newRow("documentation caption") << "label" << "Documentation:";
  }

  void formHasItsNamesAndTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    PluginInfo panel(host_.get());
    auto* label = Child<QLabel>(panel, qPrintable(name));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Only the "label" row, the documentation caption, has no width limit (QWIDGETSIZE_MAX is Qt's
    // default maximum); the other five captions stop at 200 pixels.
    QCOMPARE(label->maximumWidth(), name == "label" ? QWIDGETSIZE_MAX : 200);
    QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(panel.objectName(), QString("PluginInfo"));
    QCOMPARE(panel.windowTitle(), QString("Form"));
  }

  void buildValuesReplacePlaceholders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version") << "version_string" << LUMORA_PROJECT_VERSION;
    QTest::newRow("build date") << "builddate_string" << QString::fromUtf8(BuildInfo::kBuildDate);
    QTest::newRow("commit id") << "git_commit_id" << QString::fromUtf8(BuildInfo::kCommitId);
    QTest::newRow("commit date") << "git_commit_date" << QString::fromUtf8(BuildInfo::kCommitDate);
    QTest::newRow("branch") << "git_branch" << QString::fromUtf8(BuildInfo::kBranch);
  }

  void buildValuesReplacePlaceholders() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    PluginInfo panel(host_.get());
    auto* label = Child<QLabel>(panel, qPrintable(name));
    QVERIFY(label);
    // An empty build value must show as an empty label: a placeholder left in the form fails here
    // too.
    QCOMPARE(label->text(), expected);
  }

  // A screen reader reads each value with its caption, and the caption not
  // apart from it; an empty value is read as unknown.
  void valuesReadWithTheirCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::newRow("version") << "version" << "version_string";
    QTest::newRow("build date") << "builddate" << "builddate_string";
    QTest::newRow("commit id") << "git_commit" << "git_commit_id";
    QTest::newRow("commit date") << "git_date" << "git_commit_date";
    QTest::newRow("branch") << "branch" << "git_branch";
  }
  void valuesReadWithTheirCaptions() {
    QFETCH(QString, caption);
    QFETCH(QString, value);
    PluginInfo panel(host_.get());
    auto* caption_label = Child<QLabel>(panel, qPrintable(caption));
    auto* value_label = Child<QLabel>(panel, qPrintable(value));
    QVERIFY(caption_label && value_label);
    QCOMPARE(caption_label->buddy(), static_cast<QWidget*>(value_label));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(value_label);
    // With an empty branch value, for example, the name read must be "Git branch: unknown", while
    // the label itself stays empty.
    const QString shown = value_label->text().isEmpty() ? QString("unknown") : value_label->text();
    QCOMPARE(read->text(QAccessible::Name), caption_label->text() + " " + shown);
    // Qt derives this relation from the buddy link, and the first of each pair is the labelling
    // object. Exactly one is wanted, so a second label with the same buddy would fail.
    const auto labels = read->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), static_cast<QObject*>(caption_label));
  }

  // Where the page is found is the lookup's business (test_docs_link); the
  // panel shows its link as "help" and a click opens it.
  void documentationLinkOpensTheFoundPage() {
    PluginInfo panel(host_.get());
    auto* link = Child<QLabel>(panel, "label_2");
    QVERIFY(link);
    QCOMPARE(link->textFormat(), Qt::RichText);
    QVERIFY(link->openExternalLinks());
    QCOMPARE(link->text(), docslink::HelpAnchor());
    QTextDocument shown;
    shown.setHtml(link->text());
    QCOMPARE(shown.toPlainText(), QString("help"));
    fake::ClickLink(link);
    // The expected address comes from the same lookup the link uses, so the test holds wherever
    // the page lies on this machine.
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(docslink::Choose(docslink::ForThisLibrary()))});
  }

  void documentationLinkOpensFromTheKeyboard() {
    PluginInfo panel(host_.get());
    auto* link = Child<QLabel>(panel, "label_2");
    QVERIFY(link);
    // Tests the bit, not the whole policy, since Qt::StrongFocus contains Qt::TabFocus as well.
    QVERIFY(link->focusPolicy() & Qt::TabFocus);
    // A widget in a hidden window does not take focus until it is shown, so the window must be
    // exposed before setFocus().
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(docslink::Choose(docslink::ForThisLibrary()))});
  }

  void buttonsHaveTheirTexts() {
    PluginInfo panel(host_.get());
    auto* download = Child<QPushButton>(panel, "download_latest");
    auto* folder = Child<QPushButton>(panel, "open_plugin_folder");
    QVERIFY(download && folder);
    QCOMPARE(download->text(), QString("Download lastest build"));
    QCOMPARE(folder->text(), QString("Open plugin folder"));
  }

  void openPluginFolderOpensPluginsFolder_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << "";
    QTest::newRow("trailing slash") << "/";
  }

  void openPluginFolderOpensPluginsFolder() {
    QFETCH(QString, suffix);
    host_->SetConfigDirectory((host_->TempPath() + suffix).toStdString());
    PluginInfo panel(host_.get());
    QTest::mouseClick(Child<QPushButton>(panel, "open_plugin_folder"), Qt::LeftButton);
    // Both rows expect the same address: "/tmp/x" and "/tmp/x/" must each give "/tmp/x/plugins".
    // QUrl does not merge a doubled slash when comparing, so "/tmp/x//plugins" would fail.
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl::fromLocalFile(host_->TempPath() + "/plugins")});
    QVERIFY(recorder_.opened.first().isLocalFile());
  }

  // With a null host there is no configuration directory to build a path from; the click must
  // neither crash nor open a partial path such as "/plugins".
  void openPluginFolderWithoutHostOpensNothing() {
    PluginInfo panel(nullptr, nullptr);
    QTest::mouseClick(Child<QPushButton>(panel, "open_plugin_folder"), Qt::LeftButton);
    QCOMPARE(recorder_.opened, QList<QUrl>());
  }

  void downloadOpensTheBuildSetting() {
    PluginInfo panel(host_.get());
    QTest::mouseClick(Child<QPushButton>(panel, "download_latest"), Qt::LeftButton);
    const QString link = QString::fromUtf8(BuildInfo::kDownloadUrl);
    // The download address is a build setting and may be empty. The list must then stay empty, not
    // hold one empty QUrl.
    if (link.isEmpty())
      QCOMPARE(recorder_.opened, QList<QUrl>());
    else
      QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(link)});
  }
};

// Creates the application object before the test object, as Qt requires for any widget the tests
// build.
QTEST_MAIN(TestPluginInfo)
#include "test_plugininfo.moc"
