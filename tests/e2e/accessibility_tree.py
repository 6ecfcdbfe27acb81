#!/usr/bin/python3
"""Walks the accessibility tree of a running Veltrane over AT-SPI, as a screen reader does,
and holds it against one table of controls.

    accessibility_tree.py PID idle|countdown PROGRAM

The settings it expects (written by the calling script): the shown program lights Monday,
Wednesday and Friday, reboots, forced, in timer mode, with user "alice" and password
"s3cret". "idle" also opens the Info dialog through its button's press action and walks it.
"""
import re
import sys
import time

import pyatspi

# name, role, states. "checked": reported checked. "locked": insensitive during a countdown
# only; "off": always insensitive here (the automatic logon is for Windows 9x); every other
# control stays sensitive.
MAIN_WINDOW = [
    ("Settings for shutdown program #{program}", "label", ""),
    ("Monday", "check box", "checked locked"),
    ("Tuesday", "check box", "locked"),
    ("Wednesday", "check box", "checked locked"),
    ("Thursday", "check box", "locked"),
    ("Friday", "check box", "checked locked"),
    ("Saturday", "check box", "locked"),
    ("Sunday", "check box", "locked"),
    ("Hour", "spin button", "locked"),
    ("Minute", "spin button", "locked"),
    ("ShutDown", "radio button", "locked"),
    ("Reboot", "radio button", "checked locked"),
    ("PowerOff", "radio button", "locked"),
    ("LogOff", "radio button", "locked"),
    ("Forced", "check box", "checked locked"),
    # Its caption says its latch in words; readers speak a check box's state changes.
    ("Timer mode", "check box", "checked locked"),
    ("...bring to front", "check box", "locked"),
    ("...now!", "push button", "locked"),
    ("...logon as:", "check box", "off"),
    ("Username", "text", "off"),
    ("Password", "password text", "off"),
    ("Delay hours", "spin button", "locked"),
    ("Delay minutes", "spin button", "locked"),
    ("Delay seconds", "spin button", "locked"),
    ("Back", "push button", "locked"),
    ("Next", "push button", "locked"),
    ("Start minimized", "check box", "locked"),
    ("Disable hints", "check box", "locked"),
    ("Minimize", "push button", ""),
    ("Help", "push button", "locked"),
    ("Info", "push button", "locked"),
    ("{exit}", "push button", ""),
]
INFO_DIALOG = [
    # One text: a reader speaks a dialog's texts of three words or more as it opens.
    ("Veltrane 2.0.2, For Win9x/ME/NT4/2000 (TM)", "label", ""),
    ("OK", "push button", ""),
]
# Hints are read as descriptions.
DESCRIPTIONS = {
    "Monday": "Click to select one or more days...",
    "Reboot": "Shuts down the system and reboots",
}
# What a screen reader lets the user act on: each must be in the table, once.
CONTROL_ROLES = {"check box", "radio button", "push button", "spin button",
                 "text", "password text"}
PASSWORD = "s3cret"
IDLE_TITLE = r"^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]"
COUNTDOWN_TITLE = r"^Shutdown in progress - time left: "

failures = 0


def verdict(ok, text):
    global failures
    if ok:
        print(f"ok: {text}")
    else:
        failures += 1
        print(f"FAIL: {text}", file=sys.stderr)


def application(pid, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that went away meanwhile
                pass
        time.sleep(0.2)
    raise SystemExit(f"no application with pid {pid} on the accessibility bus")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def frame_named(app, pattern, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in app:
            if window is not None and re.search(pattern, window.name or ""):
                return window
        time.sleep(0.2)
    names = [w.name for w in app if w is not None]
    raise SystemExit(f"no window named /{pattern}/ among {names}")


def showing_nodes(window):
    nodes = []
    for node in descendants(window):
        states = node.getState()
        if states.contains(pyatspi.STATE_SHOWING):
            nodes.append(node)
    return nodes


def check_window(window, table, values, locked):
    nodes = showing_nodes(window)
    expected = [(name.format(**values), role, flags.split()) for name, role, flags in table]
    for name, role, flags in expected:
        # A short label beside a control may read the same ("Hour"); a reader tells them
        # apart by the role.
        matches = [n for n in nodes if n.name == name and n.getRoleName() == role]
        if len(matches) != 1:
            others = [n.getRoleName() for n in nodes if n.name == name]
            verdict(False, f'"{name}": {len(matches)} showing {role} nodes of that name, not one'
                    f' (that name also on: {others})')
            continue
        node = matches[0]
        states = node.getState()
        actual_role = node.getRoleName()
        checked = states.contains(pyatspi.STATE_CHECKED)
        sensitive = states.contains(pyatspi.STATE_SENSITIVE)
        want_sensitive = "off" not in flags and not (locked and "locked" in flags)
        problems = []
        if actual_role != role:
            problems.append(f"role {actual_role}")
        if checked != ("checked" in flags):
            problems.append("checked" if checked else "not checked")
        if sensitive != want_sensitive:
            problems.append("sensitive" if sensitive else "insensitive")
        if name in DESCRIPTIONS and node.description != DESCRIPTIONS[name]:
            problems.append(f'description "{node.description}"')
        verdict(not problems, f'"{name}" {role}' + (f": {', '.join(problems)}" if problems else ""))

    names = {name for name, _, _ in expected}
    for node in nodes:
        role = node.getRoleName()
        if role in CONTROL_ROLES and node.name not in names:
            verdict(False, f'a {role} named "{node.name}" that the table lacks')
    return nodes


def check_password(nodes):
    edit = [n for n in nodes if n.name == "Password"]
    if not edit:
        return
    text = edit[0].queryText()
    shown = text.getText(0, text.characterCount)
    verdict(PASSWORD not in shown and PASSWORD not in (edit[0].description or ""),
            f'the password edit does not expose its text (reads "{shown}")')


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    raise SystemExit(f'"{node.name}" has no press action')


def main():
    pid, phase, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    app = application(pid)
    if phase == "idle":
        window = frame_named(app, IDLE_TITLE)
        values = {"program": program, "exit": "Exit"}
    else:
        window = frame_named(app, COUNTDOWN_TITLE)
        values = {"program": program, "exit": "Abort!"}
    verdict(window.getRoleName() == "frame", f'main window "{window.name}" ({window.getRoleName()})')
    nodes = check_window(window, MAIN_WINDOW, values, phase == "countdown")
    check_password(nodes)

    if phase == "idle":
        info = [n for n in nodes if n.name == "Info"]
        if info:
            press(info[0])
            dialog = frame_named(app, "^Info$")
            verdict(dialog.getRoleName() == "dialog", f'Info dialog ({dialog.getRoleName()})')
            check_window(dialog, INFO_DIALOG, values, False)
            ok = [n for n in showing_nodes(dialog) if n.name == "OK"]
            if ok:
                press(ok[0])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
