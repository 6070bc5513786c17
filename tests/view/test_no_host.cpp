// The panel made without a host: it loads nothing and saves nothing.
#include <QPushButton>
#include <QtTest>

#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "StdoutCapture.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::Tabs;
using paneltest::TaskAt;
using paneltest::MenuAction;
using paneltest::kRestoreDeadlineMs;

}  // namespace

class TestNoHost : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  void noHostLoadsAndSavesNothing() {
    QVERIFY(host->WriteSettings(R"([{"name": "must not load", "cron_line": "* * * * * ?", "run": true}])"));
    const QByteArray before = host->ReadSettings();

    SchedulerMainView view(nullptr);
    StdoutCapture capture;
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    const QByteArray printed = QByteArray::fromStdString(capture.FinishFlushed());
    QCOMPARE(Tabs(view)->count(), 1);
    QCOMPARE(printed, QByteArray());

    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), before);

    // A task added without a host is shown, and still nothing is saved.
    MenuAction(view, "New task")->trigger();
    QCOMPARE(Tabs(view)->count(), 2);
    TaskAt(view, 1)->RecalculateNextRun();
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), before);
    QVERIFY(host->journal.empty());
  }
};

QTEST_MAIN(TestNoHost)
#include "test_no_host.moc"
