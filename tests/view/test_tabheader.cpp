// The tab header: its glyphs and tooltips, the requests its clicks and edits
// send, the presses it reports, its fixed width, the name shown from its
// beginning with the whole of it as tooltip, the focus reports of its
// name field, and its controls' names and order for assistive technology.
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include "EditableLabel.h"
#include "LumoraPluginsFont.h"
#include "ShownToolTip.h"
#include "TabHeader.h"

namespace {

// Private-use code points, which carry no meaning outside the icon font set on the buttons. They
// must equal the ones the header uses.
const QString kRunning = QString(QChar(0xE0F0));
const QString kStopped = QString(QChar(0xE0F1));
const QString kClose = QString(QChar(0xE03D));

// A shown, active window holding the widget under test and a second field to
// which the focus can move.
struct FocusWindow {
  QWidget window;
  QLineEdit* other = nullptr;

  // The layout makes the window the parent of the given widget, and the window deletes it in the
  // end. The widget therefore has to come from new and must not be deleted by the test; one on the
  // stack would be destroyed twice.
  explicit FocusWindow(QWidget* under_test) {
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(under_test);
    other = new QLineEdit(&window);
    layout->addWidget(other);
    window.resize(600, 60);
  }
  // Keyboard focus is only given within an active window, so tests that move the focus check this
  // result first. False means the window did not become active within ten seconds.
  bool Show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 10000);
  }
};

// Where the field draws its cursor once it has painted itself: a field
// scrolls its text to keep the cursor in view.
int PaintedCursorX(QLineEdit* field) {
  // The picture is thrown away; grabbing it forces a paint, and painting is what brings the
  // field's scroll position up to date. Without it the rectangle could belong to the text before
  // the last change.
  field->grab();
  return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Far wider than the 200 pixel header. It must begin with "Wake-up", seven characters, because one
// test sets that part by program and types the rest from position 7.
const QString kLongName = QStringLiteral("Wake-up light for the whole flat, slowly brightening");

}  // namespace

class TestTabHeader : public QObject {
  Q_OBJECT

 private slots:
  // Before the first report of a state the header claims neither running nor stopped: a dash, and
  // no tooltip.
  void freshHeaderShowsDashAndCloseGlyph() {
    TabHeader header(nullptr);
    auto* start_stop = header.findChild<QToolButton*>("start_stop");
    auto* close = header.findChild<QToolButton*>("close");
    auto* editor = header.findChild<EditableLabel*>("editor");
    QVERIFY(start_stop && close && editor);
    QCOMPARE(header.objectName(), QString("TabHeader"));
    QCOMPARE(start_stop->text(), QString("-"));
    QCOMPARE(close->text(), kClose);
    QCOMPARE(start_stop->font(), LumoraPluginsFont::GetFont());
    QCOMPARE(close->font(), LumoraPluginsFont::GetFont());
    QCOMPARE(start_stop->toolTip(), QString());
    QCOMPARE(close->toolTip(), QString());
  }

  // Each row is a series of reported states, and the last one decides. "Running twice" still ends
  // as running, which shows that the call sets the state it is given and does not flip the former
  // one.
  void runningIndicator_data() {
    QTest::addColumn<QList<bool>>("states");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("accessible_name");
    QTest::newRow("running") << QList<bool>{true} << kRunning << "Started" << "Stop task";
    QTest::newRow("stopped") << QList<bool>{false} << kStopped << "Stopped" << "Start task";
    QTest::newRow("running then stopped") << QList<bool>{true, false} << kStopped << "Stopped" << "Start task";
    QTest::newRow("stopped then running") << QList<bool>{false, true} << kRunning << "Started" << "Stop task";
    QTest::newRow("running twice") << QList<bool>{true, true} << kRunning << "Started" << "Stop task";
  }

