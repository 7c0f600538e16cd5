"""The steps a check-window driver takes in the program as a user does, through the accessibility bus and xdotool:
keys, menus opened by keys, windows and dialogs found by their title, the control beside a label, buttons and list
items clicked with the mouse at their place, files chosen through a browse button's file dialog, and grabs of a
window or of a part of the screen.

A driver puts this folder on its path and imports it:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), RELATIVE_PATH_TO_THIS_FOLDER))
    import windowsteps as steps

steps.NAME is the name failures are told under (the driver's)."""
import io
import os
import subprocess
import sys
import time

import pyatspi
from PIL import Image

NAME = os.path.basename(sys.argv[0])


def fail(text):
    print("%s: %s" % (NAME, text), file=sys.stderr)
    sys.exit(1)


def say(text):
    print("%s: %s" % (NAME, text))


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(names), check=True)


def children(accessible):
    try:
        return [c for c in accessible if c is not None]
    except Exception:
        return []


def named_child(accessible, name):
    for child in children(accessible):
        if child.name == name:
            return child
    return None


def applications():
    return [app for app in pyatspi.Registry.getDesktop(0) if app is not None]


def find(test, timeout=20):
    """The first accessible of the program that passes the test, waiting for one up to timeout seconds."""
    deadline = time.time() + timeout
    while True:
        for app in applications():
            found = pyatspi.findDescendant(app, lambda a: a is not None and test(a))
            if found is not None:
                return found
        if time.time() >= deadline:
            return None
        time.sleep(0.2)


def state(accessible):
    """The accessible's states as the program has them now (the bus's copy may be older: it follows the program's
    notices only while the driver listens for them)."""
    try:
        accessible.clearCache()
    except Exception:
        pass
    return accessible.getState()


def is_showing(accessible):
    return state(accessible).contains(pyatspi.STATE_SHOWING)


def is_enabled(accessible):
    return state(accessible).contains(pyatspi.STATE_ENABLED)


def menu_bar():
    return find(lambda a: a.getRole() == pyatspi.ROLE_MENU_BAR, timeout=0)


def open_items(menu, path, level):
    """The items of the menu open at this level of path (0: the menu bar's menu), or None while it is not there."""
    bar = menu_bar()
    item = named_child(bar, menu) if bar is not None else None
    for name in [None] + path[:level]:
        if item is None:
            return None
        if name is not None:
            item = named_child(item, name)
            if item is None:
                return None
        # An item with a submenu holds the menu as its only child; the menu holds the items.
        popups = [c for c in children(item) if c.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU)]
        item = popups[0] if popups else None
    if item is None or not is_showing(item):
        return None
    return children(item)


def active_name(items):
    for item in items:
        if item.getState().contains(pyatspi.STATE_FOCUSED):
            return item.name
    return None


def choose(menu, accelerator, path, level, timeout=20):
    """Down until the item of path at this level is the active one of the open menu, then Right into its submenu
    or Return on the last one (the active item is read on the bus, so the order of the items does not matter)."""
    wanted = path[level]
    deadline = time.time() + timeout
    seen = []
    asked = time.time()
    while time.time() < deadline:
        items = open_items(menu, path, level)
        name = active_name(items) if items else None
        if name is None:
            # A busy program may have missed the key that opens the menu bar's menu: ask again.
            if level == 0 and time.time() - asked > 4:
                key("Escape")
                key(accelerator)
                asked = time.time()
            time.sleep(0.2)
            continue
        if name == wanted:
            key("Return" if level == len(path) - 1 else "Right")
            return
        if name in seen:
            fail('no item "%s" among %s' % (wanted, seen))
        seen.append(name)
        key("Down")
        time.sleep(0.2)
    fail('the menu holding "%s" did not open (items seen: %s)' % (wanted, seen))


def activate(wid):
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)


def open_entry(main, menu, accelerator, path):
    """The entry at path of the menu bar's menu, opened by keys in the window main."""
    activate(main)
    key(accelerator)
    for level in range(len(path)):
        choose(menu, accelerator, path, level)


def window(title, timeout=20):
    """The id of the shown window of that title, or None once timeout seconds went by without one."""
    deadline = time.time() + timeout
    while True:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                           capture_output=True, text=True)
        if r.stdout.split():
            return r.stdout.split()[0]
        if time.time() >= deadline:
            return None
        time.sleep(0.2)


def shown_windows():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    return set(r.stdout.split())


def window_name(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()


def window_names():
    return [window_name(w) for w in shown_windows()]


def wait_closed(title, timeout):
    deadline = time.time() + timeout
    while window(title, timeout=0) is not None:
        if time.time() > deadline:
            return False
        time.sleep(0.3)
    return True


def dialog_named(title, timeout=20):
    """The accessible dialog (or frame) of that name that is showing."""
    found = find(lambda a: a.name == title and a.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME)
                 and is_showing(a), timeout)
    if found is None:
        fail('no dialog "%s" (shown: %s)' % (title, window_names()))
    return found


def showing(root, role):
    found = []
    pyatspi.findAllDescendants(root, lambda a: a is not None and a.getRole() == role and is_showing(a)
                               and found.append(a) and False)
    return found


