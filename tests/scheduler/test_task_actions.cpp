// What one run of a task does on the host, and how the sub-action list is
// filled for profiles and for the effects plugin's actions.
#include <QAction>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <stdexcept>

#include "TaskTestSupport.h"

// Drives tasks through their form controls or a JSON record, runs them directly with
// TaskFunction(), and compares what the fakes wrote into a journal with an exact expected
// sequence. The fixture's host owns the journal, and the fake effects windows get a pointer to it,
// so the triggered effects and the device calls land in one place. A task lists its sub-actions
// when its form is made, on a reload and on a change of action, so the tests set up profiles and
// windows before the step whose result they check. Captured output, signal spies and the last run
// failure cover what the journal cannot show. The metatype declaration lets a journal be a column
// of test data.
Q_DECLARE_METATYPE(fake::Journal)

using namespace tasktest;

namespace {

// Start of the object names by which effects are found. The tests write just the suffix and join
// the two when they state an expected name.
const QString kEffectPrefix = QStringLiteral("LumoraEffectsPlugin::Action::");

// A host whose one device fails while its colours are sent.
class FailingController : public DeviceController {
 public:
  void FillAll(RGBColor) override {}
  // The message is searched for in the captured output by failingActionDoesNotEscape, so the two
  // texts must stay in step.
  void PushLEDs() override { throw std::runtime_error("device unplugged"); }
};

class FailingHost : public ResourceManager {
 public:
  std::vector<DeviceController*>& ListControllers() override { return controllers; }
  ::ProfileStore* ProfileStore() override { return nullptr; }
  std::string ConfigDirectory() override { return {}; }

  FailingController device;
  // Holds the address of the member above, so a memberwise copy of this host would still point at
  // the original's device.
  std::vector<DeviceController*> controllers{&device};
};

QVariantList ItemData(const QComboBox* box) {
  QVariantList data;
  for (int i = 0; i < box->count(); ++i) data << box->itemData(i, Qt::UserRole);
  return data;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs a data slot with its test by the _data suffix,
// so both must be renamed together. init and cleanup run around each data row, which gives every
// row a new host and an empty journal.
class TestTaskActions : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<fake::ScopedHost> host;

 private slots:
  void init() { host = InstallHost({"A", "B"}, {"Warm", "Cold"}); }
  // The tasks and windows are locals of the test functions, so they are gone before the host and
  // the journal they point to are destroyed.
  void cleanup() { host.reset(); }

  void loadProfile_data() {
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("profile");
    QTest::newRow("first profile") << QStringList{"Warm", "Cold"} << 0 << "Warm";
    QTest::newRow("second profile") << QStringList{"Warm", "Cold"} << 1 << "Cold";
    QTest::newRow("non-ASCII name") << QStringList{QString::fromUtf8("Grün")} << 0 << QString::fromUtf8("Grün");
    // With nothing to choose, the index is -1 and the name is empty. The run still makes its
    // calls: the journal starts with "ActivateProfile()" and both devices are pushed.
    QTest::newRow("no profiles") << QStringList{} << -1 << "";
  }
  void loadProfile() {
    QFETCH(QStringList, profiles);
    QFETCH(int, selected);
    QFETCH(QString, profile);
    std::vector<std::string> names;
    for (const QString& p : profiles) names.push_back(p.toStdString());
    // Must come before the task is made, because the list is filled then and does not follow later
    // changes in the host.
    host->SetProfiles(names);
    auto task = TaskWithAction(host.get(), 0);
    QCOMPARE(Items(SubActions(task.get())), profiles);
    SubActions(task.get())->setCurrentIndex(selected);

    // Capture covers just the run and is finished before the comparisons, so what Qt Test prints
    // about a failed check does not end up in the captured text.
    StdoutCapture capture;
    task->TaskFunction();
    const std::string out = capture.Finish();
    const std::string name = profile.toStdString();
    // The profile is activated before the devices are pushed, and no FillAll may appear. The outer
    // parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(host->journal, (fake::Journal{"ActivateProfile(" + name + ")", "A:PushLEDs", "B:PushLEDs"}));
    QCOMPARE(CountOf(out, "Scheduled task run: load profile [" + name + "]\n"), 1);
  }

  void lightsOff() {
    auto task = TaskWithAction(host.get(), 0);
    // The action is read at the moment of the run: no restart needed.
    Actions(task.get())->setCurrentIndex(1);
    task->TaskFunction();
    // Each device is filled with colour 0 and pushed before the next one is touched. No
    // ActivateProfile entry may remain from the action the task started with.
    QCOMPARE(host->journal, (fake::Journal{"A:FillAll(0)", "A:PushLEDs", "B:FillAll(0)", "B:PushLEDs"}));
  }

  void hostWithoutControllers_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<fake::Journal>("expected");
    QTest::newRow("load profile") << 0 << fake::Journal{"ActivateProfile(Warm)"};
    QTest::newRow("lights off") << 1 << fake::Journal{};
  }
  void hostWithoutControllers() {
    QFETCH(int, action);
    QFETCH(fake::Journal, expected);
    // Has its own journal and no devices added, so a profile is still activated but no PushLEDs
    // entry can follow.
    fake::FakeResourceManager bare;
    bare.SetProfiles({"Warm"});
    auto task = TaskWithAction(&bare, action);
    task->TaskFunction();
    QCOMPARE(bare.journal, expected);
  }