  void runningIndicator() {
    QFETCH(QList<bool>, states);
    QFETCH(QString, glyph);
    QFETCH(QString, tooltip);
    QFETCH(QString, accessible_name);
    TabHeader header(nullptr);
    for (bool running : states) header.ToogleRunningIndicator(running);
    auto* start_stop = header.findChild<QToolButton*>("start_stop");
    QCOMPARE(start_stop->text(), glyph);
    QCOMPARE(start_stop->toolTip(), tooltip);
    // The state belongs to the start/stop button; the close button keeps its glyph.
    QCOMPARE(header.findChild<QToolButton*>("close")->text(), kClose);
    // Assistive technology is told what a press does, not the glyph.
    QCOMPARE(QAccessible::queryAccessibleInterface(start_stop)->text(QAccessible::Name), accessible_name);
  }

  void controlsNamedAndReachedAsDrawn() {
    auto* header = new TabHeader(nullptr);
    header->Rename("Lights Off");
    header->ToogleRunningIndicator(false);
    FocusWindow window(header);
    QVERIFY(window.Show());
    auto* start_stop = header->findChild<QToolButton*>("start_stop");
    auto* editor = header->findChild<EditableLabel*>("editor");
    auto* close = header->findChild<QToolButton*>("close");
    // The positions come from the layout, so they mean something only once the window has been
    // shown.
    QVERIFY(start_stop->x() < editor->x() && editor->x() < close->x());

    QAccessibleInterface* header_interface = QAccessible::queryAccessibleInterface(header);
    // Exactly the three controls, so no helper widget turns up for a screen reader. The loop then
    // compares their order with the order on screen, left to right.
    QCOMPARE(header_interface->childCount(), 3);
    const QList<QWidget*> drawn{start_stop, editor, close};
    const QStringList names{"Start task", "Task name", "Close task"};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(header_interface->child(i)->object(), static_cast<QObject*>(drawn[i]));
      QCOMPARE(header_interface->child(i)->text(QAccessible::Name), names[i]);
    }
    QCOMPARE(header_interface->child(1)->text(QAccessible::Value), QString("Lights Off"));

