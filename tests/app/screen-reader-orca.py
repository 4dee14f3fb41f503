"""The running program as a user of a screen reader meets it, with Orca
listening: AT-SPI events as they arrive, what Orca speaks from its debug log.
- The grid, entered again by Shift+Tab, names its current row (the first),
  and Orca speaks it.
- "Converter Tudo" over 250 rows sends a few grid events, not some for each
  row, and Orca speaks the summary within 3 s of the box appearing; when the
  box is closed, the grid names the row the command left current (the last).
- After the folder dialog, driven by keys (Tab round it to the folder field,
  type the path and Enter, or Escape), the window is active again and the
  edit whose button opened it has the focus, round after round.
Usage: screen-reader-orca.py ORCA-LOG TITLE FIELD ORIGIN DESTINATION CHOSEN"""
import datetime
import os
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib
from screen_reader import check, descendants, program, wait_for, window_named

orca_log, title, field, origin, destination, chosen = sys.argv[1:7]
heard = []  # (wall time, event type, source role, source name) as they arrive
lock = threading.Lock()


def listen(event):
    when = datetime.datetime.now()
    try:
        source = event.source
        role, name = source.getRoleName(), source.name
    except Exception:  # an object gone before it was read, named by nothing
        role = name = None
    with lock:
        heard.append((when, event.type, role, name))


def heard_since(start):
    with lock:
        return [h for h in heard if h[0] >= start]


def spoken_since(start):
    """What Orca spoke from the time start on: (time, text)."""
    spoken = []
    if not os.path.exists(orca_log):
        return spoken
    with open(orca_log, encoding="utf-8", errors="replace") as log:
        for line in log:
            if " - SPEECH OUTPUT: " not in line:
                continue
            stamp = datetime.datetime.combine(start.date(), datetime.time.fromisoformat(line[:15]))
            if stamp >= start:
                spoken.append((stamp, line.split(" - SPEECH OUTPUT: ", 1)[1]))
    return spoken


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def named(root, role, name):
    return next((c for c in descendants(root) if c.getRoleName() == role and c.name == name), None)


def focused(control):
    return control.getState().contains(pyatspi.STATE_FOCUSED)


def cell_focus_since(start):
    """The table cells named by focus events from start on."""
    return [h[3] for h in heard_since(start) if h[1] == "focus:" and h[2] == "table cell"]


def grid_names_its_row(table, row, start):
    code, name = table.getAccessibleAt(row, 0).name, table.getAccessibleAt(row, 1).name
    wait_for(lambda: code in cell_focus_since(start), f"focus on the cell {code!r} of row {row}", 5)
    try:
        wait_for(lambda: any(name in text for _, text in spoken_since(start)), f"{name!r} spoken", 5)
    except AssertionError as error:
        raise AssertionError(f"{error}; Orca spoke {[text for _, text in spoken_since(start)]}")


def run():
    began = datetime.datetime.now() - datetime.timedelta(minutes=1)
    app = wait_for(program, "program on the accessibility bus")
    window = wait_for(lambda: window_named(app, "Conversor de Vinhetas"), "window")
    # Orca is ready once it has spoken the window.
    wait_for(lambda: any(window.name in text for _, text in spoken_since(began)), "window spoken")
    controls = list(descendants(window))
    grid = next(c for c in controls if c.getRoleName() == "table")
    table = grid.queryTable()
    edits = [c for c in controls if c.getRoleName() == "text"]
    browse = [c for c in controls if c.getRoleName() == "push button" and c.name == "Escolher pasta"]
    convert = next(c for c in controls if c.getRoleName() == "push button" and c.name == "Converter Tudo")

    # The grid has the focus at start; away and back by keys, each time once
    # Orca has spoken where the focus went.
    start = datetime.datetime.now()
    keys("Tab")
    wait_for(lambda: focused(edits[0]), "focus on Origem:", 5)
    wait_for(lambda: any(edits[0].name in text for _, text in spoken_since(start)), "Origem: spoken", 5)
    start = datetime.datetime.now()
    keys("shift+Tab")
    grid_names_its_row(table, 0, start)

    # Converter Tudo, pressed while the grid has the focus.
    edits[0].queryEditableText().setTextContents(origin)
    edits[1].queryEditableText().setTextContents(destination)
    start = datetime.datetime.now()
    check(convert.queryAction().doAction(0), "the press failed")
    box = wait_for(lambda: window_named(app, "Converter"), "summary box")
    shown = datetime.datetime.now()
    summary = "250 Vinhetas foram convertidas com sucesso!"
    said = wait_for(lambda: [t for t, text in spoken_since(start) if summary in text],
                    f"{summary!r} spoken", 20)[0]
    delay = (said - shown).total_seconds()
    print(f"summary spoken {delay:.2f} s after the box appeared")
    check(delay < 3, "spoken too late")
    time.sleep(1)  # anything the grid still had to send
    from_grid = [h for h in heard_since(start) if h[2] in ("table", "table cell")]
    print(f"{len(from_grid)} grid events during the run: {sorted({h[1] for h in from_grid})}")
    check(len(from_grid) <= 6, "the grid told every row")
    start = datetime.datetime.now()
    named(box, "push button", "OK").queryAction().doAction(0)
    grid_names_its_row(table, table.nRows - 1, start)

    # The folder dialog, by keys, accepted or cancelled.
    for round in range(6):
        edit, accept = round % 2, round % 3 != 2
        before = edits[edit].queryText().getText(0, -1)
        check(browse[edit].queryAction().doAction(0), "the press failed")
        wait_for(lambda: window_named(app, title), f"folder dialog {title!r}")
        start = datetime.datetime.now()
        for _ in range(40):
            time.sleep(0.2)
            focus = [h for h in heard_since(start) if h[1] == "focus:"]
            if focus and focus[-1][2:] == ("text", field):
                break
            keys("Tab")
        else:
            raise AssertionError(f"Tab never reached {field!r}")
        if accept:
            keys("ctrl+a")
            subprocess.run(["xdotool", "type", "--delay", "30", chosen], check=True)
            keys("Return")
        else:
            keys("Escape")
        wait_for(lambda: not window_named(app, title), "closed dialog", 10)
        wait_for(lambda: window.getState().contains(pyatspi.STATE_ACTIVE) and focused(edits[edit]),
                 f"round {round}: the window active and {edits[edit].name} focused", 5)
        text = edits[edit].queryText().getText(0, -1)
        check(text == (chosen if accept else before), f"round {round}: the edit reads {text!r}")


failure = []


def steps():
    try:
        run()
    except Exception as error:  # reported as the test's failure below
        failure.append(f"{type(error).__name__}: {error}")
    finally:
        GLib.idle_add(pyatspi.Registry.stop)


for kind in ("focus:", "object:", "window:"):
    pyatspi.Registry.registerEventListener(listen, kind)
threading.Thread(target=steps, daemon=True).start()
pyatspi.Registry.start()
if failure:
    sys.exit(failure[0])
