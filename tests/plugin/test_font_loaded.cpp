// The icon font when a resource provides ":/LumoraPlugins.ttf" (the stand-in
// host's font, compiled into this test): added to the font database once and
// handed out at 13 points with antialiasing preferred.
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QtTest>

#include "LumoraPluginsFont.h"

class TestFontLoaded : public QObject {
  Q_OBJECT

 private slots:
  void fontIsAddedOnce() {
    QVERIFY(QFile::exists(":/LumoraPlugins.ttf"));
    for (int i = 0; i < 5; ++i) LumoraPluginsFont::GetFont();
    const int id = LumoraPluginsFont::Get()->font_id;
    QVERIFY(id >= 0);
    QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
    // A second addition would have taken the next id.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id + 1), QStringList());
  }

  void iconFontIsTheRegisteredFamily() {
    const QFont font = LumoraPluginsFont::GetFont();
    const int id = LumoraPluginsFont::Get()->font_id;
    QCOMPARE(font.family(), QFontDatabase::applicationFontFamilies(id).first());
    QCOMPARE(font.pointSize(), 13);
    QCOMPARE(font.weight(), int(QFont::Normal));
    QCOMPARE(font.italic(), false);
    QVERIFY(font.styleStrategy() & QFont::PreferAntialias);
  }

  void fontHoldsThePluginGlyphs_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("running") << 0xE0F0;
    QTest::newRow("stopped") << 0xE0F1;
    QTest::newRow("close") << 0xE03D;
  }

  void fontHoldsThePluginGlyphs() {
    QFETCH(int, code);
    const QRawFont raw = QRawFont::fromFont(LumoraPluginsFont::GetFont());
    QVERIFY(raw.isValid());
    QVERIFY(raw.supportsCharacter(LumoraPluginsFont::icon(code).at(0)));
  }
};

QTEST_MAIN(TestFontLoaded)
#include "test_font_loaded.moc"
