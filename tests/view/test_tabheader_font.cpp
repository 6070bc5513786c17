// The tab header with the host's icon font, as the host shows it: each button
// as wide as its glyph in the button's frame, the name field with the rest.
// (A space of the icon font is as wide as a glyph, and a tool button pads its
// text with two of them.)
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "EditableLabel.h"
#include "LumoraPluginsFont.h"
#include "TabHeader.h"

class TestTabHeaderFont : public QObject {
  Q_OBJECT

 private slots:
  void nameFieldGetsTheRoom_data() {
    QTest::addColumn<int>("state");  // -1: never set, 0: stopped, 1: running
    QTest::addColumn<QString>("glyph");
    QTest::newRow("fresh") << -1 << QString("-");
    QTest::newRow("stopped") << 0 << QString(QChar(0xE0F1));
    QTest::newRow("running") << 1 << QString(QChar(0xE0F0));
  }

  void nameFieldGetsTheRoom() {
    QFETCH(int, state);
    QFETCH(QString, glyph);
    const QFontMetrics icons(LumoraPluginsFont::GetFont());
    QVERIFY2(icons.inFont(QChar(0xE03D)), "the icon font is not loaded");

    // In a tab, as the main view shows it.
    QTabWidget tabs;
    tabs.addTab(new QLabel("page"), QString());
    auto* header = new TabHeader(nullptr);
    if (state >= 0) header->ToogleRunningIndicator(state == 1);
    header->Rename("Living room, evening");
    tabs.tabBar()->setTabButton(0, QTabBar::RightSide, header);
    tabs.resize(800, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs, 10000));

    auto* start_stop = header->findChild<QToolButton*>("start_stop");
    auto* close = header->findChild<QToolButton*>("close");
    auto* editor = header->findChild<EditableLabel*>("editor");
    QVERIFY(start_stop && close && editor);
    QCOMPARE(start_stop->text(), glyph);
    QCOMPARE(header->width(), 200);
    const QString close_glyph = close->text();
    for (const auto& [button, text] : {std::pair{start_stop, glyph}, std::pair{close, close_glyph}}) {
      // The glyph fits, with less than another glyph's width of frame.
      QVERIFY2(button->width() >= icons.horizontalAdvance(text), qPrintable(button->objectName()));
      QVERIFY2(button->width() < 2 * icons.horizontalAdvance(close_glyph), qPrintable(button->objectName()));
    }
    // The name field has all the rest: more than three fifths of the header
    // (a third of it before).
    const int spacing = header->findChild<QGridLayout*>("gridLayout_2")->horizontalSpacing();
    QCOMPARE(editor->width(), header->width() - start_stop->width() - close->width() - 2 * spacing);
    QVERIFY2(editor->width() * 5 > header->width() * 3, qPrintable(QString::number(editor->width())));
  }
};

QTEST_MAIN(TestTabHeaderFont)
#include "test_tabheader_font.moc"
