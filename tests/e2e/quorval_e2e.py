"""Drives the application "Quorval Search" as a person does, through the accessibility tree.

A walk runs under its own virtual X server and session bus (ctest starts it through
app/testsupport/run-under-xvfb.sh). `Session` starts the accessibility bus, a window manager
and the application with a fresh private HOME and XDG folders, finds controls by role and
name, presses, types, reads tables and keeps a screenshot of each step in
build/screenshots/e2e/. Every wait is for a condition, with a time-out.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

APPLICATION_NAME = "Quorval Search"
DEFAULT_TIMEOUT = 60.0
# libatspi gives an application 0.8 s to answer a call (more in its first 15 s), and the
# readers here take a call left unanswered for a control that is not there: on a loaded
# machine an answer may take longer, so a call waits up to 5 s for it.
Atspi.set_timeout(5000, 15000)
# The stand-in xdg-open and gio the tests of the application share.
STAND_IN_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support", "bin")


class WalkFailure(AssertionError):
    pass


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.1):
    """Returns condition()'s first true value; fails after `timeout` seconds saying `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # a control that went away meanwhile: look again
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise WalkFailure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


# ---- the accessibility tree

def role_of(acc):
    return acc.getRoleName()


def name_of(acc):
    return acc.name or ""


def children(acc):
    try:
        count = acc.childCount
    except Exception:
        return []
    found = []
    for i in range(min(count, 5000)):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def descendants(acc, prune=None):
    """Every object under acc, breadth first; `prune(obj)` true skips an object's subtree."""
    queue = [acc]
    while queue:
        current = queue.pop(0)
        for child in children(current):
            yield child
            if prune is None or not prune(child):
                queue.append(child)


def is_showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def describe(acc):
    return f"{role_of(acc)} \"{name_of(acc)}\""


def matches(acc, role, name):
    if role is not None and role_of(acc) != role:
        return False
    if name is None:
        return True
    if isinstance(name, re.Pattern):
        return bool(name.search(name_of(acc)))
    return name_of(acc) == name


def find_all(root, role=None, name=None, showing=True):
    return [a for a in descendants(root) if matches(a, role, name) and (not showing or is_showing(a))]


def find(root, role=None, name=None, timeout=DEFAULT_TIMEOUT, showing=True):
    """The first control under root with this role and name, waiting until there is one."""
    return wait_for(lambda: next(iter(find_all(root, role, name, showing)), None),
                    f"{role or 'control'} \"{name}\"", timeout)


def rectangle(acc):
    extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x, extents.y, extents.width, extents.height


def press(acc):
    """Presses a button (or any control with an action) through its first action."""
    action = acc.queryAction()
    if action.nActions < 1:
        raise WalkFailure(f"{describe(acc)} has no action")
    action.doAction(0)


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return name_of(acc)


def table_column(table_acc, header):
    """The index of the table's column titled `header`."""
    table = table_acc.queryTable()
    for column in range(table.nColumns):
        title = table.getColumnDescription(column)
        if not title:
            head = table.getColumnHeader(column)
            title = name_of(head) if head else ""
        if title == header:
            return column
    raise WalkFailure(f"{describe(table_acc)} has no column \"{header}\"")


def table_rows(table_acc, column=0):
    """The texts of one column, row by row."""
    table = table_acc.queryTable()
    return [name_of(table.getAccessibleAt(row, column)) for row in range(table.nRows)]


def uncached(application):
    """The accessible application, read afresh at each look: without an event loop here, cached
    children and states (focus, selection) would go stale."""
    try:
        application.set_cache_mask(Atspi.Cache.NONE)
    except Exception:
        pass
    return application


# ---- the session: bus, window manager, application

