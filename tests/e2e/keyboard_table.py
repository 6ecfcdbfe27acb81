#!/usr/bin/python3
"""Plans a program with the keyboard alone: real key events (xdotool, through the X server)
into the running Veltrane, the result read over AT-SPI as a screen reader reads it.

    keyboard_table.py PID

The settings it expects (written by the calling script): program 1 empty (no day, no action,
00:00, no delay), program 2 with Tuesday lit.
"""
import re
import subprocess
import sys
import time

import pyatspi
from accessibility_tree import application, descendants
from gi.repository import GLib

# Every control that takes input and is enabled, in the order the Tab key visits them (the
# automatic logon is greyed on this system: Tab passes it by). The action group is entered
# at its selected button, the first while none is.
TAB_CYCLE = [
    "Minimize", "Help", "Info", "Exit", "Back", "Next",
    "Delay hours", "Delay minutes", "Delay seconds",
    "Start minimized", "Disable hints",
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
    "Forced", "Timer mode", "Hour", "Minute", "...now!", "ShutDown", "...bring to front",
]

# control, how it is reached, the keys that change it, the state after. Reached: "tab" and
# "shift+Tab" press that key until the control has the focus (at most once round the
# window); "focused" stays on the control that has it. A state is a list of
# (control, what, wanted): what is "checked", "unchecked", "value", "focused" or "heading".
TABLE = [
    ("Monday", "tab", ["space"], [("Monday", "checked", None)]),
    ("Monday", "focused", ["space"], [("Monday", "unchecked", None)]),
    ("Sunday", "tab", ["space"], [("Sunday", "checked", None)]),
    ("Friday", "shift+Tab", ["space"], [("Friday", "checked", None), ("Sunday", "checked", None)]),
    ("Forced", "tab", ["space"], [("Forced", "checked", None)]),
    ("Timer mode", "tab", ["space"], [("Timer mode", "checked", None)]),
    ("Hour", "tab", ["Up", "Up", "Up"], [("Hour", "value", 3)]),
    ("Hour", "focused", ["Down"], [("Hour", "value", 2)]),
    # Page Up and Page Down step by ten, within the range; Home and End go to its ends;
    # Delete and BackSpace leave the number whole.
    ("Hour", "focused", ["Prior", "Prior"], [("Hour", "value", 22)]),
    ("Hour", "focused", ["Prior", "Next"], [("Hour", "value", 13)]),
    ("Hour", "focused", ["End"], [("Hour", "value", 23)]),
    ("Hour", "focused", ["Home", "Up", "Up"], [("Hour", "value", 2)]),
    ("Hour", "focused", ["Delete", "BackSpace"], [("Hour", "value", 2)]),
    # No wrap at either end.
    ("Minute", "tab", ["Down"], [("Minute", "value", 0)]),
    ("Minute", "focused", ["Up"], [("Minute", "value", 1)]),
    # The selected one (ShutDown, through Alt+S earlier) is where Tab enters the group.
    ("ShutDown", "tab", ["Down"], [("Reboot", "checked", None), ("Reboot", "focused", None),
                                   ("ShutDown", "unchecked", None)]),
    ("Reboot", "focused", ["Up"], [("ShutDown", "checked", None), ("Reboot", "unchecked", None)]),
    ("...bring to front", "tab", ["space"], [("...bring to front", "checked", None)]),
    ("Delay minutes", "tab", ["Up", "Up"], [("Delay minutes", "value", 2)]),
    ("Delay seconds", "tab", ["Down"], [("Delay seconds", "value", 0)]),
    ("Delay hours", "shift+Tab", ["Up"], [("Delay hours", "value", 1)]),
    ("Start minimized", "tab", ["space"], [("Start minimized", "checked", None)]),
    ("Start minimized", "focused", ["space"], [("Start minimized", "unchecked", None)]),
    ("Next", "shift+Tab", ["Return"], [("heading", "heading", 2), ("Tuesday", "checked", None)]),
    ("Back", "shift+Tab", ["space"], [("heading", "heading", 1), ("Hour", "value", 2)]),
]

failures = 0


def verdict(ok, text):
    global failures
    if ok:
        print(f"ok: {text}")
    else:
        failures += 1
        print(f"FAIL: {text}", file=sys.stderr)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)


def showing_windows(app, pattern):
    return [w for w in app if w is not None and re.search(pattern, w.name or "")
            and w.getState().contains(pyatspi.STATE_SHOWING)]


