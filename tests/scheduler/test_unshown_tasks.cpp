// Restored tasks nobody has looked at: a task's form is made when its tab is
// first shown, and shows the record then as it would have at the restore; a
// task never shown saves its record as it was read, runs its action, and an
// edit in a form made later is saved. Through the panel's widgets.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "EditableLabel.h"
#include "SchedulerMainView.h"
#include "TabHeader.h"
#include "TaskTestSupport.h"
#include "ViewTestAccess.h"

using namespace tasktest;
using nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// A Saturday morning, 10:00 UTC; the tests run in UTC.
const cronkit::SysTime kNow = At(2024, 3, 2, 10);
// The next noon from then, which a start of "0 0 12 * * ?" publishes.
const std::int64_t kNoon = At(2024, 3, 2, 12).time_since_epoch().count();

const char kEffectPrefix[] = "LumoraEffectsPlugin::Action::";

// The file as the panel writes it.
QByteArray FileText(const json& list) { return QByteArray::fromStdString(list.dump(4)); }

}  // namespace

class TestUnshownTasks : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;
  std::unique_ptr<fake::EffectsWindow> effects;
  std::unique_ptr<SchedulerMainView> view;
  SchedulerMainViewTestAccess::Seams real_seams{};
  // The panel's present, held at kNow.
  cronkit_test::ManualClocks clocks{kNow, cronkit::SteadyTime{}};

  QTabWidget* Tabs() const { return view->findChild<QTabWidget*>("tabs"); }
  ScheduledTask* TaskAt(int tab) const { return qobject_cast<ScheduledTask*>(Tabs()->widget(tab)); }
  TabHeader* HeaderAt(int tab) const {
    return qobject_cast<TabHeader*>(Tabs()->tabBar()->tabButton(tab, QTabBar::RightSide));
  }
  // The user's way to a task: a click on the name in its header.
  void ClickHeader(int tab) const {
    QTest::mouseClick(HeaderAt(tab)->findChild<EditableLabel*>("editor"), Qt::LeftButton);
  }
  void ClickSave() const { QTest::mouseClick(view->findChild<QPushButton*>("save"), Qt::LeftButton); }

  // The panel, shown, after the restore of `records`.
  bool PanelWith(const json& records) {
    if (!host->WriteSettings(FileText(records))) return false;
    view = std::make_unique<SchedulerMainView>(host.get(), nullptr, clocks);
    view->resize(1100, 500);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) return false;
    return QTest::qWaitFor([&] { return Tabs()->count() == static_cast<int>(records.size()) + 1; }, 10000);
  }

  static json Record(const char* name, int action, const char* sub_action, const char* expression = "0 30 8 * * ?",
                     bool run = false, std::int64_t next_run = 0) {
    json record = {{"action", action}, {"cron_line", expression}, {"name", name}, {"next_run", next_run}, {"run", run}};
    if (sub_action) record["sub_action"] = sub_action;
    return record;
  }
  // The last task, whose tab the restore shows.
  static json Shown() { return Record("Shown", 1, nullptr); }

 private slots:
  void initTestCase() {
    qRegisterMetaType<std::string>();
    setenv("TZ", "UTC0", 1);
    tzset();
    real_seams = SchedulerMainViewTestAccess::Swap({0, 3'600'000});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }
  void init() {
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->AddController("Desk");
    host->SetProfiles({"Warm", "Cold"});
    effects = std::make_unique<fake::EffectsWindow>("Effects", &host->journal);
    effects->AddEffect("rainbow", "Rainbow");
    effects->AddEffect("breathing", "Breathing");
  }
  void cleanup() {
    view.reset();
    effects.reset();
    host.reset();
  }

  // What the form shows when it is made at last: what it would have shown
  // had it been made at the restore.
  void formIsMadeWhenItsTabIsShown_data() {
    QTest::addColumn<json>("record");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("sub_action");
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("red_border");
    QTest::newRow("profile") << Record("P", 0, "Cold") << 0 << "Cold" << false << "Every day at 8.30am" << false;
    QTest::newRow("profile gone") << Record("P", 0, "Gone") << 0 << "Gone" << true << "Every day at 8.30am" << false;
    QTest::newRow("effect") << Record("E", 2, "Breathing") << 2 << "Breathing" << false << "Every day at 8.30am"
                            << false;
    QTest::newRow("effect gone") << Record("E", 2, "Sparkle") << 2 << "Sparkle" << true << "Every day at 8.30am"
                                 << false;
    QTest::newRow("preset") << Record("P", 0, "Warm", "0 * * * * ?") << 0 << "Warm" << false << "Every minute"
                            << false;
    QTest::newRow("invalid") << Record("P", 0, "Warm", "61 * * * * ?") << 0 << "Warm" << false
                             << "Choose a preset..." << true;
    QTest::newRow("running") << Record("R", 0, "Warm", "0 0 12 * * ?", true, kNoon) << 0 << "Warm" << false
                             << "Choose a preset..." << false;
  }
  void formIsMadeWhenItsTabIsShown() {
    QFETCH(json, record);
    QFETCH(int, action);
    QFETCH(QString, sub_action);
    QFETCH(bool, unavailable);
    QFETCH(QString, preset);
    QFETCH(bool, red_border);
    QVERIFY(PanelWith(json::array({record, Shown()})));
    ScheduledTask* task = TaskAt(1);
    QVERIFY(TaskAt(2)->HasForm());
    QVERIFY(!task->HasForm());
    QVERIFY(!task->findChild<QLineEdit*>("cron_line"));

    ClickHeader(1);
    QCOMPARE(Tabs()->currentWidget(), static_cast<QWidget*>(task));
    QVERIFY(task->HasForm());
    auto* field = task->findChild<QLineEdit*>("cron_line");
    QVERIFY(field && field->isVisible());
    QCOMPARE(field->text(), QString::fromStdString(record["cron_line"].get<std::string>()));
    QCOMPARE(field->styleSheet().isEmpty(), !red_border);
    QCOMPARE(task->findChild<QComboBox*>("cron_presets")->currentText(), preset);
    QCOMPARE(task->findChild<QComboBox*>("action")->currentIndex(), action);
    auto* sub = task->findChild<QComboBox*>("sub_action");
    QCOMPARE(sub->currentText(), sub_action);
    QCOMPARE(sub->toolTip().contains("not available"), unavailable);
    // The explanation is made with the show.
    QTRY_VERIFY(Explanation(task) && !Explanation(task)->text().isEmpty());
    // Made from the record, the form changed nothing in it.
    QCOMPARE(QString::fromStdString(task->ToJson().dump()), QString::fromStdString(record.dump()));
  }

  // Never shown, every task writes back what it read, to the byte: stopped
  // and running, chosen profiles and effects the host lists and ones it does
  // not. Shown afterwards, still the same.
  void unshownRecordsAreSavedAsRead() {
    const json records = json::array({
        Record("Profile", 0, "Cold"),
        Record("Profile gone", 0, "Gone"),
        Record("Effect", 2, "Breathing"),
        Record("Effect gone", 2, "Sparkle"),
        Record("Lights off", 1, nullptr, "0 0 23 * * ?"),
        Record("Running", 0, "Warm", "0 0 12 * * ?", true, kNoon),
        Record("Running gone", 2, "Sparkle", "0 0 12 * * ?", true, kNoon),
        Shown(),
    });
    QVERIFY(PanelWith(records));
    for (int tab = 1; tab < Tabs()->count() - 1; ++tab) QVERIFY2(!TaskAt(tab)->HasForm(), qPrintable(QString::number(tab)));
    QVERIFY(TaskAt(6)->IsRunning());
    QVERIFY(TaskAt(7)->IsRunning());
    ClickSave();
    QCOMPARE(host->ReadSettings(), FileText(records));

    for (int tab = 1; tab < Tabs()->count(); ++tab) ClickHeader(tab);
    for (int tab = 1; tab < Tabs()->count(); ++tab) QVERIFY(TaskAt(tab)->HasForm());
    ClickSave();
    QCOMPARE(host->ReadSettings(), FileText(records));
  }

  // A task never shown runs what its record says; here the run the restore
  // owes it, missed at 9:00.
  void unshownTaskRunsItsAction_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("sub_action");
    QTest::addColumn<QString>("journal_line");
    QTest::newRow("profile") << 0 << "Cold" << "ActivateProfile(Cold)";
    QTest::newRow("lights off") << 1 << "" << "Desk:FillAll(0)";
    QTest::newRow("effect") << 2 << "Breathing" << QString("Effects:") + kEffectPrefix + "breathing";
  }
  void unshownTaskRunsItsAction() {
    QFETCH(int, action);
    QFETCH(QString, sub_action);
    QFETCH(QString, journal_line);
    const std::string sub = sub_action.toStdString();
    const json missed = Record("Missed", action, sub.empty() ? nullptr : sub.c_str(), "0 0 9 * * ?", true,
                               At(2024, 3, 2, 9).time_since_epoch().count());
    QVERIFY(PanelWith(json::array({missed, Shown()})));
    ScheduledTask* task = TaskAt(1);
    QVERIFY(!task->HasForm());
    QCOMPARE(task->GetLastRun(), kNow);
    QCOMPARE(task->GetLastRunFailure(), std::optional<std::string>());
    const auto& journal = host->journal;
    QVERIFY2(std::find(journal.begin(), journal.end(), journal_line.toStdString()) != journal.end(),
             qPrintable(journal_line));
    QVERIFY(!task->HasForm());
  }

  // The form is made from the host's lists of when it is shown, and shows
  // the record: no choice where the record has none, an effect the host
  // publishes now as one that runs.
  void formListsWhatTheHostHasWhenShown() {
    host->SetProfiles({});
    QVERIFY(PanelWith(json::array({Record("Profile", 0, ""), Record("Effect", 2, "Sparkle"), Shown()})));
    host->SetProfiles({"Warm", "Cold"});
    effects->AddEffect("sparkle", "Sparkle");

    ClickHeader(1);
    QCOMPARE(Items(SubActions(TaskAt(1))), (QStringList{"Warm", "Cold"}));
    QCOMPARE(SubActions(TaskAt(1))->currentIndex(), -1);
    QCOMPARE(TaskAt(1)->ToJson()["sub_action"], json(""));

    ClickHeader(2);
    ScheduledTask* effect = TaskAt(2);
    QCOMPARE(SubActions(effect)->currentText(), QString("Sparkle"));
    QVERIFY(SubActions(effect)->toolTip().isEmpty());
    effect->TaskFunction();
    QCOMPARE(effect->GetLastRunFailure(), std::optional<std::string>());
    QCOMPARE(host->journal.back(), std::string("Effects:") + kEffectPrefix + "sparkle");
  }

  // An effect the host publishes after the restore runs for a task whose
  // tab is never shown: the run looks for it under the record's title.
  void unshownTaskRunsAnEffectPublishedLater() {
    QVERIFY(PanelWith(json::array({Record("Effect", 2, "Sparkle"), Shown()})));
    ScheduledTask* task = TaskAt(1);
    task->TaskFunction();
    QCOMPARE(task->GetLastRunFailure(),
             std::optional<std::string>("effects action \u201CSparkle\u201D is not available: nothing changed"));
    effects->AddEffect("sparkle", "Sparkle");

    task->TaskFunction();
    QCOMPARE(task->GetLastRunFailure(), std::optional<std::string>());
    QCOMPARE(host->journal.back(), std::string("Effects:") + kEffectPrefix + "sparkle");
    QVERIFY(!task->HasForm());
    QCOMPARE(task->ToJson()["sub_action"], json("Sparkle"));
  }

  // Made late, the form reports edits into the record as ever.
  void editInALateFormIsSaved() {
    QVERIFY(PanelWith(json::array({Record("Morning", 0, "Warm"), Shown()})));
    ClickHeader(1);
    ScheduledTask* task = TaskAt(1);
    QLineEdit* field = CronLine(task);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "0 15 7 * * ?");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(SubActions(task), Qt::Key_Down);
    ClickSave();
    const json saved = json::parse(host->ReadSettings().toStdString(), nullptr, false);
    QVERIFY(saved.is_array() && saved.size() == 2);
    QCOMPARE(QString::fromStdString(saved[0].dump()),
             QString::fromStdString(Record("Morning", 0, "Cold", "0 15 7 * * ?").dump()));
  }
};

QTEST_MAIN(TestUnshownTasks)
#include "test_unshown_tasks.moc"
