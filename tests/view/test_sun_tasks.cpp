// Sun tasks through the panel's own widgets: the place set with "Set place…"
// (typed coordinates, a city of the zones' list, back to the zone's), shown on
// the form's meaning and kept in its file beside the task file; a sun task
// typed into a form; a restored sun task that runs at sunset and is saved with
// its text as typed.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "EventWaits.h"
#include "FakeHost.h"
#include "Instants.h"
#include "ManualClocks.h"
#include "PanelTestSupport.h"
#include "Places.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedZone.h"
#include "SunEvents.h"
#include "ViewTestSupport.h"
#include "cronkit/real_time.h"

namespace {

using paneltest::MenuAction;
using paneltest::Tabs;
using paneltest::TaskAt;

// The reference sunsets are computed for this place, while the panel gets the same numbers as
// typed text or JSON. Change one and the other has to follow, or the expected run times no longer
// match.
const sun::Place kBerlin{52.52, 13.40};

// Without the label it returns a marker text, so a failing check prints something readable instead
// of crashing on a null pointer.
QString Meaning(SchedulerMainView& view) {
  auto* label = view.findChild<QLabel*>("cron_explanation");
  return label ? label->text() : QString("<no meaning>");
}

// Looking the dialog up straight after trigger() works only because the dialog opens without
// blocking; with exec() this function would not return until it was closed. findChild gives the
// first match, so an earlier dialog has to be gone before the next one is opened. Returns null if
// the menu has no such action.
QDialog* OpenPlaceDialog(SchedulerMainView& view) {
  QAction* action = MenuAction(view, QString::fromUtf8("Set place\u2026"));
  if (!action) return nullptr;
  action->trigger();
  return view.findChild<QDialog*>("place_dialog");
}

// A real click takes the dialog's own path for OK, including its refusal of bad input, so the
// dialog may still be open afterwards.
void ClickOk(QDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>("place_buttons");
  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Replaces the field's content key by key: select all, delete, type. Unlike setText, this also
// emits the signals that belong to a user's edit. The parent must hold a line edit of that name.
void TypeInto(QWidget* parent, const char* name, const QString& text) {
  auto* field = parent->findChild<QLineEdit*>(name);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

QString PlaceFile(const fake::ScopedHost& host) { return host.TempPath() + "/plugins/settings/SchedulerPlace.json"; }

}  // namespace

// Qt Test runs the slots in their declared order within one process. The views are locals and go
// with their test, but the place book behind Shared() lives on, so a place left in it would change
// the runs and texts of the tests after it.
class TestSunTasks : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // Each test leaves the place book as it found it: no user's place.
  void placeSetInTheDialogShowsOnTheFormAndIsKept() {
    cronkit_test::ScopedZone utc("Etc/UTC");
    sun::PlaceBook::Shared().ForgetZone();
    // Friday 2 January 2026, noon, on a clock an hour ahead of UTC.
    cronkit_test::ManualClocks clocks(std::chrono::seconds{3600});
    clocks.set_system(cronkit_test::UtcAt(2026, 1, 2, 11));
    SchedulerMainView view(host.get(), nullptr, clocks);
    QVERIFY(viewtest::ShowActive(&view));
    MenuAction(view, "New task")->trigger();
    // One tab is there from the start, so the new task is the second, at index 1.
    QCOMPARE(Tabs(view)->count(), 2);
    auto* field = TaskAt(view, 1)->findChild<QLineEdit*>("cron_line");
    TypeInto(TaskAt(view, 1), "cron_line", "@sunset-30m MON-FRI");
    QTest::keyClick(field, Qt::Key_Return);
    // The zone has no place: the form says so, and lists no run.
    QVERIFY2(Meaning(view).contains("no place: the time zone Etc/UTC has no coordinates"), qPrintable(Meaning(view)));
    QCOMPARE(view.findChild<QLabel*>("next_runs")->text(), QString("No run found"));

    QDialog* dialog = OpenPlaceDialog(view);
    QVERIFY(dialog);
    // Out of range: the dialog says why and stays.
    TypeInto(dialog, "place_latitude", "95");
    // A valid longitude, so that the latitude alone can be the reason for the refusal. It stays in
    // its field for the second try, which retypes only the latitude and adds a name.
    TypeInto(dialog, "place_longitude", "13.40");
    ClickOk(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->findChild<QLabel*>("place_error")->text().contains("latitude 95 is outside -90 to 90"));
    TypeInto(dialog, "place_latitude", "52.52");
    TypeInto(dialog, "place_name", "Berlin");
    ClickOk(dialog);
    // Lets the work queued by OK finish before the form's texts are read.
    QVERIFY(eventwaits::DrainEvents());

    // The expected time comes from sun::Events, not from a literal: checked here are the 30 minute
    // shift and the wording, not the astronomy. One day from 11:00 UTC holds a single sunset, and
    // the size check guards sets[0].
    const std::vector<cronkit::SysTime> sets =
        sun::Events(sun::Event::kSunset, kBerlin, clocks.system_now(), clocks.system_now() + std::chrono::hours{24});
    QCOMPARE(sets.size(), std::size_t{1});
    const cronkit::SysTime run = sets[0] - std::chrono::minutes{30};
    // In a text such as 2026-01-02T15:30:00 the date and the T take positions 0 to 10, so five
    // characters from 11 are the hour and minute, 15:30, on the manual clock's local time.
    const QString clock = QString::fromStdString(cronkit::iso_8601(run, cronkit::LocalClock(clocks)).substr(11, 5));
    // The form rounds to one decimal, 52.52 to 52.5, and says "today" because the run falls on the
    // same local Friday.
    QCOMPARE(Meaning(view), "30 minutes before sunset, Monday to Friday (today " + clock +
                                " at Berlin)\nAt Berlin, 52.5\u00b0 N 13.4\u00b0 E");
    // A stopped task: the runs a start would bring, under their heading.
    const QString runs = view.findChild<QLabel*>("next_runs")->text();
    QVERIFY2(runs.startsWith("Once started, it would run at:\nFri 2 Jan " + clock), qPrintable(runs));
    // With no break after the last line, five breaks mean the heading and five runs.
    QCOMPARE(runs.count('\n'), 5);

    // Kept beside the task file, which keeps its form.
    QFile file(PlaceFile(*host));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const nlohmann::json kept = nlohmann::json::parse(file.readAll().toStdString());
    // The file keeps the coordinates as typed, not the rounded 52.5 of the form.
    QCOMPARE(kept["latitude"].get<double>(), 52.52);
    QCOMPARE(kept["longitude"].get<double>(), 13.40);
    QCOMPARE(kept["name"].get<std::string>(), std::string("Berlin"));
    // The task file is written some time after the edit, so it is polled. Saved() has to be a
    // filled array before its element 0 may be read.
    QVERIFY(QTest::qWaitFor([this] { return Saved().is_array() && !Saved().empty(); }, 5000));
    QCOMPARE(Saved()[0]["cron_line"].get<std::string>(), std::string("@sunset-30m MON-FRI"));
    QVERIFY(!Saved()[0].contains("place"));

    // A city from the list fills the fields; the zone's place takes it back.
    dialog = OpenPlaceDialog(view);
    QVERIFY(dialog);
    auto* city = dialog->findChild<QComboBox*>("place_city");
    const int tokyo = city->findText("Tokyo (Asia/Tokyo)");
    // findText gives -1 for a missing entry. Index 0 is the choice that goes back to the zone's
    // place, used further down, so a city has to come later in the list.
    QVERIFY(tokyo >= 2);
    city->setCurrentIndex(tokyo);
    QCOMPARE(dialog->findChild<QLineEdit*>("place_name")->text(), QString("Tokyo"));
    // Only the first digits are compared, as the rest depend on the zones' list. A latitude of
    // 35.65 or a little more shows as 35.7 on the form.
    QVERIFY(dialog->findChild<QLineEdit*>("place_latitude")->text().startsWith("35.65"));
    ClickOk(dialog);
    QVERIFY(eventwaits::DrainEvents());
    QVERIFY2(Meaning(view).contains("at Tokyo)\nAt Tokyo, 35.7\u00b0 N 139.7\u00b0 E"), qPrintable(Meaning(view)));

    dialog = OpenPlaceDialog(view);
    dialog->findChild<QComboBox*>("place_city")->setCurrentIndex(0);
    ClickOk(dialog);
    QVERIFY(eventwaits::DrainEvents());
    // Going back to the zone's place removes the file instead of writing an empty one. Etc/UTC has
    // no coordinates, so the form is again without a place.
    QVERIFY(!QFile::exists(PlaceFile(*host)));
    QVERIFY2(Meaning(view).contains("no place"), qPrintable(Meaning(view)));
    sun::PlaceBook::Shared().ForgetZone();
  }

  void sunPresetsFillTheField() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::ShowActive(&view));
    MenuAction(view, "New task")->trigger();
    auto* presets = TaskAt(view, 1)->findChild<QComboBox*>("cron_presets");
    auto* field = TaskAt(view, 1)->findChild<QLineEdit*>("cron_line");
    const QStringList names{"At sunset", "30 minutes before sunset", "At sunrise on weekdays"};
    const QStringList texts{"@sunset", "@sunset-30m", "@sunrise MON-FRI"};
    for (int i = 0; i < names.size(); ++i) {
      const int index = presets->findText(names[i]);
      // Rejects both a missing name, -1, and index 0, the entry the list is reset to below.
      QVERIFY2(index > 0, qPrintable(names[i]));
      presets->setCurrentIndex(index);
      QCOMPARE(field->text(), texts[i]);
      QVERIFY2(!Meaning(view).contains("did you mean"), qPrintable(Meaning(view)));
    }
    // Typed by hand, the text shows its preset.
    presets->setCurrentIndex(0);
    // The list was put back to index 0 first. Otherwise it would still show the loop's last
    // preset, and the check could not tell whether the typed text selected anything.
    TypeInto(TaskAt(view, 1), "cron_line", "@sunset-30m");
    QCOMPARE(presets->currentText(), QString("30 minutes before sunset"));
  }

  void placeFileIsReadAtStart() {
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    QFile file(PlaceFile(*host));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"latitude": -33.87, "longitude": 151.21, "name": "Sydney"})");
    file.close();
    SchedulerMainView view(host.get());
    const std::optional<sun::NamedPlace> place = sun::PlaceBook::Shared().UserPlace();
    QVERIFY(place.has_value());
    QCOMPARE(place->name, std::string("Sydney"));
    QCOMPARE(place->place.latitude, -33.87);
    // One that holds no place is none.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Latitude 123 is out of range, so the whole file counts as no place. The second view must
    // also clear Sydney from the shared book, which the first view had put there.
    file.write(R"({"latitude": 123, "longitude": 0})");
    file.close();
    SchedulerMainView again(host.get());
    QVERIFY(!sun::PlaceBook::Shared().UserPlace().has_value());
  }

  void restoredSunTaskRunsAtSunsetAndKeepsItsText() {
    host->AddController("dev");
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    QFile file(PlaceFile(*host));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"latitude": 52.52, "longitude": 13.4, "name": "Berlin"})");
    file.close();
    const cronkit::SysTime noon = cronkit_test::UtcAt(2026, 1, 2, 11);
    // Two days from noon give today's sunset, sets[0], and tomorrow's, sets[1], which is the run
    // expected after the first.
    const std::vector<cronkit::SysTime> sets = sun::Events(sun::Event::kSunset, kBerlin, noon, noon + std::chrono::hours{48});
    QCOMPARE(sets.size(), std::size_t{2});
    // A next_run of 0 records no planned run, so the restore has nothing to catch up on and must
    // plan the coming sunset by itself.
    const nlohmann::json tasks = nlohmann::json::array(
        {{{"name", "Lamps"}, {"action", 1}, {"cron_line", "@sunset"}, {"run", true}, {"next_run", 0}}});
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(tasks.dump())));

    // Ten seconds before sunset.
    cronkit_test::ManualClocks clocks(std::chrono::seconds{3600});
    clocks.set_system(sets[0] - std::chrono::seconds{10});
    SchedulerMainView view(host.get(), nullptr, clocks);
    QVERIFY(viewtest::WaitForRestore(view, paneltest::kRestoreDeadlineMs));
    ScheduledTask* task = TaskAt(view, 1);
    QVERIFY(task->IsRunning());
    QCOMPARE(task->GetNextRun(), sets[0].time_since_epoch().count());
    // Nothing may have run yet: the clock still stands ten seconds before sunset.
    QVERIFY(host->journal.empty());

    // Sunset: the worker's next pass runs it, and plans tomorrow's.
    clocks.advance(std::chrono::seconds{10});
    // The manual clock jumps at once, but the worker needs real time to notice, hence the wait.
    // The exact journal that follows shows a single run.
    QTRY_VERIFY_WITH_TIMEOUT(!host->journal.empty(), 10000);
    QCOMPARE(host->journal, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
    // Polled on its own, because the new plan may appear later than the run's journal entries.
    QTRY_COMPARE_WITH_TIMEOUT(task->GetNextRun(), sets[1].time_since_epoch().count(), 10000);
    task->Stop();
    QVERIFY(eventwaits::DrainEvents());
    QTRY_VERIFY_WITH_TIMEOUT(Saved().is_array() && Saved()[0]["run"] == false, 5000);
    QCOMPARE(Saved()[0]["cron_line"].get<std::string>(), std::string("@sunset"));
    // The view put Berlin into the shared book when it read the file; take it out for the next
    // test.
    sun::PlaceBook::Shared().SetUserPlace(std::nullopt);
  }

  void missedSunsetRunsOnceAtTheRestore() {
    host->AddController("dev");
    QVERIFY(QDir().mkpath(host->TempPath() + "/plugins/settings"));
    QFile file(PlaceFile(*host));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"latitude": 52.52, "longitude": 13.4, "name": "Berlin"})");
    file.close();
    const cronkit::SysTime noon = cronkit_test::UtcAt(2026, 1, 2, 11);
    const std::vector<cronkit::SysTime> sets = sun::Events(sun::Event::kSunset, kBerlin, noon, noon + std::chrono::hours{48});
    QCOMPARE(sets.size(), std::size_t{2});
    // Saved before yesterday's sunset, restored an hour after it.
    const nlohmann::json tasks = nlohmann::json::array({{{"name", "Lamps"},
                                                         {"action", 1},
                                                         {"cron_line", "@sunset"},
                                                         {"run", true},
                                                         {"next_run", sets[0].time_since_epoch().count()}}});
    // The saved next_run is sets[0] itself, and the clock is then set one hour past it, so the
    // restore finds a planned run that was missed.
    QVERIFY(host->WriteSettings(QByteArray::fromStdString(tasks.dump())));
    cronkit_test::ManualClocks clocks(std::chrono::seconds{3600});
    clocks.set_system(sets[0] + std::chrono::hours{1});
    SchedulerMainView view(host.get(), nullptr, clocks);
    QVERIFY(viewtest::WaitForRestore(view, paneltest::kRestoreDeadlineMs));
    QVERIFY(eventwaits::DrainEvents());
    QCOMPARE(host->journal, fake::Journal({"dev:FillAll(0)", "dev:PushLEDs"}));
    // After the late run the plan moves on to the next day's sunset and does not stay on the
    // missed one.
    QCOMPARE(TaskAt(view, 1)->GetNextRun(), sets[1].time_since_epoch().count());
    TaskAt(view, 1)->Stop();
    sun::PlaceBook::Shared().SetUserPlace(std::nullopt);
  }
};

QTEST_MAIN(TestSunTasks)
#include "test_sun_tasks.moc"