class FocusEvents:
    """The objects that took the keyboard focus, as the accessibility bus announces them (a
    popup menu is no child of the application's windows: a screen reader meets it through the
    focus of its items)."""

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1:
            self.focused.append(event.source)

    def last(self, role):
        """The last object of `role` that took the focus, once the bus's events are read."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        found = [acc for acc in self.focused if role_of(acc) == role]
        return found[-1] if found else None

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_focus, "object:state-changed:focused")


class Session:
    def __init__(self, walk):
        self.walk = walk
        self.app_path = os.environ["QUORVAL_APP"]
        self.shots = os.environ.get("QUORVAL_E2E_SHOTS", os.path.join(tempfile.gettempdir(), "quorval-e2e"))
        os.makedirs(self.shots, exist_ok=True)
        for old in os.listdir(self.shots):
            if old.startswith(walk + "-"):
                os.remove(os.path.join(self.shots, old))
        self.step = 0
        self.root = tempfile.mkdtemp(prefix=f"quorval-e2e-{walk}-")
        self.home = os.path.join(self.root, "home")
        self.env = dict(os.environ)
        folders = {"XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share",
                   "XDG_CACHE_HOME": ".cache", "XDG_RUNTIME_DIR": "runtime"}
        os.makedirs(self.home)
        for var, sub in folders.items():
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[var] = path
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        self.env.update({
            "HOME": self.home,
            "QT_ACCESSIBILITY": "1",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        # Marks the application's environment, which every helper it starts inherits.
        self.marker = f"QUORVAL_E2E_SESSION={self.root}"
        self.processes = []
        self.app = None
        self.application = None
        self.log_path = os.path.join(self.root, "quorval-search.log")

    # Paths of the private HOME.
    def documents(self):
        path = os.path.join(self.home, "Documents")
        os.makedirs(path, exist_ok=True)
        return path

    def config_home(self):
        return self.env["XDG_CONFIG_HOME"]

    def record_desktop_opens(self):
        """Puts the stand-in xdg-open (and gio) first on the application's PATH: they note what
        they are asked to open (see opened()) and open nothing. Call before start_application."""
        self.env["QUORVAL_OPENED_RECORD"] = os.path.join(self.root, "opened.txt")
        self.env["PATH"] = os.path.normpath(STAND_IN_BIN) + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")

    def opened(self):
        """What the desktop was asked to open so far, in order (record_desktop_opens first)."""
        try:
            with open(self.env["QUORVAL_OPENED_RECORD"]) as f:
                return [line for line in f.read().splitlines() if line]
        except (KeyError, OSError):
            return []

    def data_home(self):
        return self.env["XDG_DATA_HOME"]

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if value is not None:
            print(f"[{self.walk}] FAILED: {value}", file=sys.stderr)
            try:
                self.screenshot("failure")
            except Exception:
                pass
            self.dump_log()
        self.stop()
        return False

    def start_desktop(self):
        """The accessibility bus, then the window manager."""
        # Ceilings for a busy machine, not windows.
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for(self._a11y_bus_ready, "the accessibility bus", 120)
        self.window_manager_starts = 0
        self._start_window_manager()
        wait_for(self._window_manager_ready, "the window manager", 120)

    def _start_window_manager(self):
        self.window_manager_starts += 1
        self.window_manager = self._spawn(["openbox", "--sm-disable"])

    def _a11y_bus_ready(self):
        result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                 "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "unix:" in result.stdout

    def _window_manager_ready(self):
        # openbox now and then fails to open a display that has only just come up ("Failed to
        # open the display"), and ends; started again, it opens it.
        if self.window_manager.poll() is not None and self.window_manager_starts < 5:
            self._start_window_manager()
            return False
        # openbox sets _NET_SUPPORTING_WM_CHECK on the root window once it manages the screen.
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "window id" in result.stdout

    def start_application(self, timeout=DEFAULT_TIMEOUT):
        """Starts quorval-search and returns its accessible application once it is published."""
        log = open(self.log_path, "w")
        env = dict(self.env, QUORVAL_E2E_SESSION=self.root)
        self.app = subprocess.Popen([self.app_path], env=env, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        self.application = wait_for(self._find_application, f"the application \"{APPLICATION_NAME}\" on the desktop",
                                    timeout)
        return uncached(self.application)

    def _find_application(self):
        if self.app.poll() is not None:
            raise WalkFailure(f"quorval-search ended with status {self.app.returncode} before it showed a window")
        desktop = pyatspi.Registry.getDesktop(0)
        for candidate in children(desktop):
            try:
                if name_of(candidate) == APPLICATION_NAME and candidate.get_process_id() == self.app.pid:
                    return candidate
            except Exception:
                continue
        return None

    def windows(self):
        """The application's showing top-level windows."""
        return [w for w in children(self.application) if is_showing(w)]

    def window(self, name, timeout=DEFAULT_TIMEOUT):
        """A showing top-level window (frame or dialog) of this name."""
        def look():
            for w in self.windows():
                if role_of(w) in ("frame", "dialog", "window", "alert") and name_of(w) == name:
                    return w
            return None
        return wait_for(look, f"the window \"{name}\"", timeout)

    def window_gone(self, name, timeout=DEFAULT_TIMEOUT):
        wait_for(lambda: all(name_of(w) != name for w in self.windows()), f"the window \"{name}\" to close", timeout)

    def search_window(self, timeout=DEFAULT_TIMEOUT):
        """The search window: the frame that holds a results table."""
        def look():
            for w in self.windows():
                if role_of(w) == "frame" and find_all(w, "table", "Search results"):
                    return w
            return None
        return wait_for(look, "the search window", timeout)

    # ---- a person's input

    def activate(self, window):
        """Brings the window to the front with the keyboard in it (the window manager's job)."""
        if not window.getState().contains(pyatspi.STATE_ACTIVE):
            # The X window's title starts with the accessible window's name.
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), "--name",
                                  "^" + re.escape(name_of(window))], capture_output=True, text=True).stdout.split()
            for wid in ids[:1]:
                subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True, timeout=20)
        wait_for(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), f"{describe(window)} to be active", 20)

    def click(self, acc, button=1):
        x, y, w, h = rectangle(acc)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", str(button)],
                       check=True)

    def focus(self, acc, timeout=20):
        """Clicks a control until it has the keyboard. A click that came while the window manager
        was still placing the control's window landed elsewhere: the control is clicked again
        where it is now, every 2 s, as a person would."""
        has_keyboard = lambda: acc.getState().contains(pyatspi.STATE_FOCUSED)  # noqa: E731
        deadline = time.monotonic() + timeout
        while True:
            self.click(acc)
            try:
                wait_for(has_keyboard, f"{describe(acc)} to take the keyboard", min(2, max(0.1, deadline - time.monotonic())))
                return
            except WalkFailure:
                if time.monotonic() >= deadline:
                    raise WalkFailure(f"timed out after {timeout:.0f} s waiting for {describe(acc)} to take the keyboard") from None

    def type_text(self, field, text):
        """Types into a field from the keyboard, as a person does, and waits until it shows the text."""
        self.focus(field)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        wait_for(lambda: text_of(field) == text, f"{describe(field)} to show \"{text}\"", 20)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", *keys], check=True)

    # ---- screenshots

    def screenshot(self, step):
        """The whole screen as "<walk>-<n>-<step>.png"; a step's picture of one flat colour (the
        screen shows no window at all) fails the walk."""
        self.step += 1
        path = os.path.join(self.shots, f"{self.walk}-{self.step:02d}-{step}.png")
        subprocess.run(["import", "-window", "root", path], check=True, capture_output=True)
        if step != "failure":
            colours = subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True)
            if colours.returncode != 0 or not colours.stdout.strip().isdigit():
                raise WalkFailure(f"the screenshot {path} cannot be read: {colours.stderr.strip()}")
            if int(colours.stdout) < 2:
                raise WalkFailure(f"the screenshot {path} is one flat colour: no window is drawn")
        return path

    # ---- processes of this session

    def own_processes(self):
        """Pids and program names of the application and of every process it started (the
        indexers, crawlers and extractors): those whose environment holds this session's mark."""
        marker = self.marker.encode()
        found = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/stat") as f:
                    if f.read().split()[2] == "Z":
                        continue
                found[int(entry)] = os.path.basename(os.readlink(f"/proc/{entry}/exe"))
            except OSError:
                continue
        return found

    def wait_until_all_ended(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the application to exit and for every process it started to end."""
        wait_for(lambda: self.app.poll() is not None, "quorval-search to end", timeout)
        wait_for(lambda: not self.own_processes(),
                 "the application's helper processes to end", timeout)
        return self.app.returncode

    def dump_log(self):
        try:
            with open(self.log_path) as f:
                tail = f.read()[-4000:]
            print(f"[{self.walk}] quorval-search output:\n{tail}", file=sys.stderr)
        except OSError:
            pass

    def _spawn(self, argv):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def stop(self):
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(20)
            except subprocess.TimeoutExpired:
                self.app.kill()
        for pid in self.own_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if not os.environ.get("QUORVAL_KEEP_TEST_FILES"):
            shutil.rmtree(self.root, ignore_errors=True)


def run(walk):
    """Runs a walk function and turns its failure into the test's exit status."""
    try:
        walk()
    except WalkFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("PASS")
