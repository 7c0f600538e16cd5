"""What the companion programs' real-window drivers share: windows found on the X display and on the
accessibility bus, buttons pressed with the mouse at their place, boxes answered, file dialogs typed into, and the
check that the program still runs after each step. Runs inside check-window's display and session bus
(CHECK_WINDOW_ID)."""
import os
import subprocess
import sys
import time

import pyatspi

NAME = os.path.basename(sys.argv[0])


def fail(text):
    print(NAME + ": " + text, file=sys.stderr)
    sys.exit(1)


def note(text):
    print(NAME + ": " + text)


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(names), check=True)


MAIN = os.environ.get("CHECK_WINDOW_ID", "")
PID = subprocess.run(["xdotool", "getwindowpid", MAIN], capture_output=True, text=True).stdout.strip() if MAIN else ""


def program_alive(step):
    time.sleep(0.3)
    if not PID or not os.path.exists("/proc/" + PID):
        fail("the program ended after: " + step)
    with open("/proc/%s/stat" % PID) as f:
        state = f.read().rsplit(")", 1)[1].split()[0]
    if state in ("Z", "X"):
        fail("the program ended after: " + step)


def shown_windows():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    return set(r.stdout.split())


def name_of(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()


def new_window(before, step, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        new = shown_windows() - before
        if new:
            time.sleep(0.3)
            return sorted(new)[0]
        time.sleep(0.2)
    fail("%s: no window showed (shown: %s)" % (step, [name_of(w) for w in shown_windows()]))


def gone(wid, timeout=15):
    deadline = time.time() + timeout
    while wid in shown_windows():
        if time.time() > deadline:
            return False
        time.sleep(0.2)
    return True


def accessible_window(title, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            found = pyatspi.findDescendant(
                app, lambda a: a is not None and a.name == title
                and a.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)
                and a.getState().contains(pyatspi.STATE_SHOWING))
            if found is not None:
                return found
        time.sleep(0.2)
    fail('no window "%s" on the accessibility bus' % title)


def showing(root, roles):
    found = []
    pyatspi.findAllDescendants(root, lambda a: a is not None and a.getRole() in roles
                               and a.getState().contains(pyatspi.STATE_SHOWING) and found.append(a) and False)
    return found


def box(a):
    e = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def plain(name):
    return (name or "").replace("&", "")


def button(root, name, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for b in showing(root, (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)):
            if plain(b.name) == name and b.getState().contains(pyatspi.STATE_ENABLED):
                return b
        time.sleep(0.2)
    fail('no enabled button "%s" among %s' % (name, [b.name for b in showing(root, (pyatspi.ROLE_PUSH_BUTTON,))]))


def click_at(x, y):
    # A move with --sync to where the pointer already is waits for a motion that never comes (about 15 s).
    at = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout.split()
    if at[:2] != ["x:%d" % x, "y:%d" % y]:
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", "1"], check=True)


def click(a):
    x, y, w, h = box(a)
    click_at(x + w // 2, y + h // 2)


def answer_box(before, step, expected=None):
    """The message box the step shows: its text checked when one is expected, then OK pressed by Return."""
    wid = new_window(before, step)
    if expected is not None:
        # The box carries the program's title, as its main window does: the one that holds a text is the box.
        texts = []
        deadline = time.time() + 10
        while time.time() < deadline and not any(expected in t for t in texts):
            texts = []
            for app in pyatspi.Registry.getDesktop(0):
                if app is None:
                    continue
                for w in showing(app, (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME)):
                    if w.name == name_of(wid):
                        texts += [a.name for a in showing(w, (pyatspi.ROLE_LABEL,)) if a.name]
            time.sleep(0.2)
        if not any(expected in t for t in texts):
            fail('%s: the box says %s, not "%s"' % (step, texts, expected))
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True)
    key("Return")
    if not gone(wid):
        fail("%s: the box stays open" % step)


def type_file(before, path, step):
    """Types the path into the file dialog the step opened and takes it with Return; None cancels it."""
    wid = new_window(before, step)
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True)
    time.sleep(0.5)
    if path is None:
        key("Escape")
    else:
        key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "10", path], check=True)
        for _ in range(3):
            time.sleep(0.5)
            key("Return")
            time.sleep(0.5)
            if wid not in shown_windows():
                return
    if not gone(wid):
        fail("%s: the file dialog stays open" % step)


def press(root, name, step=None):
    click(button(root, name))
    program_alive(step or ('"%s" pressed' % name))


