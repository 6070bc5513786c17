// The panel's own texts against what is painted behind them, in the host's
// light and dark themes: the message bars, drawn from the palette, the
// finder's placeholder and the page that says there is no task. Measured on
// the pixels, in the Fusion style.
#include <KMessageWidget>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include "DarkTheme.h"
#include "PaintedContrast.h"
#include "PanelTestSupport.h"
#include "ReadableColours.h"
#include "SchedulerMainView.h"
#include "StdoutCapture.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::HeaderAt;
using paneltest::kRestoreDeadlineMs;
using viewtest::BarShows;

// The host's theme for one test function; the light one again afterwards.
class Theme {
 public:
  explicit Theme(bool dark) : saved_(QApplication::palette()) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
  }
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;
  ~Theme() { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

}  // namespace

class TestPanelContrast : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // The bars are drawn from the palette: dark in the dark theme, light in
  // the light one, their texts readable on them.
  void barsFollowThePalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark, as --dark sets it") << true;
  }
  void barsFollowThePalette() {
    QFETCH(bool, dark);
    const Theme theme(dark);
    QVERIFY(host->WriteSettings(R"([{"name": "A"}, {"name": "B"}, 7])"));
    {
      SchedulerMainView view(host.get());
      StdoutCapture capture;
      QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
      capture.Finish();
      QVERIFY(viewtest::ShowActive(&view, QSize(900, 600)));
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("close"), Qt::LeftButton);
      QVERIFY(viewtest::BarsSettled(view));
      const QColor window = view.palette().color(QPalette::Window);
      for (const char* name : {"message_bar", "undo_bar"}) {
        auto* bar = view.findChild<KMessageWidget*>(name);
        QVERIFY(BarShows(bar));
        auto* label = bar->findChild<QLabel*>(QString(name) == "message_bar" ? "message_text" : "undo_text");
        const QImage image = bar->grab().toImage();
        const QRect area(label->mapTo(bar, QPoint(0, 0)), label->size());
        const painted::Measured m = painted::Measure(image, area);
        const QString what = QStringLiteral("%1: %2 on %3 (window %4) is %5:1")
                                 .arg(name, m.text.name(), m.background.name(), window.name())
                                 .arg(m.ratio, 0, 'f', 2);
        QVERIFY2(m.ratio >= 4.5, qPrintable(what));
        // On the window's side: a dark bar on a dark window, a light one on a light.
        QVERIFY2(dark ? m.background.lightnessF() < 0.35 : m.background.lightnessF() > 0.65, qPrintable(what));
      }
    }
  }

  // The finder's placeholder reads at 4.5:1 on its field, in both themes
  // and after a switch from one to the other.
  void finderPlaceholderIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("switched");
    QTest::newRow("light") << false << false;
    QTest::newRow("dark, as --dark sets it") << true << false;
    QTest::newRow("dark, switched to light while open") << true << true;
  }
  void finderPlaceholderIsReadable() {
    QFETCH(bool, dark);
    QFETCH(bool, switched);
    const Theme theme(dark);
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QVERIFY(viewtest::ShowActive(&view, QSize(900, 600)));
    QTest::mouseClick(view.findChild<QToolButton*>("find_task"), Qt::LeftButton);
    auto* field = view.findChild<QLineEdit*>("find_filter");
    QVERIFY(field);
    QTRY_VERIFY(field->isVisible());
    if (switched) {
      QApplication::setPalette(QApplication::style()->standardPalette());
      QVERIFY(QTest::qWaitFor([&] { return field->palette().color(QPalette::Base).lightnessF() > 0.5; }, 10000));
    }
    QVERIFY(field->text().isEmpty() && !field->placeholderText().isEmpty());
    const QImage image = field->grab().toImage();
    // Inside the frame, left of the clear button's place.
    const QRect area = field->rect().adjusted(4, 4, -field->height(), -4);
    const painted::Measured m = painted::Measure(image, area);
    QVERIFY2(m.ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 is %3:1")
                                           .arg(m.text.name(), m.background.name())
                                           .arg(m.ratio, 0, 'f', 2)));
  }

  // "You have no task" is the page of a disabled tab, drawn disabled; it
  // still reads at 4.5:1, in both themes.
  void noTaskPageIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark, as --dark sets it") << true;
  }
  void noTaskPageIsReadable() {
    QFETCH(bool, dark);
    const Theme theme(dark);
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QVERIFY(viewtest::ShowActive(&view, QSize(900, 600)));
    auto* page = view.findChild<QLabel*>("placeholder");
    QVERIFY(page && page->isVisible() && page->text().startsWith("You have no task"));
    const painted::Measured m = painted::Measure(page->grab().toImage(), page->rect());
    QVERIFY2(m.ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 is %3:1")
                                           .arg(m.text.name(), m.background.name())
                                           .arg(m.ratio, 0, 'f', 2)));
  }
};

QTEST_MAIN(TestPanelContrast)
#include "test_panel_contrast.moc"
