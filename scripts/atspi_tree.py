"""The stand-in host's part of the accessibility tree, for the walks with
assistive technology (a11y-walk.py, orca-walk.py): finding the application
on the bus and an object in its tree."""

import time

import pyatspi

APP_NAME = "lumora-host"


def application(seconds=30):
    """The host's application object once it has announced itself, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_NAME:
                return app
        time.sleep(0.5)
    return None


def find(acc, predicate, depth=0):
    """The first object at or below acc, depth first, that predicate holds
    for; objects gone meanwhile are passed over."""
    if acc is None:
        return None
    if predicate(acc):
        return acc
    if depth > 30:
        return None
    for i in range(acc.childCount):
        found = find(acc.getChildAtIndex(i), predicate, depth + 1)
        if found is not None:
            return found
    return None
