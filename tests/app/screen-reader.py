"""What a screen reader meets in the running program, through AT-SPI alone:
the named fields and buttons, and the folder dialog opened by a press that
returns at once, in the language the program was started in.
Usage: screen-reader.py TITLE LOOK-IN CHOOSE CANCEL (the folder dialog's texts)"""
import sys
import time

import pyatspi
from screen_reader import check, descendants, program, wait_for, window_named

title, look_in, choose, cancel = sys.argv[1:5]


def labelled_by(control):
    for relation in control.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


app = wait_for(program, "program on the accessibility bus")
window = wait_for(lambda: window_named(app, "Conversor de Vinhetas"), "window")
controls = list(descendants(window))
texts = [c for c in controls if c.getRoleName() == "text"]
check([t.name for t in texts] == ["Origem:", "Destino:"], f"the fields read {[t.name for t in texts]}")
for text in texts:
    check(labelled_by(text) == [text.name], f"{text.name} is labelled by {labelled_by(text)}")
gauge = next(c for c in controls if c.getRoleName() == "progress bar")
check(gauge.name == "Concluído:" and labelled_by(gauge) == ["Concluído:"], f"the gauge reads {gauge.name!r}")
browse = [c for c in controls if c.getRoleName() == "push button" and c.name == "Escolher pasta"]
check([b.description for b in browse] == ["Origem:", "Destino:"],
      f"the browse buttons describe {[b.description for b in browse]}")

started = time.monotonic()
check(browse[0].queryAction().doAction(0), "the press failed")
check(time.monotonic() - started < 2, "the press waited for the dialog")
dialog = wait_for(lambda: window_named(app, title), f"folder dialog {title!r}")
shown = {c.name for c in descendants(dialog)}
check({look_in, choose, cancel} <= shown, f"the dialog shows {sorted(shown)}")
cancel_button = next(c for c in descendants(dialog) if c.getRoleName() == "push button" and c.name == cancel)
cancel_button.queryAction().doAction(0)
wait_for(lambda: not window_named(app, title), "closed dialog")
