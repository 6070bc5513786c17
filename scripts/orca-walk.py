#!/usr/bin/python3
"""One fixed walk through the scheduler panel of a running lumora-host, with
the screen reader running, and what it spoke at each step.

Run by scripts/orca-walk.sh, which starts the buses, the speech server with
its dummy output (it logs each text instead of playing it), the screen reader
and the host. The keys are pressed as a user presses them (xdotool, to the
host's window); the walk only asks the accessibility bus where the first
control of a step is, as a user would know it from the screen.

    orca-walk.py SPEECH_LOG PHASE SEEN_FILE

PHASE "damaged" is a host started on a damaged task file: the message bar's
text is spoken. PHASE "tasks" is a host with three tasks (Morning running,
Night and Evening stopped, Evening shown): start and stop, a rejected
expression with Enter, a close and its undo, the finder's count, and a round
of Shift+Tab from "Save tasks" back to the tab bar.

SEEN_FILE keeps, from phase to phase, how many texts of the log were shown
already. Prints each step and the lines spoken for it, then "ok" or what was missing
for each check; exits 0 when every check held, 1 when one did not, 2 when
the host did not show up on the bus.
"""

import re
import subprocess
import sys
import time

import pyatspi

from atspi_tree import APP_NAME, application, find

QUIET_S = 1.5   # no new speech for this long ends a step
LONGEST_S = 10  # a step's speech is waited for this long at most


class Speech:
    """The texts the speech server was given, read from its log."""

    QUEUED = re.compile(r"Queueing message \|(.*?)\| with priority", re.S)

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def _all(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        lines = []
        for queued in self.QUEUED.findall(text):
            # Orca marks words for the speech server; they are not spoken.
            plain = re.sub(r"<[^>]*>", "", queued)
            plain = plain.replace("&apos;", "'").replace("&quot;", '"').replace("&lt;", "<")
            plain = plain.replace("&gt;", ">").replace("&amp;", "&")
            plain = " ".join(plain.split())
            if plain:
                lines.append(plain)
        return lines

    def new(self):
        """What was spoken since the last call, once it has gone quiet."""
        deadline = time.monotonic() + LONGEST_S
        count = len(self._all())
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.2)
            now = len(self._all())
            if now != count:
                count = now
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since >= QUIET_S:
                break
        lines = self._all()
        fresh = lines[self.seen:]
        self.seen = len(lines)
        return fresh


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def wait_for(app, predicate, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find(app, predicate)
        if found is not None:
            return found
        time.sleep(0.5)
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), check=True)


def type_text(text):
    # A typing run, as a person types: a key every 120 ms.
    subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)


def focus(acc):
    acc.queryComponent().grabFocus()


class Walk:
    def __init__(self, speech):
        self.speech = speech
        self.failed = []

    def step(self, title, action, *checks):
        """Runs `action`, prints what was spoken, and checks it: each check
        is a (description, function of the spoken lines) pair."""
        print("== " + title)
        action()
        lines = self.speech.new()
        for line in lines:
            print("   said: " + line)
        for description, holds in checks:
            if holds(lines):
                print("   ok: " + description)
            else:
                print("   MISSING: " + description)
                self.failed.append("%s: %s" % (title, description))
        return lines


def plain(text):
    """Compared without case and punctuation: the screen reader adds its own."""
    return " ".join(re.sub(r"[^\w\u201c\u201d'\s]", " ", text.lower()).split())


def holds_in(fragment, line):
    return plain(fragment) in plain(line)


def said(fragment):
    return ("says %r" % fragment, lambda lines: any(holds_in(fragment, line) for line in lines))


def said_once(fragment):
    return ("says %r once" % fragment, lambda lines: sum(holds_in(fragment, line) for line in lines) == 1)


def said_in_order(*fragments):
    def holds(lines):
        at = 0
        for fragment in fragments:
            while at < len(lines) and not holds_in(fragment, lines[at]):
                at += 1
            if at == len(lines):
                return False
            at += 1
        return True
    return ("says %s in this order" % " / ".join(repr(f) for f in fragments), holds)


def damaged(app, walk):
    # The file is read two seconds after the start. The bar's wording is
    # the bar's: any notification is its text, the only one said here.
    walk.step("The host starts on a damaged task file", lambda: time.sleep(4), said("notification"))


def tasks(app, walk):
    bar = wait_for(app, lambda a: a.getRole() == pyatspi.ROLE_PAGE_TAB_LIST and a.childCount >= 4
                   and showing(a) and find(a, lambda t: t.getRole() == pyatspi.ROLE_PAGE_TAB
                                           and t.name.startswith("Evening")) is not None)
    if bar is None:
        print("the tasks did not come")
        walk.failed.append("restore")
        return
    walk.step("The host starts with three tasks", lambda: None)

    def button(name):
        return find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == name and showing(a)
                    and a.getState().contains(pyatspi.STATE_FOCUSABLE))

    start = button("Start task")
    walk.step("Space on Evening's \"Start task\"", lambda: (focus(start), time.sleep(1), keys("space")),
              said("Task \u201cEvening\u201d started"))
    walk.step("Space again", lambda: keys("space"), said("Task \u201cEvening\u201d stopped"))

    field = find(app, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Cron expression" and showing(a))

    def reject():
        focus(field)
        time.sleep(1)
        keys("ctrl+a")
        type_text("0 0 24 * * ?")
        keys("Return")
    walk.step("Typing \"0 0 24 * * ?\" into the expression, then Enter", reject,
              said("notification"), said("24"))

    walk.step("Ctrl+W closes Evening", lambda: keys("ctrl+w"),
              said("Task \u201cEvening\u201d closed"), said("Undo"))
    undo = button("Undo")
    walk.step("Space on \"Undo\"", lambda: (focus(undo), time.sleep(1), keys("space")), said("Evening"))

    def find_tasks():
        keys("ctrl+f")
        time.sleep(2)
        keys("i", "g")
    walk.step("Ctrl+F, typing \"ig\"", find_tasks, said("notification 1 of 3 tasks"))
    walk.step("Escape", lambda: keys("Escape"))

    save = button("Save tasks")
    # The form of a "Lights Off" task (no sub-action), the header, the
    # corner, "Schedule", the bar.
    stops = 11

    def round_back():
        focus(save)
        time.sleep(1)
        for _ in range(stops):
            keys("shift+Tab")
            time.sleep(0.6)
    walk.step("Shift+Tab from \"Save tasks\", %d times" % stops, round_back,
              said_once("help"),
              said_in_order("help", "Cron expression", "Task name", "Schedule", "Tasks, shown: Evening"),
              said_in_order("Action combo box", "Lights Off"))


def main():
    speech = Speech(sys.argv[1])
    phase = sys.argv[2]
    seen_file = sys.argv[3]
    try:
        with open(seen_file, encoding="utf-8") as seen:
            speech.seen = int(seen.read() or 0)
    except FileNotFoundError:
        pass
    app = application()
    if app is None:
        print("no %s on the accessibility bus" % APP_NAME)
        return 2
    walk = Walk(speech)
    {"damaged": damaged, "tasks": tasks}[phase](app, walk)
    with open(seen_file, "w", encoding="utf-8") as seen:
        seen.write(str(speech.seen))
    if walk.failed:
        print("== Missing: " + "; ".join(walk.failed))
        return 1
    print("== Every check held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
