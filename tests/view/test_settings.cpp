// The settings file: its exact written form, its messages, and what a load
// returns for missing, empty, damaged and large files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SchedulerSettings.h"
#include "SettingsTestAccess.h"
#include "ScopedHost.h"
#include "StdoutCapture.h"
#include "test_settings_support.h"

using nlohmann::json;
using settings_test::FiveTasks;
using settings_test::Lines;
using settings_test::ReadBytes;
using settings_test::Record;
using settings_test::WriteBytes;

// Checks SchedulerSettings directly, without a panel: the bytes it saves, the lines it prints and
// what a load returns. Each test gets a new host with its own temporary folder, and the settings
// path follows from the host's config directory. A settings object carries state from one call to
// the next, such as what it last saw of the file and whether a damaged file was kept, and a later
// save depends on it. Tests about that state therefore hold on to one object, while the others
// make a new one for each call.
class TestSettings : public QObject, public settings_test::SettingsPlaces {
  Q_OBJECT

 private:
  // Made in init() and dropped in cleanup(). The helpers below use it unchecked, so they may be
  // called only between the two.
  std::unique_ptr<fake::ScopedHost> host_;

  // Stays at the temporary folder even after UseConfigDirectory() has moved the host elsewhere.
  // Tests that move it to another folder therefore spell out their paths.
  QString ConfigFolder() const override { return host_->TempPath(); }
  // Without a line break at the end, as it is compared with single lines split off by Lines().
  std::string KeptLine() const {
    return "Kept unreadable settings file as " + Kept().toStdString();
  }
  void UseConfigDirectory(const QString& path) { host_->SetConfigDirectory(path.toStdString()); }
  // Gives a new object on each call, which knows nothing of earlier loads or saves. To check a
  // save that depends on a load, keep the object in a variable.
  SchedulerSettings Settings() const { return SchedulerSettings(host_.get()); }

 private slots:
  // Qt Test calls this before each test and before each row of its data, so no row finds the files
  // of another.
  void init() {
    host_ = std::make_unique<fake::ScopedHost>();
    QVERIFY(host_->IsValid());
  }

  void cleanup() { host_.reset(); }

