// The plugin's line writer: outside text escaped as the host's lines escape
// it, fixed text as written, every line whole and on its own.
#include <QtTest>
#include <string>
#include <string_view>
#include <type_traits>

#include "PluginLog.h"
#include "StdoutCapture.h"

// Only a literal is fixed text: text made at run time cannot reach a line
// without going through Outside.
static_assert(std::is_convertible_v<const char (&)[4], pluginlog::Piece>);
// A std::string, a view and a plain char pointer are each refused, so the build breaks as soon as
// one of them gains an implicit way into a Piece.
static_assert(!std::is_convertible_v<std::string, pluginlog::Piece>);
static_assert(!std::is_convertible_v<std::string_view, pluginlog::Piece>);
static_assert(!std::is_convertible_v<const char*, pluginlog::Piece>);

using pluginlog::Compose;
using pluginlog::Outside;

class TestPluginLog : public QObject {
  Q_OBJECT

 private slots:
  void outsideTextIsEscaped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain") << QByteArray("Evening") << QByteArray("Evening");
    QTest::newRow("line break") << QByteArray("a\nb") << QByteArray("a\\nb");
    QTest::newRow("return, tab") << QByteArray("a\rb\tc") << QByteArray("a\\rb\\tc");
    QTest::newRow("escape and bell") << QByteArray("\x1b[2J\a") << QByteArray("\\x1b[2J\\x07");
    // The length is given because a QByteArray made from the pointer alone would end at the NUL
    // and hold just "a". The four bytes are a, NUL, b and DEL.
    QTest::newRow("NUL and DEL") << QByteArray("a\0b\x7f", 4) << QByteArray("a\\x00b\\x7f");
    QTest::newRow("backslash") << QByteArray("C:\\n") << QByteArray("C:\\\\n");
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the \x85 escape. The two bytes are U+0085 in UTF-8.
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85" "b") << QByteArray("a\\x85b");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << QByteArray("a\\u2028b");
    QTest::newRow("letters beyond ASCII") << QByteArray("Caf\xc3\xa9 \xe2\x98\xbe")
                                          << QByteArray("Caf\xc3\xa9 \xe2\x98\xbe");
    QTest::newRow("byte that is not UTF-8") << QByteArray("a\xff" "b") << QByteArray("a\xef\xbf\xbd" "b");
  }

  void outsideTextIsEscaped() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    const std::string outside(text.constData(), static_cast<std::size_t>(text.size()));
    // The brackets are fixed pieces around the outside one, so the comparison also shows that the
    // escaping neither adds nor drops anything at the joins.
    QCOMPARE(QByteArray::fromStdString(Compose({"[", Outside(outside), "]"})), "[" + shown + "]");
  }

  void lineIsWrittenWholeWithItsBreak() {
    StdoutCapture capture;
    // Unescaped, the break in the outside text would start a second line that looks like one of
    // the host's own.
    pluginlog::PrintLine({"Scheduled task run: load profile [", Outside("Evening\n[Lumora] Forged"), "]"});
    pluginlog::PrintLine("Fixed\ttext");
    QCOMPARE(capture.FinishFlushed(),
             std::string("Scheduled task run: load profile [Evening\\n[Lumora] Forged]\nFixed\ttext\n"));
  }

  void guardedReportsTheExceptionEscaped() {
    StdoutCapture capture;
    pluginlog::Guarded("Saving the tasks", [] { throw std::runtime_error("disk\nfull"); });
    QCOMPARE(capture.FinishFlushed(), std::string("[LumoraSchedulerPlugin] Saving the tasks failed: disk\\nfull\n"));
  }
};

QTEST_GUILESS_MAIN(TestPluginLog)
#include "test_plugin_log.moc"
