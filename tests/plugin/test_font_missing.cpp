// The icon font when no resource provides ":/LumoraPlugins.ttf": one message,
// no retry, and the default font for the glyph buttons.
#include <unistd.h>

#include <QFont>
#include <QtTest>
#include <cstdio>
#include <string>

#include "LumoraPluginsFont.h"

namespace {

// What the code under test prints while fn runs.
template <typename Fn>
std::string Printed(Fn fn) {
  // Empties the buffer while descriptor 1 is still the real output; text left in it would
  // otherwise land in the file and count as fn's.
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file), STDOUT_FILENO);
  fn();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  // The duplicated descriptor shares its offset with the file, which therefore stands at the end
  // of what fn wrote; reading has to begin at the start.
  std::rewind(file);
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

class TestFontMissing : public QObject {
  Q_OBJECT

 private slots:
  // Has to stay the first slot: the message comes once per process and slots run in declaration
  // order, so an earlier GetFont() would use it up.
  void missingFontIsReportedOnceAndNotRetried() {
    QVERIFY(!QFile::exists(":/LumoraPlugins.ttf"));
    const std::string first = Printed([] { LumoraPluginsFont::GetFont(); });
    QCOMPARE(first, std::string("Cannot load requested font.\n"));

    const std::string later = Printed([] {
      for (int i = 0; i < 5; ++i) {
        LumoraPluginsFont::Get();
        LumoraPluginsFont::GetFont();
      }
    });
    QCOMPARE(later, std::string());
    QCOMPARE(LumoraPluginsFont::Get()->font_id, -1);
    QCOMPARE(LumoraPluginsFont::Get(), LumoraPluginsFont::Get());
  }

  void missingFontLeavesTheDefaultFont() {
    QCOMPARE(LumoraPluginsFont::GetFont(), QFont());
    QCOMPARE(LumoraPluginsFont::Get()->icon_font, QFont());
  }

  void iconIsOneCodeUnit_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("running") << 0xE0F0;
    QTest::newRow("stopped") << 0xE0F1;
    QTest::newRow("close") << 0xE03D;
  }

  void iconIsOneCodeUnit() {
    QFETCH(int, code);
    const QString glyph = LumoraPluginsFont::icon(code);
    // The codes lie below 0x10000, so 0xE0F0 fits one QChar and needs no surrogate pair.
    QCOMPARE(glyph.size(), 1);
    QCOMPARE(int(glyph.at(0).unicode()), code);
  }
};

QTEST_MAIN(TestFontMissing)
#include "test_font_missing.moc"