def window_named(app, pattern, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = showing_windows(app, pattern)
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def window_gone(app, pattern, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not showing_windows(app, pattern):
            return True
        time.sleep(0.1)
    return False


CONTROL_ROLES = {"check box", "radio button", "push button", "spin button", "text",
                 "password text"}


# Walking the whole tree over the bus takes a while: the controls are looked up once per
# window (again when a name is not found: a caption changes with the state), and the focus is
# followed through the focus events, as a screen reader follows it.
NODES = {}
FOCUS = {}


def nodes_of(window, refresh=False):
    key = id(window)
    if refresh or key not in NODES:
        NODES[key] = [n for n in descendants(window)
                      if n.getRoleName() in CONTROL_ROLES or n.getRoleName() == "label"]
    return NODES[key]


def control(window, name):
    for refresh in (False, True):
        for node in nodes_of(window, refresh):
            if node.name == name and node.getRoleName() in CONTROL_ROLES:
                return node
    return None


def on_focus(event):
    try:
        if event.detail1 == 1:
            FOCUS["name"] = event.source.name
    except Exception:  # a node that went away meanwhile
        pass


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def focused_name(window):
    pump()
    if "name" not in FOCUS:
        for node in nodes_of(window):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                FOCUS["name"] = node.name
    return FOCUS.get("name")


def heading(window):
    for node in nodes_of(window):
        match = re.match(r"^Settings for shutdown program #(\d+)$", node.name or "")
        if match:
            return int(match.group(1))
    return None


def state_of(window, name, what):
    if what == "heading":
        return heading(window)
    node = control(window, name)
    if node is None:
        return "absent"
    states = node.getState()
    if what in ("checked", "unchecked"):
        return "checked" if states.contains(pyatspi.STATE_CHECKED) else "unchecked"
    if what == "focused":
        return states.contains(pyatspi.STATE_FOCUSED)
    if what == "value":
        return int(node.queryValue().currentValue)
    raise ValueError(what)


def wanted_of(what, wanted):
    if what in ("checked", "unchecked"):
        return what
    if what == "focused":
        return True
    return wanted


def settle(window, checks, timeout=5):
    """Polls until every check holds (the program answers a key through its event loop);
    returns the states last read."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        actual = [state_of(window, name, what) for name, what, _ in checks]
        wanted = [wanted_of(what, w) for _, what, w in checks]
        if actual == wanted or time.monotonic() >= deadline:
            return actual, wanted
        time.sleep(0.1)


def reach(window, name, how):
    if how == "focused":
        return focused_name(window) == name
    for _ in range(len(TAB_CYCLE) + 2):
        if focused_name(window) == name:
            return True
        previous = focused_name(window)
        key(how if how != "tab" else "Tab")
        deadline = time.monotonic() + 1.5
        while focused_name(window) == previous and time.monotonic() < deadline:
            time.sleep(0.02)
    return focused_name(window) == name


def settle_focus(window, name, timeout=3):
    deadline = time.monotonic() + timeout
    while focused_name(window) != name and time.monotonic() < deadline:
        time.sleep(0.02)
    return focused_name(window) == name


def ended(pid, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.1)
    return False


def walk(window, backwards):
    """The names focused by one round of Tab (or Shift+Tab) from Minimize."""
    if not reach(window, "Minimize", "tab"):
        verdict(False, f"Tab never reaches Minimize (focus on {focused_name(window)!r})")
        return []
    seen = []
    for _ in range(len(TAB_CYCLE) + 3):
        previous = focused_name(window)
        key("shift+Tab" if backwards else "Tab")
        deadline = time.monotonic() + 3
        while focused_name(window) == previous and time.monotonic() < deadline:
            time.sleep(0.02)
        name = focused_name(window)
        if name == "Minimize":
            break
        seen.append(name)
    return ["Minimize"] + seen


def alt_s_announces_the_new_state(app, window):
    """Alt+S on the unselected ShutDown: when the focus comes to it (and a screen reader reads
    it), it must already be selected."""
    events = []

    def listener(event):
        try:
            if event.source.name == "ShutDown" and event.detail1 == 1:
                events.append(event.type.minor if hasattr(event.type, "minor") else str(event.type))
        except Exception:
            pass

    types = ["object:state-changed:focused", "object:state-changed:checked"]
    pyatspi.Registry.registerEventListener(listener, *types)
    loop = GLib.MainLoop()
    GLib.timeout_add(300, lambda: (key("alt+s"), False)[1])
    GLib.timeout_add(2500, lambda: (loop.quit(), False)[1])
    loop.run()
    pyatspi.Registry.deregisterEventListener(listener, *types)
    kinds = [e.split(":")[-1] for e in events]
    verdict("checked" in kinds and "focused" in kinds
            and kinds.index("checked") < kinds.index("focused"),
            f"Alt+S: ShutDown is selected before it takes the focus (events {kinds})")
    actual, wanted = settle(window, [("ShutDown", "checked", None), ("ShutDown", "focused", None)])
    verdict(actual == wanted, f"Alt+S leaves ShutDown selected and focused ({actual})")


def events_during(keys, types, seconds=2.5):
    """The events of these types that the keys cause, as (type, source name, source role,
    detail1, any_data as text), recorded as a screen reader receives them."""
    events = []

    def listener(event):
        try:
            events.append((str(event.type), event.source.name, event.source.getRoleName(),
                           event.detail1, str(event.any_data)))
        except Exception:  # a node that went away meanwhile
            pass

    pyatspi.Registry.registerEventListener(listener, *types)
    loop = GLib.MainLoop()
    GLib.timeout_add(300, lambda: (key(*keys), False)[1])
    GLib.timeout_add(int(seconds * 1000), lambda: (loop.quit(), False)[1])
    loop.run()
    pyatspi.Registry.deregisterEventListener(listener, *types)
    return events


def announcements(events):
    """What a reader speaks of its own accord: a notification that comes into view."""
    return [name for kind, name, role, detail, _ in events
            if kind.startswith("object:state-changed:showing") and role == "notification"
            and detail == 1]


# Readers speak a change away from the focus only when the program announces it, and speak a
# state only from its own event (a name-change event of Qt 6.4 carries no text).
def changes_are_heard(app, window):
    showing = ["object:state-changed:showing"]
    for keys, wanted in ((["alt+n"], "Settings for shutdown program #2"),
                         (["alt+b"], "Settings for shutdown program #1")):
        heard = announcements(events_during(keys, showing))
        verdict(heard == [wanted], f"{' '.join(keys)} announces {wanted!r} (heard {heard})")
    if not reach(window, "Timer mode", "tab"):
        verdict(False, f"Timer mode: not reached, focus on {focused_name(window)!r}")
        return
    checked = ["object:state-changed:checked"]
    for wanted in (1, 0):
        seen = [(name, role, detail) for _, name, role, detail, _ in
                events_during(["space"], checked) if name == "Timer mode"]
        verdict(seen == [("Timer mode", "check box", wanted)],
                f"Space on Timer mode tells the check box's new state {wanted} ({seen})")


def the_guide_is_read_by_line(app):
    """Help opens the guide with the focus in its text, and the arrows move a caret there: the
    line a reader speaks is the caret's."""
    key("alt+h")
    guide = window_named(app, "Help$")
    verdict(guide is not None, "Alt+H opens the guide")
    if guide is None:
        return
    settle_focus(guide, "Guide")
    moves = [(name, detail) for _, name, _, detail, _ in
             events_during(["Down", "Down"], ["object:text-caret-moved"]) if name == "Guide"]
    verdict(len(moves) == 2 and 0 < moves[0][1] < moves[1][1],
            f"Down moves the guide's caret a line at a time ({moves})")
    key("Escape")
    if not window_gone(app, "Help$"):
        key("alt+F4")
    verdict(window_gone(app, "Help$"), "the guide closes")


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    window = window_named(app, r"^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]", timeout=20)
    if window is None:
        raise SystemExit("no main window")
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

    forward = walk(window, backwards=False)
    verdict(forward == TAB_CYCLE, f"Tab visits every control in order: {forward}")
    backward = walk(window, backwards=True)
    expected_back = [TAB_CYCLE[0]] + list(reversed(TAB_CYCLE[1:]))
    verdict(backward == expected_back, f"Shift+Tab visits them in reverse: {backward}")
    chosen = [r for r in ("ShutDown", "Reboot", "PowerOff", "LogOff")
              if state_of(window, r, "checked") == "checked"]
    verdict(not chosen, f"passing through with Tab chooses no action ({chosen})")

    alt_s_announces_the_new_state(app, window)
    changes_are_heard(app, window)

    for name, how, keys, checks in TABLE:
        label = f"{name} ({how}; {' '.join(keys)})"
        if not reach(window, name, how):
            verdict(False, f"{label}: not reached, focus on {focused_name(window)!r}")
            continue
        key(*keys)
        actual, wanted = settle(window, checks)
        verdict(actual == wanted, f"{label}: {actual} (wanted {wanted})")

    # The Info dialog: Enter on its button opens it, Esc closes it; Space opens, Enter closes.
    for opener, closer in (("Return", "Escape"), ("space", "Return")):
        if not reach(window, "Info", "tab"):
            verdict(False, "Info: not reached")
            continue
        key(opener)
        dialog = window_named(app, "^Info$")
        verdict(dialog is not None, f"{opener} on Info opens the dialog")
        if dialog is None:
            continue
        verdict(settle_focus(dialog, "OK"), f"the dialog's OK has the focus ({focused_name(dialog)!r})")
        key(closer)
        gone = window_gone(app, "^Info$")
        verdict(gone, f"{closer} closes the Info dialog")
        if not gone:
            return 1  # the window stays blocked behind the dialog: nothing more can be reached

    # Enter on "...now!" starts the countdown (the delay set above: 1 h 2 min); Enter on
    # Abort! ends it, and Veltrane with it, without the action.
    the_guide_is_read_by_line(app)

    if reach(window, "...now!", "tab"):
        heard = announcements(events_during(["Return"], ["object:state-changed:showing"]))
        verdict(len(heard) == 1 and re.search(r" in 1 h 2 min 0 s, at \d\d?:\d\d:\d\d( on \w+)? — shutdown program 1$", heard[0]),
                f"Enter on ...now! announces the countdown ({heard})")
        counting = window_named(app, r"^Shutdown in progress - time left: ")
        verdict(counting is not None, "Enter on ...now! starts the countdown")
        if counting is not None:
            ok = reach(counting, "Abort!", "tab")
            verdict(ok, f"Tab reaches Abort! during the countdown ({focused_name(counting)!r})")
            if ok:
                key("Return")
                verdict(ended(pid), "Enter on Abort! ends the countdown and the program")
    else:
        verdict(False, "...now!: not reached")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
