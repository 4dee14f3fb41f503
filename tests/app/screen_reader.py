"""What the screen reader scripts share: finding the program and its
windows and controls on the accessibility bus, waiting, checking."""
import time

import pyatspi


def wait_for(find, what, seconds=30):
    for _ in range(seconds * 20):
        found = find()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError(f"no {what} within {seconds} s")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def program():
    return next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Converter"), None)


def descendants(root):
    for child in root:
        if child:  # one that went while it was listed
            yield child
            yield from descendants(child)


def window_named(app, name):
    return next((w for w in app if w and w.name == name), None)
