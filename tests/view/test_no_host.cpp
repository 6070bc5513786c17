// The panel made without a host: it loads nothing and saves nothing.
#include <QLabel>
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
    // Nothing is on its way: the panel says there is no task from the start.
    auto* placeholder = qobject_cast<QLabel*>(Tabs(view)->widget(0));
    QVERIFY(placeholder);
    QCOMPARE(placeholder->text(), QString("You have no task.\n You can add one by clicking the Schedule button."));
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
