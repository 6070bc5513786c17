#!/usr/bin/python3
"""Walks the scheduler panel of a running lumora-host through the
accessibility bus, as a screen reader meets it, and prints what it finds.

Prints the tree under the panel's tab bar (each tab with the controls in it),
then presses Space on the first task's start/stop button and types a digit
that makes the shown task's expression rejected, printing the accessible
events that came and what the controls say afterwards. Run by
scripts/a11y-walk.sh, which starts the host on a private accessibility bus;
exits with 2 when the host does not show up on the bus.
"""

import sys
import time

import pyatspi

from atspi_tree import APP_NAME, application, find
from gi.repository import GLib

EVENTS = [
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:state-changed",
    "object:text-changed",
    "focus:",
]


def describe(acc):
    """One line: role, name, description, the states worth reading."""
    states = acc.getState().getStates()
    shown = [pyatspi.stateToString(s) for s in states
             if s in (pyatspi.STATE_FOCUSED, pyatspi.STATE_SELECTED, pyatspi.STATE_ENABLED,
                      pyatspi.STATE_FOCUSABLE, pyatspi.STATE_INVALID_ENTRY, pyatspi.STATE_EDITABLE,
                      pyatspi.STATE_SHOWING)]
    line = "%s %r" % (acc.getRoleName(), acc.name)
    if acc.description:
        line += " description=%r" % acc.description
    try:
        text = acc.queryText()
        line += " text=%r" % text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if names:
            line += " actions=%s" % names
    except NotImplementedError:
        pass
    relations = []
    for relation in acc.getRelationSet():
        targets = [relation.getTarget(i).name for i in range(relation.getNTargets())]
        relations.append("%s->%s" % (pyatspi.relationToString(relation.getRelationType()), targets))
    if relations:
        line += " relations=%s" % relations
    return line + " [" + ", ".join(shown) + "]"


def tree(acc, depth=0, limit=4):
    print("  " * depth + describe(acc))
    if depth >= limit:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1, limit)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def main():
    app = application(10)
    if app is None:
        print("no %s on the accessibility bus" % APP_NAME)
        return 2
    # Waits for the restore: three task tabs besides the first.
    deadline = time.monotonic() + 30
    bar = None
    while time.monotonic() < deadline:
        bar = find(app, lambda a: a.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
        if bar is not None and bar.childCount >= 4:
            break
        time.sleep(0.5)
    if bar is None:
        print("no page tab list")
        return 1

    print("== The tab bar and what is under it")
    tree(bar)

    events = []

    def heard(event):
        source = event.source
        data = event.any_data
        if isinstance(data, pyatspi.Accessible):
            data = None
        try:
            line = "%s from %s %r" % (event.type, source.getRoleName(), source.name)
        except GLib.Error:
            # Gone by the time the event is read: an interface Qt made and
            # dropped again.
            line = "%s from an object gone since" % event.type
        if data is not None:
            line += ": %r" % (data,)
        if event.type.endswith("accessible-description"):
            line += ", description now %r" % source.description
        events.append(line)

    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    first_tab = bar.getChildAtIndex(1)
    expression_tab = bar.getChildAtIndex(bar.childCount - 1)
    for i in range(bar.childCount):
        if bar.getChildAtIndex(i).getRoleName() == "page tab":
            expression_tab = bar.getChildAtIndex(i)
    start_stop = first_tab.getChildAtIndex(0).getChildAtIndex(0)
    expression = find(app, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Cron expression"
                      and a.getState().contains(pyatspi.STATE_SHOWING))

    steps = []

    def step(title, action):
        steps.append((title, action))

    def press_space_on_start_stop():
        # Tab and the focus reach only the shown tab's controls: its tab first.
        first_tab.queryAction().doAction(0)
        start_stop.queryComponent().grabFocus()
        key(0x20)

    def reject_the_expression():
        # The expression's own tab, which the start and stop above left.
        expression_tab.queryAction().doAction(0)
        expression.queryComponent().grabFocus()
        expression.queryEditableText().setTextContents("0 0 2 * * ?")
        expression.queryText().setCaretOffset(5)
        key(0x35)  # "5": hour 25

    def accept_the_expression():
        key(0xff08)  # BackSpace: hour 2 again

    step("Space on the first task's start/stop button", press_space_on_start_stop)
    step("Typing 5 into the expression: 0 0 25 * * ?", reject_the_expression)
    step("BackSpace: 0 0 2 * * ?", accept_the_expression)
    step("Space on the first task's start/stop button again", press_space_on_start_stop)

    loop = GLib.MainLoop()
    todo = list(steps)

    def next_step():
        if events:
            for line in events:
                print("   event: " + line)
            del events[:]
            print("   now: " + describe(start_stop))
            print("        " + describe(first_tab))
            if expression is not None:
                print("        " + describe(expression))
        if not todo:
            loop.quit()
            return False
        title, action = todo.pop(0)
        print("== " + title)
        action()
        return True

    GLib.timeout_add(1500, next_step)
    GLib.timeout_add(20000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(heard, *EVENTS)

    print("== The help link")
    help_link = find(app, lambda a: a.name == "help" and a.getState().contains(pyatspi.STATE_SHOWING))
    print("   " + (describe(help_link) if help_link is not None else "not found"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