def texts_of(root):
    return sorted(a.name for a in showing(root, pyatspi.ROLE_LABEL) if a.name)


def box(accessible):
    e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def click_at(x, y, button=1):
    x, y = int(x), int(y)
    # A move with --sync to where the pointer already is waits for a motion that never comes (about 15 s).
    at = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout.split()
    if at[:2] != ["x:%d" % x, "y:%d" % y]:
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", str(button)], check=True)


def click(accessible):
    x, y, w, h = box(accessible)
    click_at(x + w // 2, y + h // 2)


def text(accessible):
    t = accessible.queryText()
    return t.getText(0, t.characterCount)


def beside(root, label, role):
    """The showing control of that role on the line of the label (its text without surrounding blanks), the nearest
    to the right of the label's middle."""
    labels = [a for a in showing(root, pyatspi.ROLE_LABEL) if a.name.strip() == label]
    if not labels:
        fail('no label "%s" among %s' % (label, texts_of(root)))
    lx, ly, lw, lh = box(labels[0])
    found = [c for c in showing(root, role)
             if box(c)[0] >= lx + lw / 2 and box(c)[1] <= ly + lh / 2 <= box(c)[1] + box(c)[3]]
    if not found:
        fail('nothing beside "%s"' % label)
    return min(found, key=lambda c: box(c)[0])


def button(root, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for b in showing(root, pyatspi.ROLE_PUSH_BUTTON):
            if b.name == name and b.getState().contains(pyatspi.STATE_ENABLED):
                return b
        time.sleep(0.2)
    fail('no enabled button "%s" among %s' % (name, [b.name for b in showing(root, pyatspi.ROLE_PUSH_BUTTON)]))


def pick(combo, name, timeout=10):
    """Clicks the combo box open and clicks its list item of that name."""
    click(combo)
    deadline = time.time() + timeout
    while time.time() < deadline:
        for item in showing(combo, pyatspi.ROLE_LIST_ITEM):
            if item.name == name:
                click(item)
                return
        time.sleep(0.2)
    fail('the list of "%s" shows no item "%s" (items: %s)'
         % (combo.name, name, [i.name for i in showing(combo, pyatspi.ROLE_LIST_ITEM)]))


def xwd_settled(args, what):
    """An xwd dump of args once two dumps in a row agree."""
    previous = None
    for _ in range(40):
        xwd = subprocess.run(["xwd", "-silent"] + args, capture_output=True).stdout
        if previous is not None and xwd == previous:
            return xwd
        previous = xwd
        time.sleep(0.3)
    fail("%s never stopped changing" % what)


def grab(wid, path):
    """The window, once it stopped changing, kept as path (PNG)."""
    xwd = xwd_settled(["-id", wid], "the window")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    subprocess.run(["gm", "convert", "xwd:-", path], input=xwd, check=True)
    return Image.open(path).convert("RGB")


def grab_area(accessible, what):
    """The screen under the accessible, once it stopped changing."""
    xwd = xwd_settled(["-root"], what)
    png = subprocess.run(["gm", "convert", "xwd:-", "png:-"], input=xwd, capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(png)).convert("RGB")
    x, y, w, h = box(accessible)
    return image.crop((x, y, x + w, y + h))


def alert_saying(text, timeout=30):
    """The message box showing that says text, waiting for it up to timeout seconds (None without one)."""
    return find(lambda a: a.getRole() == pyatspi.ROLE_ALERT and is_showing(a) and text in " ".join(texts_of(a)),
                timeout)


def alerts():
    """The message boxes showing, the one shown last first."""
    found = []
    for app in applications():
        pyatspi.findAllDescendants(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_ALERT
                                   and is_showing(a) and found.append(a) and False)
    return list(reversed(found))


def alerts_shown():
    """What every message box showing says."""
    return [" ".join(texts_of(a)) for a in alerts()]


def answer(box, name, attempts=3):
    """Clicks the message box's button of that name until the box is gone (a box the program has only just shown
    may not be where the bus says yet)."""
    for _ in range(attempts):
        click(button(box, name))
        if wait_closed_accessible(box, 5):
            return
    fail('the message box still shows after %d clicks on "%s": %s' % (attempts, name, texts_of(box)))


def wait_closed_accessible(accessible, timeout):
    """Waits until the accessible no longer shows (or is gone); False when it still shows after timeout seconds."""
    deadline = time.time() + timeout
    while True:
        try:
            if not is_showing(accessible):
                return True
        except Exception:
            return True
        if time.time() > deadline:
            return False
        time.sleep(0.2)


def choose_file(browse, path, step):
    """Clicks a browse button, types the path into the file dialog that opens and takes it with Return."""
    before = shown_windows()
    click(browse)
    deadline = time.time() + 20
    new = set()
    while not new and time.time() < deadline:
        time.sleep(0.2)
        new = shown_windows() - before
    if not new:
        fail("%s: no file dialog" % step)
    wid = sorted(new)[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True)
    time.sleep(0.5)
    key("ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "10", path], check=True)
    # A completion list that shows takes the first Return.
    for _ in range(3):
        time.sleep(0.5)
        key("Return")
        time.sleep(0.5)
        if wid not in shown_windows():
            return
    fail("%s: the file dialog did not take %s" % (step, path))
