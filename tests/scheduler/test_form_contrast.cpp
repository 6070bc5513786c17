// Every text of the task form reads at 4.5:1 or more against what is painted
// behind it, in the host's light and dark themes. Measured on the pixels of
// the form as the panel shows it, a page of a tab widget in the Fusion style,
// with a rejected edit on "Meaning" and a failed run on "Last run:".
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QtTest>
#include <map>
#include <memory>

#include "DarkTheme.h"
#include "PaintedContrast.h"
#include "ReadableColours.h"
#include "TaskTestSupport.h"

using namespace tasktest;

namespace {

}  // namespace

class TestFormContrast : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<std::string>(); }

  void everyTextIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark, as --dark sets it") << true;
  }
  void everyTextIsReadable() {
    QFETCH(bool, dark);
    const QPalette saved_palette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());

    auto host = InstallHost({}, {"Warm"});
    QTabWidget tabs;
    tasktest::OwnedTask owned = tasktest::TaskFromJson(host.get(), {{"cron_line", "0 0 23 * * ?"}, {"sub_action", "Evening"}, {"run", true}});
    QVERIFY(owned);
    ScheduledTask* task = owned.release();
    tabs.addTab(task, QString());
    tabs.resize(1108, 480);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // A rejected edit, a run that did nothing, a countdown.
    CronLine(task)->setText("0 0 24 * * ?");
    task->TaskFunction();
    QVERIFY(Explanation(task)->text().startsWith("Not applied"));
    QVERIFY(LastRun(task)->text().contains("not available"));
    QTRY_VERIFY_WITH_TIMEOUT(Countdown(task)->text().endsWith('s'), 10000);

    const QImage image = tabs.grab().toImage();
    QSet<QString> measured;
    for (QWidget* widget : task->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      QRect area = widget->rect();
      QString text;
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
      } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        text = field->text();
        area = area.adjusted(4, 4, -4, -4);  // inside the frame and the red border
      } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        text = box->currentText();
        area = area.adjusted(4, 4, -4, -4);
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
        area = area.adjusted(4, 4, -4, -4);
      } else {
        continue;
      }
      if (text.isEmpty()) continue;
      area.translate(widget->mapTo(&tabs, QPoint(0, 0)));
      const painted::Measured m = painted::Measure(image, area);
      measured << widget->objectName();
      QVERIFY2(m.ratio >= 4.5, qPrintable(QStringLiteral("%1 \"%2\": %3 on %4 is %5:1")
                                             .arg(widget->objectName(), text.left(40), m.text.name(),
                                                  m.background.name())
                                             .arg(m.ratio, 0, 'f', 2)));
    }
    // The captions, the fields, the link and the explanation rows were there.
    for (const char* name : {"label", "label_2", "label_3", "label_4", "label_5", "next_run", "cron_line",
                             "cron_presets", "action", "sub_action", "reload_sub_actions", "label_explanation",
                             "cron_explanation", "label_next_runs", "next_runs", "label_last_run", "last_run"})
      QVERIFY2(measured.contains(name), name);
    task->Stop();
    QApplication::setPalette(saved_palette);
  }
};

QTEST_MAIN(TestFormContrast)
#include "test_form_contrast.moc"