  void settingsFolderJoinsHostDirectory_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << "";
    QTest::newRow("trailing slash") << "/";
  }

  // A slash at the end of the host's directory must neither double up in the path nor lead to
  // another folder.
  void settingsFolderJoinsHostDirectory() {
    QFETCH(QString, suffix);
    UseConfigDirectory(host_->TempPath() + suffix);
    const QString folder = QString::fromStdString(Settings().SettingsFolder().string());
    QCOMPARE(folder, Folder());

    // A save that works prints nothing.
    StdoutCapture capture;
    Settings().Save(json::array());
    QCOMPARE(capture.Finish(), std::string());
    QVERIFY(QFileInfo(File()).isFile());
  }

  // The folder is asked for before and after the host changes its directory, and the second answer
  // must name the new one.
  void settingsFolderFollowsHostOnEveryCall() {
    UseConfigDirectory(host_->TempPath() + "/first");
    QCOMPARE(QString::fromStdString(Settings().SettingsFolder().string()),
             host_->TempPath() + "/first/plugins/settings");
    UseConfigDirectory(host_->TempPath() + "/second");
    QCOMPARE(QString::fromStdString(Settings().SettingsFolder().string()),
             host_->TempPath() + "/second/plugins/settings");
  }

  void saveWritesEmptyListAsBrackets() {
    // A longer list goes first, so that remains of it would show after the short one.
    Settings().Save(FiveTasks());
    Settings().Save(json::array());
    // The shorter content replaces the longer one whole.
    QCOMPARE(ReadBytes(File()), QByteArray("[]"));
  }

  void saveWritesExactBytes() {
    const json tasks = json::array({
        Record(1, "0 30 7 * * MON-FRI", "Wake up", 1712000000000000, true),
        Record(0, "0 0 22 * * ?", "Nacht \xe2\x80\x93 Ruhe \xe2\x98\xbe", 0, false, "Abend"),
    });
    const QByteArray expected =
        "[\n"
        "    {\n"
        "        \"action\": 1,\n"
        "        \"cron_line\": \"0 30 7 * * MON-FRI\",\n"
        "        \"name\": \"Wake up\",\n"
        "        \"next_run\": 1712000000000000,\n"
        "        \"run\": true\n"
        "    },\n"
        "    {\n"
        "        \"action\": 0,\n"
        "        \"cron_line\": \"0 0 22 * * ?\",\n"
        "        \"name\": \"Nacht \xe2\x80\x93 Ruhe \xe2\x98\xbe\",\n"
        "        \"next_run\": 0,\n"
        "        \"run\": false,\n"
        "        \"sub_action\": \"Abend\"\n"
        "    }\n"
        "]";

    StdoutCapture capture;
    Settings().Save(tasks);
    QCOMPARE(capture.Finish(), std::string());
    QCOMPARE(ReadBytes(File()), expected);

    // The same bytes read back must give an equal list, without a message.
    StdoutCapture load_capture;
    const json loaded = Settings().Load();
    QCOMPARE(load_capture.Finish(), std::string());
    QVERIFY(loaded == tasks);
    QCOMPARE(loaded[1]["name"].get<std::string>(), std::string("Nacht \xe2\x80\x93 Ruhe \xe2\x98\xbe"));
  }

  void saveCreatesFolderWithParentsButLoadDoesNot() {
    const QString config = host_->TempPath() + "/a/b/c";
    UseConfigDirectory(config);
    // Loading from a folder that does not exist gives null and must leave no trace, not even the
    // topmost missing folder. Saving makes the whole chain.
    QVERIFY(Settings().Load().is_null());
    QVERIFY(!QFileInfo::exists(host_->TempPath() + "/a"));

    Settings().Save(FiveTasks());
    QVERIFY(QFileInfo(config + "/plugins/settings").isDir());
    QVERIFY(Settings().Load() == FiveTasks());
  }

  void saveReportsFolderThatCannotBeMade() {
    // A regular file stands where a parent folder is needed. No folder can be made beneath it
    // whatever rights the test runs with, so the failure is certain.
    QVERIFY(WriteBytes(host_->TempPath() + "/blocker", "a regular file"));
    UseConfigDirectory(host_->TempPath() + "/blocker/config");
    QVERIFY(!Settings().CreateSettingsDirectory());

    StdoutCapture capture;
    Settings().Save(FiveTasks());
    // One line in all: after the folder fails, no second message about the file may follow.
    QCOMPARE(capture.Finish(), std::string("Cannot create settings directory.\n"));
    QCOMPARE(ReadBytes(host_->TempPath() + "/blocker"), QByteArray("a regular file"));
  }

  void saveKeepsOldFileWhenTextCannotBeEncoded() {
    Settings().Save(FiveTasks());
    const QByteArray before = ReadBytes(File());

    json broken = FiveTasks();
    // The byte 0xff never occurs in UTF-8, so the JSON library throws type_error 316 when it turns
    // the list into text.
    broken[2]["name"] = "Bad \xff byte";
    StdoutCapture capture;
    Settings().Save(broken);
    const QStringList lines = Lines(capture.Finish());

    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("Cannot write settings: [json.exception.type_error.316]"),
             qPrintable(lines[0]));
    QCOMPARE(ReadBytes(File()), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"SchedulerSettings.json"});
  }

  void saveReportsFileThatCannotBeReplaced() {
    // A folder where the file should be: nothing can be renamed over it.
    QVERIFY(QDir().mkpath(File()));
    StdoutCapture capture;
    Settings().Save(FiveTasks());
    const QStringList lines = Lines(capture.Finish());
    QCOMPARE(lines.size(), 1);
    // The reason after the prefix comes from outside this code, so the check is only that there is
    // one.
    QVERIFY2(lines[0].startsWith("Cannot write settings: ") &&
                 lines[0].size() > QString("Cannot write settings: ").size(),
             qPrintable(lines[0]));
    QVERIFY(QFileInfo(File()).isDir());

    // Nor can it be read as a file: no content, no message, no kept copy.
    StdoutCapture load_capture;
    QVERIFY(Settings().Load().is_null());
    QCOMPARE(load_capture.Finish(), std::string());
    QVERIFY(!QFileInfo::exists(Kept()));
  }

  // No file is the normal state before a first save, not damage: null, no message and no folder
  // made.
  void loadWithoutFileIsNullAndSilent() {
    StdoutCapture capture;
    const json loaded = Settings().Load();
    QCOMPARE(capture.Finish(), std::string());
    QVERIFY(loaded.is_null());
    QVERIFY(!QFileInfo::exists(Folder()));
  }

  // What a load makes of each kind of content: the list it returns, and the
  // start of the message when it is damage (the file is then kept as .bad).
  void loadReadsContent_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");  // the result, serialised
    QTest::addColumn<QString>("message");      // the log line's start; empty: read without a fault
    QTest::addColumn<QString>("told");         // what the user is told, before where the file is kept

    // Stops before the kind of error on purpose: most damage is a parse error, but the number too
    // large in the last row is reported as another kind.
    const QString syntax = "Cannot read settings: [json.exception.";
    const QString trailing = "Cannot read settings: text follows the task list: [json.exception.parse_error.101]";
    const QString none = "no task was read; ";
    const QString one = "1 task was read; ";
    // An empty file gives null, not an empty list, and counts as damage.
    QTest::newRow("empty file") << QByteArray() << QByteArray("null") << syntax << none + "the file is empty";
    QTest::newRow("only white space") << QByteArray(" \n\t") << QByteArray("null") << syntax
                                      << none + "the file is empty";
    // White space after the list is no further text and brings no message.
    QTest::newRow("list and white space") << QByteArray("[{\"name\":\"a\"}]\n \t\n")
                                          << QByteArray("[{\"name\":\"a\"}]") << QString() << QString();
    QTest::newRow("text after the list") << QByteArray("[{\"name\":\"a\"}]\nnot json at all")
                                         << QByteArray("[{\"name\":\"a\"}]") << trailing
                                         << one + "more text follows the task list, at line 2, column 1";
    QTest::newRow("second list after the first") << QByteArray("[{\"name\":\"A\"}]\n  [{\"name\":\"B\"}]")
                                                 << QByteArray("[{\"name\":\"A\"}]") << trailing
                                                 << one + "more text follows the task list, at line 2, column 3";
    QTest::newRow("bare record") << QByteArray("{\"name\":\"solo\",\"run\":false}")
                                 << QByteArray("[{\"name\":\"solo\",\"run\":false}]") << QString() << QString();
    // The first object takes 15 characters and a space follows, so the second starts at column 17.
    // Only the first becomes a task.
    QTest::newRow("bare record and more text") << QByteArray("{\"name\":\"solo\"} {\"name\":\"two\"}")
                                               << QByteArray("[{\"name\":\"solo\"}]") << trailing
                                               << one + "more text follows the task list, at line 1, column 17";
    // Nothing of a task is no task: never a new one of defaults.
    QTest::newRow("object that is no record")
        << QByteArray("{\"k\":1}") << QByteArray("[]")
        << "Cannot read settings: the file holds an object with \"k\", which no task has"
        << none + "the file holds an object with \"k\", which no task has";
    // An object or a list without a record gives an empty list, while the single values further
    // down give null.
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("[]")
                                  << "Cannot read settings: the file holds an empty object, not a list of tasks"
                                  << none + "the file holds an empty object, not a list of tasks";
    QTest::newRow("list of an object that is no record")
        << QByteArray("[{\"a\":1}]") << QByteArray("[]")
        << "Cannot read settings: entry 1 has none of a task's members"
        << none + "entry 1 has none of a task's members";
    // Entries are counted from 1. A record whose one known member is null counts as having none,
    // so entry 3 is left out like the empty entry 2.
    QTest::newRow("a record and an object that is none")
        << QByteArray("[{\"name\":\"x\"},{},{\"name\":null}]") << QByteArray("[{\"name\":\"x\"}]")
        << "Cannot read settings: entry 2 has none of a task's members; entry 3 has none"
        << one + "entry 2 has none of a task's members; entry 3 has none of a task's members";
    QTest::newRow("true") << QByteArray("true") << QByteArray("null")
                          << "Cannot read settings: the file holds true or false, not a list of tasks"
                          << none + "the file holds true or false, not a list of tasks";
    QTest::newRow("0") << QByteArray("0") << QByteArray("null")
                       << "Cannot read settings: the file holds a number, not a list of tasks"
                       << none + "the file holds a number, not a list of tasks";
    QTest::newRow("text") << QByteArray("\"text\"") << QByteArray("null")
                          << "Cannot read settings: the file holds a text, not a list of tasks"
                          << none + "the file holds a text, not a list of tasks";
    QTest::newRow("null") << QByteArray("null") << QByteArray("null")
                          << "Cannot read settings: the file holds null, not a list of tasks"
                          << none + "the file holds null, not a list of tasks";
    QTest::newRow("[null]") << QByteArray("[null]") << QByteArray("[]")
                            << "Cannot read settings: entry 1 is null, not a task"
                            << none + "entry 1 is null, not a task";
    QTest::newRow("[1,2,3]") << QByteArray("[1,2,3]") << QByteArray("[]")
                             << "Cannot read settings: entry 1 is a number, not a task; entry 2 is a number, not a "
                                "task; entry 3 is a number, not a task"
                             << none + "entry 1 is a number, not a task; entry 2 is a number, not a task; entry 3 "
                                       "is a number, not a task";
    QTest::newRow("[[]]") << QByteArray("[[]]") << QByteArray("[]")
                          << "Cannot read settings: entry 1 is a list, not a task"
                          << none + "entry 1 is a list, not a task";
    // Entries 2, 4, 5 and 6 are no tasks. The message names three of them and only counts the
    // rest, which keeps it short for a badly damaged file.
    QTest::newRow("records among other values")
        << QByteArray("[{\"name\":\"a\"},\"x\",{\"name\":\"b\"},1,2,3]")
        << QByteArray("[{\"name\":\"a\"},{\"name\":\"b\"}]")
        << "Cannot read settings: entry 2 is a text, not a task; entry 4 is a number, not a task; entry 5 is a "
           "number, not a task; and 1 more"
        << "2 tasks were read; entry 2 is a text, not a task; entry 4 is a number, not a task; entry 5 is a "
           "number, not a task; and 1 more";
    // The load reports wrong types but returns the members as they stand; it does not remove or
    // mend them. Code that uses the list must still check each type.
    QTest::newRow("member of the wrong type")
        << QByteArray("[{\"name\":\"a\"},{\"name\":5,\"run\":\"yes\"}]")
        << QByteArray("[{\"name\":\"a\"},{\"name\":5,\"run\":\"yes\"}]")
        << "Cannot read settings: entry 2: \"name\" is a number, not a text; entry 2: \"run\" is a text, not true "
           "or false"
        << "2 tasks were read; entry 2: \"name\" is a number, not a text; entry 2: \"run\" is a text, not true "
           "or false";
    QTest::newRow("next run true or false")
        << QByteArray("[{\"name\":\"a\",\"next_run\":true}]") << QByteArray("[{\"name\":\"a\",\"next_run\":true}]")
        << "Cannot read settings: entry 1: \"next_run\" is true or false, not a number"
        << one + "entry 1: \"next_run\" is true or false, not a number";
    // The value is 2^64 - 1, which fits an unsigned 64-bit number but not the signed one a next
    // run is held in.
    QTest::newRow("next run beyond 64 bits")
        << QByteArray("[{\"next_run\":18446744073709551615}]")
        << QByteArray("[{\"next_run\":18446744073709551615}]")
        << "Cannot read settings: entry 1: \"next_run\" is outside the range of a 64-bit count"
        << one + "entry 1: \"next_run\" is outside the range of a 64-bit count";
    // Past the longest expression: never one, and the task drops it.
    const QByteArray past(1'048'577, 'x');
    // 1,048,577 bytes, one more than the limit of 1,048,576. The list still comes back with the
    // long text in it.
    QTest::newRow("expression past the longest")
        << "[{\"cron_line\":\"" + past + "\"}]" << "[{\"cron_line\":\"" + past + "\"}]"
        << "Cannot read settings: entry 1: \"cron_line\" is longer than the 1048576 bytes of an expression"
        << one + "entry 1: \"cron_line\" is longer than the 1048576 bytes of an expression";
    // A whole number written as 1.0, a negative next run and a member no task has are all accepted
    // in silence. The expected text differs from the input only in the order of its keys.
    QTest::newRow("members a task reads") << QByteArray("[{\"action\":1.0,\"next_run\":-5,\"extra\":[1]}]")
                                          << QByteArray("[{\"action\":1.0,\"extra\":[1],\"next_run\":-5}]")
                                          << QString() << QString();
    // Unlike "next_run", "action" may be true or false without a message.
    QTest::newRow("action true or false") << QByteArray("[{\"action\":true}]") << QByteArray("[{\"action\":true}]")
                                          << QString() << QString();
    // The JSON library refuses comments unless told otherwise, so the error lies at the very first
    // character.
    QTest::newRow("comment") << QByteArray("// tasks\n[]") << QByteArray("null") << syntax
                             << none + "the file is not readable as a task list from line 1, column 1 on";
    QTest::newRow("damage inside") << QByteArray("[{\"name\":\"a\"},\n {\"name\" \"b\"}]")
                                   << QByteArray("[{\"name\":\"a\"}]") << syntax
                                   << one + "the file is not readable as a task list from line 2, column 12 on";
    // Nine characters were read, so the break is at column 10, one past the last. The one complete
    // object has no member of a task and is left out.
    QTest::newRow("cut after the first record") << QByteArray("[{\"a\":1},") << QByteArray("[]") << syntax
                                                << none + "the file breaks off at line 1, column 10";
    QTest::newRow("cut after a key") << QByteArray("[{\"name\":\"a\"},\n{\"name\"")
                                     << QByteArray("[{\"name\":\"a\"}]") << syntax
                                     << one + "the file breaks off at line 2, column 8";
    QTest::newRow("cut inside a string") << QByteArray("[{\"name\":\"ab") << QByteArray("[]") << syntax
                                         << none + "the file breaks off at line 1, column 13";
    // A number at the very end may have lost digits: 17120 could be the start of a longer one. It
    // must not be taken as a value, and as the record holds nothing else, no task remains.
    QTest::newRow("cut inside a number") << QByteArray("[{\"next_run\":17120") << QByteArray("[]") << syntax
                                         << none + "the file breaks off at line 1, column 19";
    QTest::newRow("cut inside a fraction") << QByteArray("[{\"next_run\":1.5") << QByteArray("[]") << syntax
                                           << none + "the file breaks off at line 1, column 17";
    QTest::newRow("cut inside an exponent") << QByteArray("[{\"next_run\":1e+1") << QByteArray("[]") << syntax
                                            << none + "the file breaks off at line 1, column 18";
    // Members are ordered by key, so the member read last is not the last one.
    QTest::newRow("cut inside a number of a key read out of order")
        << QByteArray("[{\"next_run\":5,\"action\":12") << QByteArray("[{\"action\":null,\"next_run\":5}]") << syntax
        << one + "the file breaks off at line 1, column 27";
    QTest::newRow("cut inside a number after a later key's list")
        << QByteArray("{\"b\":[1,2],\"a\":3") << QByteArray("[]") << syntax
        << none + "the file breaks off at line 1, column 17";
    QTest::newRow("cut inside a number in a list") << QByteArray("[{\"a\":[1,23") << QByteArray("[]") << syntax
                                                   << none + "the file breaks off at line 1, column 12";
    // The text cut off ends in a digit, but the break is inside a string. The complete "action" of
    // 2 must not be mistaken for a number cut short.
    QTest::newRow("cut inside a string after a digit")
        << QByteArray("[{\"action\":2,\"cron_line\":\"0 30 7")
        << QByteArray("[{\"action\":2,\"cron_line\":null}]") << syntax
        << one + "the file breaks off at line 1, column 33";
    QTest::newRow("cut inside a string after a number and a digit")
        << QByteArray("[{\"a\":[5,\"x1") << QByteArray("[]") << syntax
        << none + "the file breaks off at line 1, column 13";
    // The space after the digits shows that the number was complete, so here, unlike in the row
    // without it, the value stays.
    QTest::newRow("cut after a number and a space")
        << QByteArray("[{\"next_run\":17120 ") << QByteArray("[{\"next_run\":17120}]") << syntax
        << one + "the file breaks off at line 1, column 20";
    QTest::newRow("cut inside a literal") << QByteArray("[{\"run\":tr") << QByteArray("[]") << syntax
                                          << none + "the file breaks off at line 1, column 11";
    QTest::newRow("stray number after a number") << QByteArray("[12 3]") << QByteArray("[]") << syntax
                                                 << none + "the file is not readable as a task list from line 1, "
                                                           "column 5 on";
    // Well-formed, but too large for a double. The library gives no line and column for this, so
    // the user's message has none either.
    QTest::newRow("number too large") << QByteArray("[1e999]") << QByteArray("[]") << syntax
                                      << none + "the file is not readable as a task list";
  }

  void loadReadsContent() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);
    QFETCH(QString, told);
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteBytes(File(), content));

    // One object for the whole test: the problem it reports and its leave to save over the file
    // both come from this load.
    SchedulerSettings settings = Settings();
    StdoutCapture capture;
    const json loaded = settings.Load();
    const QStringList lines = Lines(capture.Finish());

    QCOMPARE(QByteArray::fromStdString(loaded.dump()), expected);
    if (!message.isEmpty()) {
      // Damage prints two lines, first what is wrong and then where the copy lies, and the copy
      // must equal the file byte for byte.
      QCOMPARE(lines.size(), 2);
      QVERIFY2(lines[0].startsWith(message), qPrintable(lines[0]));
      QCOMPARE(lines[1], QString::fromStdString(KeptLine()));
      QCOMPARE(ReadBytes(Kept()), content);
      // For the panel, in plain words: what was read, why not the rest, and
      // where the copy lies; never the library's own text.
      QCOMPARE(QString::fromStdString(settings.ReadProblem()),
               "Cannot read all of the task file: " + told + ". The file as it was is kept as " + Kept() + ".");
    } else {
      QCOMPARE(lines, QStringList());
      QVERIFY(!QFileInfo::exists(Kept()));
      QCOMPARE(settings.ReadProblem(), std::string());
    }
    // Loading never changes the file itself; damaged or not, it is still there as it was.
    QCOMPARE(ReadBytes(File()), content);

    // The copy taken, saves go on; a lone record comes back as a list of one.
    StdoutCapture save_capture;
    // Null is no list to save, so an empty one takes its place.
    QVERIFY(settings.Save(loaded.is_null() ? json::array() : loaded));
    QCOMPARE(save_capture.Finish(), std::string());
    // The save replaces the damaged file but must leave the copy alone, as it is now the last
    // place where the lost text exists.
    if (!message.isEmpty()) QCOMPARE(ReadBytes(Kept()), content);
    if (loaded.is_array()) QCOMPARE(json::parse(ReadBytes(File()).toStdString()), loaded);
  }

  // What another program writes is never saved over without a copy; the
  // object's own saves, a rename of a new file into place, are no change.
  void saveHoldsBackFromAnotherProgramsChange() {
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteBytes(File(), "[]"));
    SchedulerSettings settings = Settings();
    // Before the first load there is nothing to compare the file with, so no change is reported.
    QVERIFY(!settings.ChangedElsewhere());  // nothing seen yet
    settings.Load();
    QVERIFY(!settings.ChangedElsewhere());
    QVERIFY(settings.Save(FiveTasks()));
    QVERIFY(!settings.ChangedElsewhere());
    QVERIFY(settings.Save(FiveTasks()));

    // The same size as what was there: the times and the inode tell.
    const QByteArray theirs = ReadBytes(File()).replace("Task", "Hand");
    QVERIFY(WriteBytes(File(), theirs));
    QVERIFY(settings.ChangedElsewhere());
    StdoutCapture capture;
    // A plain save gives way: it returns false, says why, and neither touches the file nor makes a
    // copy.
    QVERIFY(!settings.Save(json::array()));
    QCOMPARE(Lines(capture.Finish()), QStringList({"Not saving: " + File() + " was changed by another program"}));
    QCOMPARE(ReadBytes(File()), theirs);
    QVERIFY(!QFileInfo::exists(File() + ".changed"));

    StdoutCapture copy_capture;
    // With kKeepACopy the save goes through, but the other program's version is put aside first.
    // After that the object's own file is the one it knows, so no change is reported.
    QVERIFY(settings.Save(json::array(), SchedulerSettings::OverChanges::kKeepACopy));
    QCOMPARE(Lines(copy_capture.Finish()),
             QStringList({"Kept the task file as another program left it as " + File() + ".changed"}));
    QCOMPARE(QString::fromStdString(settings.TheirsCopy()), File() + ".changed");
    QCOMPARE(ReadBytes(File() + ".changed"), theirs);
    QCOMPARE(ReadBytes(File()), QByteArray("[]"));
    QVERIFY(!settings.ChangedElsewhere());

    // A file put where there was none is a change; one that went is not.
    QVERIFY(QFile::remove(File()));
    QVERIFY(!settings.ChangedElsewhere());
    QVERIFY(settings.Save(json::array()));
    QVERIFY(QFile::remove(File()));
    // This object has seen that there is no file. One that turns up later was put there by someone
    // else and must not be overwritten unseen.
    SchedulerSettings fresh = Settings();
    fresh.Load();
    QVERIFY(WriteBytes(File(), theirs));
    QVERIFY(fresh.ChangedElsewhere());
  }

  // Without its copy, a damaged file must not be saved over.
  void damagedFileThatCannotBeKeptIsNotReplaced() {
    QVERIFY(QDir().mkpath(Kept()));  // a folder: no file can be renamed over it
    QVERIFY(WriteBytes(File(), "[{\"name\":\"a\"}] [{\"name\":\"b\"}]"));
    SchedulerSettings settings = Settings();

    StdoutCapture capture;
    // Failing to make the copy does not lose what could be read: the first list is still returned.
    QCOMPARE(QByteArray::fromStdString(settings.Load().dump()), QByteArray("[{\"name\":\"a\"}]"));
    settings.Save(FiveTasks());
    const QStringList lines = Lines(capture.Finish());

    // Three lines, in this order: the damage, the copy that failed, and the save refused because
    // of it.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("Cannot read settings: text follows the task list"), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("Cannot keep unreadable settings file as " + Kept() + ": "), qPrintable(lines[1]));
    QCOMPARE(lines[2], "Cannot write settings: " + File() + " could not be read, nor kept as " + Kept() +
                           ", so it is left as it is");
    QCOMPARE(ReadBytes(File()), QByteArray("[{\"name\":\"a\"}] [{\"name\":\"b\"}]"));
    // The panel's user must learn that changes are no longer saved, not just that the file was
    // damaged.
    QVERIFY(QString::fromStdString(settings.ReadProblem()).contains("changes are not saved"));
  }

  // Larger than any task list: refused unread and kept; a file that grows
  // (or, as /proc files do, reports no size) is read no further than the bound.
  void loadRefusesFileOverTheBound_data() {
    QTest::addColumn<std::size_t>("bound");
    QTest::addColumn<QString>("target");  // the settings file links here; empty: a file of bound + 1 bytes
    // The first row uses the real bound, which shows that it holds as built; the others set a
    // small one to stay quick.
    QTest::newRow("sparse file just over the real bound") << SchedulerSettings::kMaxFileBytes << QString();
    QTest::newRow("one byte over a small bound") << std::size_t{100} << QString();
    // Files under /proc report a size of 0, so a check of the size alone would let this one
    // through. The bound must also hold for the bytes actually read.
    QTest::newRow("file that reports no size") << std::size_t{100} << QString("/proc/self/maps");
  }

  void loadRefusesFileOverTheBound() {
    QFETCH(std::size_t, bound);
    QFETCH(QString, target);
    SchedulerSettingsTestAccess::Bound limit(bound);
    QVERIFY(QDir().mkpath(Folder()));
    if (target.isEmpty()) {
      QFile file(File());
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The file starts like a list, so it is refused for its size and not for its first
      // character.
      QVERIFY(file.write("[") == 1);
      QVERIFY(file.resize(static_cast<qint64>(bound) + 1));  // a hole: nothing to write
    } else {
      QVERIFY(QFile::link(target, File()));
    }
    const QFileInfo before(File());
    SchedulerSettings settings = Settings();

    StdoutCapture capture;
    QVERIFY(settings.Load().is_null());
    settings.Save(FiveTasks());
    const QStringList lines = Lines(capture.Finish());

    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "Cannot read settings: " + File() + " is larger than " + QString::number(bound) +
                           " bytes, more than any task list needs");
    QVERIFY2(lines[1].startsWith("Cannot write settings: "), qPrintable(lines[1]));
    // No copy is made: the file is too large, not damaged, and stays in its place. The save that
    // follows must refuse instead.
    QVERIFY(!QFileInfo::exists(Kept()));
    QCOMPARE(QFileInfo(File()).size(), before.size());
    // A save that renames a new file into place would replace the link by a regular file, so the
    // link still being there shows that nothing was written.
    QVERIFY(QFileInfo(File()).isSymLink() == !target.isEmpty());
    QVERIFY(QString::fromStdString(settings.ReadProblem()).contains("left as it is"));
  }

  void loadReadsFileAtTheBound() {
    // 98 spaces and two brackets make 100 bytes, exactly the bound set below. The limit is the
    // largest size allowed, not the first one refused.
    const QByteArray content = QByteArray("[") + QByteArray(98, ' ') + "]";
    SchedulerSettingsTestAccess::Bound limit(static_cast<std::size_t>(content.size()));
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteBytes(File(), content));
    StdoutCapture capture;
    QCOMPARE(Settings().Load(), json::array());
    QCOMPARE(capture.Finish(), std::string());
  }

  // A list longer than the panel can hold is refused whole, as a file too
  // large is: nothing read, nothing kept as damaged, nothing saved over it.
  void loadRefusesMoreTasksThanThePanelHolds_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    QTest::newRow("as many as it holds") << QByteArray("[{\"name\": \"a\"}, {\"name\": \"b\"}, {\"name\": \"c\"}]") << false;
    QTest::newRow("one more") << QByteArray("[{\"name\": \"a\"}, {\"name\": \"b\"}, {\"name\": \"c\"}, {\"name\": \"d\"}]")
                              << true;
    // What counts is the number of entries, not of usable tasks: one record, one list, one text
    // and one number make four, over the limit of three.
    QTest::newRow("one more, not all of them tasks") << QByteArray("[{\"name\": \"a\"}, [1, 2, 3], \"b\", 4]") << true;
    // Four entries are complete before the cut, so the file is refused as too long and not
    // reported as damaged.
    QTest::newRow("one more, the text cut short") << QByteArray("[{\"name\": \"a\"}, 1, 2, 3, {\"na") << true;
    // A lone record has four members here, but they are not entries of a list and must not count
    // as tasks.
    QTest::newRow("members of one task") << QByteArray("{\"name\": \"a\", \"run\": false, \"action\": 1, \"cron_line\": \"* * * * * ?\"}")
                                         << false;
  }
  void loadRefusesMoreTasksThanThePanelHolds() {
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    SchedulerSettingsTestAccess::TaskBound limit(3);
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteBytes(File(), content));
    SchedulerSettings settings = Settings();

    StdoutCapture capture;
    const json read = settings.Load();
    // A list within the limit only has to load without a problem. The checks after this are about
    // refusal.
    if (!refused) {
      QVERIFY(!read.is_null());
      QVERIFY(settings.ReadProblem().empty());
      return;
    }
    // Must be the object that did the load, since it is the one that knows the file was refused.
    settings.Save(FiveTasks());
    const QStringList lines = Lines(capture.Finish());
    QVERIFY(read.is_null());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "Cannot read settings: " + File() + " lists more than 3 tasks, more than the panel can hold");
    QVERIFY2(lines[1].startsWith("Cannot write settings: "), qPrintable(lines[1]));
    QVERIFY(!QFileInfo::exists(Kept()));
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QVERIFY(QString::fromStdString(settings.ReadProblem()).contains("left as it is"));
  }

  void loadReplacesOlderKeptCopy() {
    QVERIFY(QDir().mkpath(Folder()));
    // The older copy is longer than the new content, so any of it left over would show.
    QVERIFY(WriteBytes(Kept(), "an older unreadable file, longer than the new one"));
    QVERIFY(WriteBytes(File(), "[{"));
    StdoutCapture capture;
    Settings().Load();
    capture.Finish();
    QCOMPARE(ReadBytes(Kept()), QByteArray("[{"));
  }

  // Every prefix of a saved file: the message, the kept copy, and every record
  // that lies wholly inside the prefix returned intact.
  void loadFileCutAtEveryOffset() {
    const json tasks = FiveTasks();
    Settings().Save(tasks);
    const QByteArray full = ReadBytes(File());
    QVERIFY(full.size() > 100);

    // Offset just past the closing brace of each record.
    std::vector<int> record_ends;
    // The pattern is the line break, four spaces and a closing brace, 6 characters in all, so its
    // place plus 6 is the offset just past a record. Braces at other depths do not match.
    for (int from = 0; (from = full.indexOf("\n    }", from)) >= 0; from += 6)
      record_ends.push_back(from + 6);
    QCOMPARE(record_ends.size(), tasks.size());

    // The last cut leaves out just the closing bracket. Even then the file is damaged, though all
    // records are complete.
    for (int cut = 0; cut < full.size(); ++cut) {
      const QByteArray prefix = full.left(cut);
      QVERIFY(WriteBytes(File(), prefix));
      StdoutCapture capture;
      const json loaded = Settings().Load();
      const QStringList lines = Lines(capture.Finish());
      const QByteArray where = "cut at " + QByteArray::number(cut) + ": " + QByteArray::fromStdString(loaded.dump());

      QVERIFY2(lines.size() == 2, where.constData());
      QVERIFY2(lines[0].startsWith("Cannot read settings: [json.exception.parse_error.101]"), where.constData());
      QVERIFY2(lines[1] == QString::fromStdString(KeptLine()), where.constData());
      QVERIFY2(ReadBytes(Kept()) == prefix, where.constData());

      // With nothing in the file the result is null and not a list, so the checks on records do
      // not apply.
      if (cut == 0) {
        QVERIFY2(loaded.is_null(), where.constData());
        continue;
      }
      QVERIFY2(loaded.is_array() && loaded.size() <= tasks.size(), where.constData());
      size_t complete = 0;
      while (complete < record_ends.size() && record_ends[complete] <= cut) ++complete;
      // Counts the records that end at or before the cut: with ends at 100 and 200, a cut at 150
      // gives one complete record. The load may return one more, the record the cut went through.
      QVERIFY2(loaded.size() >= complete, where.constData());
      for (size_t i = 0; i < loaded.size(); ++i) {
        if (i < complete) {
          QVERIFY2(loaded[i] == tasks[i], where.constData());
          continue;
        }
        // The one record the cut went through: what it holds was read in full.
        QVERIFY2(i + 1 == loaded.size() && loaded[i].is_object(), where.constData());
        for (const auto& [key, value] : loaded[i].items()) {
          QVERIFY2(tasks[i].contains(key), where.constData());
          // A member whose value was cut may be null, but never a wrong value that looks right,
          // such as a number without its last digits.
          QVERIFY2(value.is_null() || value == tasks[i][key], where.constData());
        }
      }
    }
  }

  void loadLargeFile() {
    json tasks = json::array();
    // The list grows in steps of 5000 because turning it into text is slow: the size is worked out
    // only when the count divides by 5000, and the loop ends at the first such count with at least
    // 10 million bytes.
    for (int i = 0; tasks.size() % 5000 != 0 || tasks.dump(4).size() < 10'000'000; ++i)
      tasks.push_back(Record(i % 3, "*/5 * * * * ?", "Task " + std::to_string(i) + " \xc3\xa9t\xc3\xa9",
                             1712000000000000 + i, i % 2 == 0, i % 3 == 1 ? nullptr : "Profile"));
    Settings().Save(tasks);
    QVERIFY(QFileInfo(File()).size() >= 10'000'000);

    StdoutCapture capture;
    const json loaded = Settings().Load();
    QCOMPARE(capture.Finish(), std::string());
    QVERIFY(loaded == tasks);
  }

  void longValuesSurviveSaveAndLoad() {
    json tasks = FiveTasks();
    // Long, but well below the limit of an expression, so it must come back whole and without a
    // message.
    tasks[0]["cron_line"] = std::string(40'000, '1') + " * * * * ?";
    tasks[1]["name"] = std::string(40'000, 'n') + "\xc3\xa9";
    StdoutCapture capture;
    Settings().Save(tasks);
    const json loaded = Settings().Load();
    QCOMPARE(capture.Finish(), std::string());
    QVERIFY(loaded == tasks);
  }

  void withoutHostNothingIsWrittenOrRead() {
    SchedulerSettings none(nullptr);
    const QString previous = QDir::currentPath();
    // Without a host the folder is an empty path, and a file name joined to it would land in the
    // current directory. The test therefore moves to the empty temporary folder, where such a file
    // would be seen.
    QVERIFY(QDir::setCurrent(host_->TempPath()));

    StdoutCapture capture;
    const bool created = none.CreateSettingsDirectory();
    none.Save(FiveTasks());
    const json loaded = none.Load();
    const std::string printed = capture.Finish();
    // The directory is put back before the checks, because a failed check returns at once and
    // would leave later tests in the wrong place.
    QVERIFY(QDir::setCurrent(previous));

    QVERIFY(none.SettingsFolder().empty());
    QVERIFY(!created);
    QVERIFY(loaded.is_null());
    QCOMPARE(printed, std::string());
    QCOMPARE(QDir(host_->TempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
};

// Nothing here makes a widget, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