  void withoutHost_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("load profile") << 0;
    QTest::newRow("lights off") << 1;
    QTest::newRow("effects plugin action") << 2;
  }
  void withoutHost() {
    QFETCH(int, action);
    // An effect is on offer, so the missing host is what keeps the third row from triggering
    // anything.
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    auto task = TaskWithAction(nullptr, action);
    QCOMPARE(SubActions(task.get())->count(), 0);
    // Attached after the task is set up, so the count covers the run alone.
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    StdoutCapture capture;
    task->TaskFunction();
    const std::string out = capture.Finish();
    QVERIFY(host->journal.empty());
    QCOMPARE(CountOf(out, "Scheduled task run"), 0);
    QCOMPARE(moved.count(), 1);  // the follow-up still runs
  }

  void subActionControlsFollowTheAction_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("lights off") << 1 << false << QStringList{};
    QTest::newRow("no action") << -1 << false << QStringList{};
    QTest::newRow("effects plugin action") << 2 << true << QStringList{"Glow"};
    QTest::newRow("load profile") << 0 << true << QStringList{"Warm", "Cold"};
  }
  void subActionControlsFollowTheAction() {
    QFETCH(int, action);
    QFETCH(bool, visible);
    QFETCH(QStringList, items);
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    auto task = TaskWithAction(host.get(), 1);  // start from the hidden state
    // For the "lights off" row this index is already current and Qt sends no change signal, so
    // that row checks the state the form was made with.
    Actions(task.get())->setCurrentIndex(action);
    // isHidden asks about the control's own state. isVisible would also depend on its parents
    // being on screen.
    QCOMPARE(SubActions(task.get())->isHidden(), !visible);
    QCOMPARE(ReloadButton(task.get())->isHidden(), !visible);
    QCOMPARE(Items(SubActions(task.get())), items);
    QCOMPARE(SubActions(task.get())->currentIndex(), items.isEmpty() ? -1 : 0);
  }

  void noCurrentActionRunsNothing() {
    auto task = TaskWithAction(host.get(), -1);
    task->TaskFunction();
    QVERIFY(host->journal.empty());
  }

  void newProfileListedAfterReload() {
    auto task = TaskWithAction(host.get(), 0);
    SubActions(task.get())->setCurrentIndex(1);
    host->SetProfiles({"Party", "Warm", "Cold"});
    // The host has changed but nothing has asked for a refill, so the old list must still stand.
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Warm", "Cold"}));
    QTest::mouseClick(ReloadButton(task.get()), Qt::LeftButton);
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Party", "Warm", "Cold"}));
    // The refill keeps the choice, wherever it now stands in the list.
    QCOMPARE(SubActions(task.get())->currentText(), QString("Cold"));
    task->TaskFunction();
    // Just the first entry matters here, since the device pushes follow it. "Cold" moved from
    // index 1 to index 2, so a choice kept by index would have activated "Warm".
    QCOMPARE(host->journal.front(), std::string("ActivateProfile(Cold)"));
  }

  void reloadKeepsAChoiceTheHostNoLongerLists() {
    auto task = TaskWithAction(host.get(), 0);
    SubActions(task.get())->setCurrentIndex(1);  // "Cold"
    host->SetProfiles({"Warm", "Party"});
    QTest::mouseClick(ReloadButton(task.get()), Qt::LeftButton);
    // The kept choice goes after the host's own profiles, at index 2, which is the item the checks
    // below look at.
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Warm", "Party", "Cold"}));
    QCOMPARE(SubActions(task.get())->currentText(), QString("Cold"));
    QVERIFY(SubActions(task.get())->toolTip().contains("not available"));
    // The kept item itself is marked: a warning icon and why.
    QVERIFY(!SubActions(task.get())->itemIcon(2).isNull());
    QCOMPARE(SubActions(task.get())->itemData(2, Qt::ToolTipRole).toString(), QString("Not available in the host now"));
    QVERIFY(SubActions(task.get())->itemIcon(0).isNull());
    QCOMPARE(SubActions(task.get())->itemData(0, Qt::ToolTipRole), QVariant());
    // The record saves the plain name, without any trace of the marking.
    QCOMPARE(task->ToJson()["sub_action"], nlohmann::json("Cold"));

    // Back in the host's list: the next reload shows it as an ordinary item.
    host->SetProfiles({"Warm", "Cold"});
    QTest::mouseClick(ReloadButton(task.get()), Qt::LeftButton);
    // "Cold" appears once: the host's item takes the place of the kept one instead of standing
    // beside it.
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Warm", "Cold"}));
    QCOMPARE(SubActions(task.get())->currentText(), QString("Cold"));
    QCOMPARE(SubActions(task.get())->toolTip(), QString());
  }

  void newProfileListedAfterActionChange() {
    auto task = TaskWithAction(host.get(), 0);
    host->SetProfiles({"Party"});
    Actions(task.get())->setCurrentIndex(1);
    Actions(task.get())->setCurrentIndex(0);
    // Unlike a reload, going to another action and back drops the old choice: "Warm" was current,
    // is no longer listed by the host, and is not kept.
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Party"}));
  }

  void effectsListed() {
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    window.AddEffect("two", "Glow");
    window.AddEffect("deep", "Deep", /*nested=*/true);
    // An effect with a null title is still listed, as an item with empty text.
    window.AddEffect("untitled", nullptr);
    // Neither matches the anchored object-name pattern.
    (new QAction(&window))->setObjectName("Other::Action::x");
    (new QAction(&window))->setObjectName("x" + kEffectPrefix + "y");
    auto task = TaskWithAction(host.get(), 2);
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Glow", "Glow", "Deep", ""}));
    // Titles may repeat, so each item carries the full object name as its user data. That is what
    // tells the two "Glow" items apart.
    QCOMPARE(ItemData(SubActions(task.get())),
             (QVariantList{kEffectPrefix + "one", kEffectPrefix + "two", kEffectPrefix + "deep",
                           kEffectPrefix + "untitled"}));
    QCOMPARE(SubActions(task.get())->currentIndex(), 0);
  }

  void effectRunsItsOwnObjectName_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("triggered");
    QTest::newRow("first of two alike") << 0 << "one";
    QTest::newRow("second of two alike") << 1 << "two";
    QTest::newRow("nested") << 2 << "deep";
    QTest::newRow("without title") << 3 << "untitled";
  }
  void effectRunsItsOwnObjectName() {
    QFETCH(int, item);
    QFETCH(QString, triggered);
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    window.AddEffect("two", "Glow");
    window.AddEffect("deep", "Deep", true);
    window.AddEffect("untitled", nullptr);
    auto task = TaskWithAction(host.get(), 2);
    SubActions(task.get())->setCurrentIndex(item);
    task->TaskFunction();
    // One entry and no more: picking item 1 triggers "two" although "one" has the same title. It
    // also shows that an effect run pushes no devices.
    QCOMPARE(host->journal, (fake::Journal{"w1:" + (kEffectPrefix + triggered).toStdString()}));
  }

  void effectInTwoMainWindowsRunsInBoth() {
    fake::EffectsWindow first("w1", &host->journal);
    fake::EffectsWindow second("w2", &host->journal);
    first.AddEffect("one", "Glow");
    second.AddEffect("one", "Glow");
    auto task = TaskWithAction(host.get(), 2);
    QCOMPARE(Items(SubActions(task.get())), (QStringList{"Glow", "Glow"}));
    // Item 0 is current and stands for one window's effect, yet the run goes by object name and so
    // reaches both windows.
    task->TaskFunction();
    fake::Journal journal = host->journal;
    // Sorted because the order in which the windows are reached is not part of what is checked.
    std::sort(journal.begin(), journal.end());
    const std::string name = (kEffectPrefix + "one").toStdString();
    QCOMPARE(journal, (fake::Journal{"w1:" + name, "w2:" + name}));
  }

  void effectWithEmptyListTriggersNothing() {
    auto task = TaskWithAction(host.get(), 2);
    QCOMPARE(SubActions(task.get())->count(), 0);
    fake::EffectsWindow late("w1", &host->journal);  // published after the list was filled
    late.AddEffect("one", "Glow");
    // The list was empty when filled, so no item is current. The run must not pick up the newly
    // published effect by itself.
    task->TaskFunction();
    QVERIFY(host->journal.empty());
  }

  void effectGoneFromEveryWindowTriggersNothing() {
    fake::EffectsWindow window("w1", &host->journal);
    QAction* effect = window.AddEffect("one", "Glow");
    auto task = TaskWithAction(host.get(), 2);
    QCOMPARE(SubActions(task.get())->count(), 1);
    // Deleting the action takes it out of its window, so the search made by the run finds nothing
    // under that name.
    delete effect;
    task->TaskFunction();
    QVERIFY(host->journal.empty());
    // Said as a failure, never as a run that did what it was set to do.
    QCOMPARE(task->GetLastRunFailure(),
             std::optional<std::string>("effects action \u201CGlow\u201D is not available: nothing changed"));
  }

  // The record names the effect by its title and, when the host listed it
  // as the record was read or its form was made, by its object name. A run
  // triggers the one of that name; without one, the one the host lists now
  // under the title.
  void effectRunFindsItsEffectWhenItRuns_data() {
    QTest::addColumn<QString>("listed_before");  // suffix of the effect listed when the task is read; empty: none
    QTest::addColumn<QString>("listed_at_run");  // suffix of the effect "Sparkle" published by the run; empty: none
    QTest::addColumn<QString>("triggered");      // suffix triggered; empty: none
    QTest::newRow("published after the task was read") << "" << "sparkle" << "sparkle";
    // Here "old" is deleted and "new" gets the same title, so the lookup by object name fails and
    // the title leads to "new".
    QTest::newRow("published anew under another name") << "old" << "new" << "new";
    // Here both effects exist at the run under one title, and the object name noted when the
    // record was read decides for "old".
    QTest::newRow("the one it names, of two alike") << "old" << "other" << "old";
    QTest::newRow("never published") << "" << "" << "";
  }
  void effectRunFindsItsEffectWhenItRuns() {
    QFETCH(QString, listed_before);
    QFETCH(QString, listed_at_run);
    QFETCH(QString, triggered);
    auto window = std::make_unique<fake::EffectsWindow>("w1", &host->journal);
    QAction* before = listed_before.isEmpty() ? nullptr : window->AddEffect(listed_before.toStdString(), "Sparkle");
    // Read as a restore reads it; no form is made for it.
    auto task = TaskFromJson(host.get(), {{"action", 2}, {"sub_action", "Sparkle"}, {"cron_line", "* * * * * ?"}});
    QVERIFY(task);
    QVERIFY(!task->HasForm());
    // Removes the earlier effect unless the row expects that very one to be triggered.
    if (before && triggered != listed_before) delete before;
    if (!listed_at_run.isEmpty()) window->AddEffect(listed_at_run.toStdString(), "Sparkle");

    task->TaskFunction();
    // A run must find its effect without making a form as a side effect.
    QVERIFY(!task->HasForm());
    if (triggered.isEmpty()) {
      QVERIFY(host->journal.empty());
      QCOMPARE(task->GetLastRunFailure(),
               std::optional<std::string>("effects action \u201CSparkle\u201D is not available: nothing changed"));
    } else {
      QCOMPARE(host->journal, (fake::Journal{"w1:" + (kEffectPrefix + triggered).toStdString()}));
      QCOMPARE(task->GetLastRunFailure(), std::optional<std::string>());
    }
  }

  // While the list is held, as the restore holds it, the effects are looked
  // for once: what the host publishes meanwhile is not listed, and what it
  // listed is listed for every task alike.
  void heldEffectsListIsFoundOnce() {
    fake::EffectsWindow window("w1", &host->journal);
    window.AddEffect("one", "Glow");
    TaskList list(host.get(), cronkit::Clocks::system());
    {
      // Needs a name: an unnamed temporary would be destroyed at the end of this statement and the
      // list would not be held for the block.
      const HostActions::EffectsListHeld held;
      // This first request does the search whose result is then reused, so it has to come before
      // the second effect is added.
      QCOMPARE(list.Actions().Choices(2).size(), std::size_t{1});
      window.AddEffect("two", "Shine");
      const std::vector<SubActionChoice> listed = list.Actions().Choices(2);
      QCOMPARE(listed.size(), std::size_t{1});
      QCOMPARE(listed[0].object_name, kEffectPrefix + "one");
    }
    // The hold ended with the block, so this call searches again and finds both effects.
    QCOMPARE(list.Actions().Choices(2).size(), std::size_t{2});
  }

  void failingActionDoesNotEscape() {
    FailingHost failing;
    auto task = TaskWithAction(&failing, 1);
    QSignalSpy moved(task.get(), &ScheduledTask::NextRunChanged);
    StdoutCapture capture;
    // Not wrapped in a try block: an exception leaving the run would make the test fail here.
    task->TaskFunction();
    const std::string out = capture.Finish();
    QVERIFY2(out.find("device unplugged") != std::string::npos, out.c_str());
    QCOMPARE(moved.count(), 1);  // the follow-up ran all the same
  }
};

// Creates the application object before the tests run, which the combo boxes and buttons of the
// forms need.
QTEST_MAIN(TestTaskActions)
#include "test_task_actions.moc"
