// What the panel writes to the settings file: the exact document of
// "Save tasks", the whole list on a next-run change, and each change the
// user makes saved without "Save tasks".
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "PanelTestSupport.h"
#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ViewTestSupport.h"

namespace {

using paneltest::TaskAt;
using paneltest::HeaderAt;
using paneltest::MenuAction;
using paneltest::kRestoreDeadlineMs;

}  // namespace

// Checks what reaches the settings file when a task list is edited in the panel, by the save
// button or without it. Each test waits for the restore first, then changes tasks through their
// headers, forms or methods, and compares the file with what the panel shows. A click on the save
// button has written the file by the time it returns, so those tests read it at once. Other
// changes are saved a little later, so the tests poll the file until it holds them.
class TestSaving : public paneltest::PanelTest {
  Q_OBJECT

 private slots:
  // With no tasks the file still gets written, as an empty list rather than as null or not at all.
  void saveWithoutTasksWritesEmptyArray() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    view.findChild<QPushButton*>("save")->click();
    QCOMPARE(host->ReadSettings(), QByteArray("[]"));
  }

  // The three tasks are changed in different ways, by header, form and method call, so the
  // document shows that each way ends up in the record.
  void saveWritesExactFile() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();

    QLineEdit* editor = HeaderAt(view, 1)->findChild<QLineEdit*>("editor");
    // Setting the text from code does not make a line edit emit editingFinished, so the signal is
    // sent by hand to have the new name taken over.
    editor->setText(QString::fromUtf8("Zürich – 東京"));
    emit editor->editingFinished();
    // Index 1 is "Night"; the third task, left alone, is written with the default "Evening".
    TaskAt(view, 1)->EnsureForm()->findChild<QComboBox*>("sub_action")->setCurrentIndex(1);

    // Action 1 has no sub-action, so the second record below must lack "sub_action" altogether
    // instead of holding an empty one.
    TaskAt(view, 2)->EnsureForm()->findChild<QComboBox*>("action")->setCurrentIndex(1);
    TaskAt(view, 2)->EnsureForm()->findChild<QLineEdit*>("cron_line")->setText("0 0 12 * * ?");
    TaskAt(view, 3)->Rename("third");

    view.findChild<QPushButton*>("save")->click();
    // Compared byte for byte: members sorted by key, four spaces for each level, no line break at
    // the end, and the name as plain UTF-8 without escapes. A change to any of these changes the
    // files users already have.
    const QByteArray expected = QString::fromUtf8(
                                    "[\n"
                                    "    {\n"
                                    "        \"action\": 0,\n"
                                    "        \"cron_line\": \"* * * * * ?\",\n"
                                    "        \"name\": \"Zürich – 東京\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false,\n"
                                    "        \"sub_action\": \"Night\"\n"
                                    "    },\n"
                                    "    {\n"
                                    "        \"action\": 1,\n"
                                    "        \"cron_line\": \"0 0 12 * * ?\",\n"
                                    "        \"name\": \"Untitled\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false\n"
                                    "    },\n"
                                    "    {\n"
                                    "        \"action\": 0,\n"
                                    "        \"cron_line\": \"* * * * * ?\",\n"
                                    "        \"name\": \"third\",\n"
                                    "        \"next_run\": 0,\n"
                                    "        \"run\": false,\n"
                                    "        \"sub_action\": \"Evening\"\n"
                                    "    }\n"
                                    "]")
                                    .toUtf8();
    QCOMPARE(host->ReadSettings(), expected);
  }

  void nextRunChangeSavesWholeList() {
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    MenuAction(view, "New task")->trigger();
    MenuAction(view, "New task")->trigger();
    TaskAt(view, 1)->Rename("kept");
    TaskAt(view, 2)->Rename("changed");
    // The renames must be in the file before the next run changes. Otherwise the save seen below
    // could be the one they asked for.
    QTRY_COMPARE(SavedNames(), QStringList({"kept", "changed"}));

    // The first next-run update of a task always publishes.
    TaskAt(view, 2)->RecalculateNextRun();
    // The save comes after the call returns, so the file is read again until the second record has
    // a next run other than 0.
    QTRY_VERIFY(Saved()[1]["next_run"].get<std::int64_t>() != 0);
    // One reading of the file serves the checks that follow, so they all look at the same
    // document.
    const auto saved = Saved();
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0]["name"].get<std::string>(), std::string("kept"));
    QCOMPARE(saved[1]["next_run"].get<std::int64_t>(), TaskAt(view, 2)->GetNextRun());
  }

  // The row's name is also its data: the test picks its branch by this text, so a new row needs a
  // branch of its own to set the check.
  void userChangesAreSavedWithoutSaveTasks_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"stop", "start", "rename", "edit expression", "choose action", "choose sub-action",
                               "close", "new task"})
      QTest::newRow(change) << QString(change);
  }

  void userChangesAreSavedWithoutSaveTasks() {
    QFETCH(QString, change);
    QVERIFY(host->WriteSettings(R"([
      {"name": "lamp", "action": 0, "sub_action": "Evening", "cron_line": "0 0 23 * * ?", "run": true},
      {"name": "other", "action": 1, "cron_line": "0 30 8 * * ?", "run": false}])"));
    SchedulerMainView view(host.get());
    QVERIFY(viewtest::WaitForRestore(view, kRestoreDeadlineMs));
    QTRY_COMPARE(SavedNames(), QStringList({"lamp", "other"}));
    ScheduledTask* lamp = TaskAt(view, 1);
    ScheduledTask* other = TaskAt(view, 2);
    // Each branch sets the condition the file must come to meet. None of them holds for the file
    // written above, so only a save made after the change can fulfil it: "start" waits for "run"
    // true in a record that begins with false.
    std::function<bool(const nlohmann::json&)> saved_as_left;

    // The click acts on the task at once, while its save follows later. That is why the task is
    // checked here and the file at the end.
    if (change == "stop") {
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(!lamp->IsRunning());
      saved_as_left = [](const nlohmann::json& list) { return list[0]["run"] == false; };
    } else if (change == "start") {
      QTest::mouseClick(HeaderAt(view, 2)->findChild<QToolButton*>("start_stop"), Qt::LeftButton);
      QVERIFY(other->IsRunning());
      saved_as_left = [](const nlohmann::json& list) { return list[1]["run"] == true; };
    } else if (change == "rename") {
      // Return ends the editing, and with it the new name is taken over.
      auto* editor = HeaderAt(view, 2)->findChild<QLineEdit*>("editor");
      editor->selectAll();
      QTest::keyClicks(editor, "Morning");
      QTest::keyClick(editor, Qt::Key_Return);
      saved_as_left = [](const nlohmann::json& list) { return list[1]["name"] == "Morning"; };
    } else if (change == "edit expression") {
      // Saved as typed, before editing finishes: the record holds the text.
      auto* line = other->EnsureForm()->findChild<QLineEdit*>("cron_line");
      line->selectAll();
      QTest::keyClicks(line, "0 0 7 * * ?");
      saved_as_left = [](const nlohmann::json& list) { return list[1]["cron_line"] == "0 0 7 * * ?"; };
    } else if (change == "choose action") {
      // One step down goes from action 0 to action 1. The save must then drop "sub_action" as
      // well, not just change the number.
      QTest::keyClick(lamp->EnsureForm()->findChild<QComboBox*>("action"), Qt::Key_Down);
      QCOMPARE(lamp->EnsureForm()->findChild<QComboBox*>("action")->currentText(), QString("Lights Off"));
      saved_as_left = [](const nlohmann::json& list) {
        return list[0]["action"] == 1 && !list[0].contains("sub_action");
      };
    } else if (change == "choose sub-action") {
      QTest::keyClick(lamp->EnsureForm()->findChild<QComboBox*>("sub_action"), Qt::Key_Down);
      QCOMPARE(lamp->EnsureForm()->findChild<QComboBox*>("sub_action")->currentText(), QString("Night"));
      saved_as_left = [](const nlohmann::json& list) { return list[0]["sub_action"] == "Night"; };
    } else if (change == "close") {
      // Once "lamp" is closed, "other" moves up to be entry 0 of a list of one.
      QTest::mouseClick(HeaderAt(view, 1)->findChild<QToolButton*>("close"), Qt::LeftButton);
      saved_as_left = [](const nlohmann::json& list) { return list.size() == 1 && list[0]["name"] == "other"; };
    } else if (change == "new task") {
      MenuAction(view, "New task")->trigger();
      saved_as_left = [](const nlohmann::json& list) { return list.size() == 3 && list[2]["name"] == "Untitled"; };
    }
    // The type is checked first because the conditions index into the list, which must not happen
    // on anything but an array. If the time runs out, the message shows the file as it was left.
    QTRY_VERIFY2(Saved().is_array() && saved_as_left(Saved()), host->ReadSettings().constData());
  }
};

QTEST_MAIN(TestSaving)
#include "test_saving.moc"
