// The resources the host registers for its plugins: the icon font with its
// three glyphs and the tab close image, at the paths the plugins ask for.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TestHostResources : public QObject {
  Q_OBJECT

  static QImage Draw(const QFont& font, QChar glyph) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(glyph));
    return image;
  }

  static int InkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
    return inked;
  }

 private slots:
  void iconFontHasTheThreeGlyphs() {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/LumoraPlugins.ttf"));
    QVERIFY(id >= 0);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QCOMPARE(families, QStringList({"LumoraPlugins"}));
    QFont font(families.first(), 20);
    const QFontMetrics metrics(font);
    QList<QImage> drawn;
    for (char16_t code : {u'\uE03D', u'\uE0F0', u'\uE0F1'}) {
      QVERIFY2(metrics.inFont(QChar(code)), qPrintable(QString::number(code, 16)));
      drawn << Draw(font, QChar(code));
      QVERIFY2(InkedPixels(drawn.back()) > 30, qPrintable(QString::number(code, 16)));
    }
    QVERIFY(drawn[0] != drawn[1] && drawn[1] != drawn[2] && drawn[0] != drawn[2]);
    // The square of "stopped" is filled: more ink than the thin strokes of the X.
    QVERIFY(InkedPixels(drawn[2]) > InkedPixels(drawn[0]));
  }

  void closeImageIsASmallCross() {
    const QImage image(QStringLiteral(":images/close.png"));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(16, 16));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);     // transparent corners
    QVERIFY(qAlpha(image.pixel(8, 8)) > 200);   // the strokes cross in the middle
    QVERIFY(qAlpha(image.pixel(4, 4)) > 100);   // and run along both diagonals
    QVERIFY(qAlpha(image.pixel(11, 4)) > 100);
    QCOMPARE(qAlpha(image.pixel(8, 1)), 0);     // nothing above the cross
  }
};

QTEST_MAIN(TestHostResources)
#include "HostResourcesTest.moc"