    // From the first control, two Tab presses have to visit the other two in the drawn order.
    start_stop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start_stop, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(close));
  }

  void buttonClicksSendOneRequest_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("initial");  // -1: never set, 0: stopped, 1: running
    QTest::addColumn<int>("start_stops");
    QTest::addColumn<int>("closes");
    QTest::newRow("start/stop, fresh") << "start_stop" << -1 << 1 << 0;
    QTest::newRow("start/stop, running") << "start_stop" << 1 << 1 << 0;
    QTest::newRow("start/stop, stopped") << "start_stop" << 0 << 1 << 0;
    QTest::newRow("close") << "close" << 1 << 0 << 1;
  }

  void buttonClicksSendOneRequest() {
    QFETCH(QString, button);
    QFETCH(int, initial);
    QFETCH(int, start_stops);
    QFETCH(int, closes);
    TabHeader header(nullptr);
    // With -1 the call is skipped, so the button is clicked while it still shows its first dash.
    if (initial >= 0) header.ToogleRunningIndicator(initial == 1);
    auto* start_stop = header.findChild<QToolButton*>("start_stop");
    const QString glyph_before = start_stop->text();
    const QString tooltip_before = start_stop->toolTip();
    // The spies are created after the set-up, so they count only what the click causes. The rename
    // spy makes sure that pressing a button does not count as finishing an edit.
    QSignalSpy start_stop_spy(&header, &TabHeader::StartStopRequest);
    QSignalSpy close_spy(&header, &TabHeader::CloseRequest);
    QSignalSpy rename_spy(&header, &TabHeader::RenameRequest);

    QTest::mouseClick(header.findChild<QToolButton*>(button), Qt::LeftButton);

    QCOMPARE(start_stop_spy.count(), start_stops);
    QCOMPARE(close_spy.count(), closes);
    QCOMPARE(rename_spy.count(), 0);
    // The glyph follows the task's reported state, never the click.
    QCOMPARE(start_stop->text(), glyph_before);
    QCOMPARE(start_stop->toolTip(), tooltip_before);
  }

  // Rename brings a name in and RenameRequest sends one out. If the first caused the second, an
  // owner that answers requests with Rename would be asked again by its own answer.
  void renameFromProgramSendsNothing() {
    TabHeader header(nullptr);
    QSignalSpy rename_spy(&header, &TabHeader::RenameRequest);
    // C3 A9 is the UTF-8 form of é. The hex escape ends before the t because t is no hex digit; a
    // letter from a to f in its place would be read as part of the number.
    header.Rename("Morning \xc3\xa9t\xc3\xa9");
    QCOMPARE(header.findChild<EditableLabel*>("editor")->text(), QString::fromUtf8("Morning \xc3\xa9t\xc3\xa9"));
    QCOMPARE(rename_spy.count(), 0);
  }

  // Both ways to finish an edit, each with and without a change. An unchanged name is sent as
  // well, so whoever receives the request cannot take it as proof of a new name.
  void finishingEditSendsRename_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("press_return");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leave unchanged") << "" << false << "Morning";
    QTest::newRow("return unchanged") << "" << true << "Morning";
    QTest::newRow("type and leave") << " lights" << false << "Morning lights";
    QTest::newRow("type and return") << " lights" << true << "Morning lights";
  }

  void finishingEditSendsRename() {
    QFETCH(QString, typed);
    QFETCH(bool, press_return);
    QFETCH(QString, expected);
    auto* header = new TabHeader(nullptr);
    FocusWindow window(header);
    header->Rename("Morning");
    QVERIFY(window.Show());
    auto* editor = header->findChild<EditableLabel*>("editor");
    QSignalSpy rename_spy(header, &TabHeader::RenameRequest);

    editor->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 10000);
    // Puts the cursor behind "Morning" with nothing selected, so the typed " lights" is added to
    // the name instead of replacing it.
    editor->end(false);
    if (!typed.isEmpty()) QTest::keyClicks(editor, typed);
    if (press_return)
      QTest::keyClick(editor, Qt::Key_Return);
    else
      window.other->setFocus();

    // The request may follow the focus change with a delay, so it is waited for. The count has to
    // be one for either way of finishing.
    QTRY_COMPARE_WITH_TIMEOUT(rename_spy.count(), 1, 10000);
    QCOMPARE(rename_spy.at(0).at(0).toString(), expected);
  }

  void widthStaysFixed_data() {
    QTest::addColumn<int>("name_length");
    QTest::newRow("empty name") << 0;
    QTest::newRow("short name") << 5;
    // 2000 wide letters would ask for many times the 200 pixels, so a width that followed the name
    // would show here.
    QTest::newRow("very long name") << 2000;
  }

  void widthStaysFixed() {
    QFETCH(int, name_length);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* header = new TabHeader(nullptr);
    layout->addWidget(header);
    header->Rename(QString(name_length, QChar('W')));
    // Much more room than the header needs: a width that could grow would take some of it.
    window.resize(1500, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
    QCOMPARE(header->width(), 200);
    QCOMPARE(header->minimumWidth(), 200);
    QCOMPARE(header->maximumWidth(), 200);

    // Alone, sized to its contents, it keeps the same width.
    TabHeader alone(nullptr);
    alone.Rename(QString(name_length, QChar('W')));
    alone.adjustSize();
    QCOMPARE(alone.width(), 200);
  }

  void longNameShowsItsBeginning_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("set by the program") << "program";
    QTest::newRow("typed, then the focus leaves") << "leave";
    QTest::newRow("typed, then Return") << "return";
  }
  void longNameShowsItsBeginning() {
    QFETCH(QString, how);
    auto* header = new TabHeader(nullptr);
    FocusWindow window(header);
    QVERIFY(window.Show());
    auto* editor = header->findChild<EditableLabel*>("editor");
    QSignalSpy rename_spy(header, &TabHeader::RenameRequest);

    if (how == "program") {
      header->Rename(kLongName);
      QCOMPARE(rename_spy.count(), 0);
    } else {
      header->Rename("Wake-up");
      editor->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 10000);
      editor->end(false);
      // Types what follows "Wake-up", starting with the space, so the field ends up with exactly
      // kLongName.
      QTest::keyClicks(editor, kLongName.mid(7));
      // While typing, the end is in view: the measure tells the two apart.
      QVERIFY(PaintedCursorX(editor) > editor->width() / 2);
      QCOMPARE(editor->toolTip(), kLongName);
      if (how == "return")
        QTest::keyClick(editor, Qt::Key_Return);
      else
        window.other->setFocus();
      QTRY_COMPARE_WITH_TIMEOUT(rename_spy.count(), 1, 10000);
    }

    QCOMPARE(editor->text(), kLongName);
    // The cursor at 0 is what makes the field scroll back to the beginning of the name.
    QCOMPARE(editor->cursorPosition(), 0);
    // Less than a quarter of the width, not exactly 0, as the frame and margins push the cursor a
    // little to the right.
    QVERIFY(PaintedCursorX(editor) < editor->width() / 4);
    QCOMPARE(editor->toolTip(), kLongName);
    QCOMPARE(header->width(), 200);
  }

  void toolTipShowsTheWholeName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << kLongName;
    // Qt shows a tooltip that looks like markup as rich text. Passed on as it is, this name would
    // lose its tags and read "Desk & fan" in bold.
    QTest::newRow("looks like markup") << QString("<b>Desk</b> & fan");
    QTest::newRow("empty") << QString();
  }
  void toolTipShowsTheWholeName() {
    QFETCH(QString, name);
    TabHeader header(nullptr);
    header.Rename(name);
    const QString tooltip = header.findChild<EditableLabel*>("editor")->toolTip();
    QCOMPARE(tooltiptest::Shown(tooltip), name);
    // The other half of the rule: a name that does not look like markup must stay unescaped, since
    // a plain tooltip would show an escaped & as the letters "&amp;".
    if (!Qt::mightBeRichText(name)) QCOMPARE(tooltip, name);
  }

  void pressAnywhereIsReportedOnce_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("name field") << "editor";
    QTest::newRow("start/stop button") << "start_stop";
    QTest::newRow("close button") << "close";
    QTest::newRow("between button and name") << "gap";
  }
  void pressAnywhereIsReportedOnce() {
    QFETCH(QString, where);
    auto* header = new TabHeader(nullptr);
    FocusWindow window(header);
    header->Rename("Desk");
    header->ToogleRunningIndicator(false);
    QVERIFY(window.Show());
    // The focus starts elsewhere, so for the name field the last check can pass only if the click
    // moved it.
    window.other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(window.other->hasFocus(), 10000);
    QSignalSpy pressed(header, &TabHeader::Pressed);
    QSignalSpy start_stops(header, &TabHeader::StartStopRequest);
    QSignalSpy closes(header, &TabHeader::CloseRequest);

    QWidget* target = header;
    QPoint at;
    if (where == "gap") {
      // right() is the button's last pixel column, so adding 3 lands just beyond its edge. The
      // childAt check then fails the test if the gap is too narrow and the point lies on a
      // control.
      at = QPoint(header->findChild<QToolButton*>("start_stop")->geometry().right() + 3, header->height() / 2);
      QVERIFY(!header->childAt(at));
    } else {
      target = header->findChild<QWidget*>(where);
      at = target->rect().center();
    }
    // The click goes straight to the child, so the header has to learn of presses that are not
    // addressed to itself.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);

    // Exactly one, even where a press could reach the header twice, once through the child and
    // once passed on to the parent.
    QCOMPARE(pressed.count(), 1);
    // The press goes on to do what it does there.
    QCOMPARE(start_stops.count(), where == "start_stop" ? 1 : 0);
    QCOMPARE(closes.count(), where == "close" ? 1 : 0);
    if (where == "editor") QTRY_VERIFY_WITH_TIMEOUT(header->findChild<EditableLabel*>("editor")->hasFocus(), 10000);
  }

  void nameFieldReportsFocus() {
    auto* label = new EditableLabel(nullptr);
    FocusWindow window(label);
    QVERIFY(window.Show());
    // The field under test may get the focus when the window opens. Moving it away before the spy
    // exists makes the count start at zero, with the field unfocused.
    window.other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(window.other->hasFocus(), 10000);
    QSignalSpy focus_spy(label, &EditableLabel::Focussed);

    // A click that gives the focus reports it twice: the focus, then the press.
    QTest::mouseClick(label, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(focus_spy.count(), 2, 10000);
    QVERIFY(label->hasFocus());
    // The argument tells whether the field has the focus: true on gaining it and on a press, false
    // on losing it.
    QCOMPARE(focus_spy.at(0).at(0).toBool(), true);
    QCOMPARE(focus_spy.at(1).at(0).toBool(), true);

    // Every further press reports again, though the focus does not change.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(focus_spy.count(), 3);
    QCOMPARE(focus_spy.at(2).at(0).toBool(), true);

    window.other->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(focus_spy.count(), 4, 10000);
    QCOMPARE(focus_spy.at(3).at(0).toBool(), false);
    QVERIFY(!label->hasFocus());
    QCOMPARE(focus_spy.count(), 4);

    // Focus that arrives without a press reports once.
    label->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(focus_spy.count(), 5, 10000);
    QCOMPARE(focus_spy.at(4).at(0).toBool(), true);
    QVERIFY(label->hasFocus());
  }

  void nameFieldShowsItsBeginningOnceTheFocusLeaves() {
    auto* label = new EditableLabel(nullptr);
    FocusWindow window(label);
    label->setText(kLongName);
    QVERIFY(window.Show());
    label->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(label->hasFocus(), 10000);
    label->end(false);

    // The field's own context menu takes the focus for a while: editing goes on.
    QFocusEvent to_popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(label, &to_popup);
    QCOMPARE(label->cursorPosition(), kLongName.size());

    window.other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!label->hasFocus(), 10000);
    QCOMPARE(label->cursorPosition(), 0);
  }

  void typingReportsTheNameAsItIsTyped() {
    TabHeader header(nullptr);
    header.Rename("Morning");
    auto* editor = header.findChild<EditableLabel*>("editor");
    QSignalSpy edited(&header, &TabHeader::NameEdited);
    QSignalSpy rename_spy(&header, &TabHeader::RenameRequest);
    editor->end(false);
    QTest::keyClicks(editor, " on");
    // One report for each of the three typed characters, the space included, with the whole name
    // so far as its argument.
    QCOMPARE(edited.count(), 3);
    QCOMPARE(edited.last().at(0).toString(), QString("Morning on"));
    // No Enter, no focus change: the editing has not finished.
    QCOMPARE(rename_spy.count(), 0);

    // The task's answer, the same name, leaves the typing where it is.
    header.Rename("Morning on");
    // 10 is the length of "Morning on". Had the same name sent the cursor to 0, the next letter
    // would give "eMorning on".
    QCOMPARE(editor->cursorPosition(), 10);
    QTest::keyClicks(editor, "e");
    QCOMPARE(editor->text(), QString("Morning one"));
    // A name from the program is no edit.
    header.Rename("Evening");
    // Three characters and the "e" make four; the name set by the program adds none. As it differs
    // from the text shown, it does move the cursor to the beginning.
    QCOMPARE(edited.count(), 4);
    QCOMPARE(editor->cursorPosition(), 0);
  }

  void nameFieldIsAPlainLineEdit() {
    EditableLabel label(nullptr);
    label.setText("Evening");
    // The bare field keeps the cursor behind the text after setText, so the mark is appended.
    // Showing a name set by the program from its beginning is done by the header's Rename, not by
    // setText.
    QTest::keyClicks(&label, "!");
    QCOMPARE(label.text(), QString("Evening!"));
    QVERIFY(!label.isReadOnly());
    QVERIFY(label.hasFrame());
  }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class; without it the signals and slots machinery would be missing at link time.
QTEST_MAIN(TestTabHeader)
#include "test_tabheader.moc"
