"""The tray helper, as a person uses it: the System Tray pane of the preferences starts it;
its quick search field, opened with the pane's keyboard shortcut (Ctrl pressed twice, whichever
window has the keyboard), takes a word, and Return opens the search in the application, which
lists the files; the helper's own D-Bus call (what the tray icon does; this virtual screen has
no tray) opens the field again; unticking the pane's box ends the helper."""

import subprocess

import pyatspi

from quorval_e2e import (APPLICATION_NAME, Session, WalkFailure, children, find, find_all, name_of, press,
                         role_of, run, uncached, wait_for)
import fixtures

WORD = "quillwort"
HELPER_NAME = "Quorval Quick Search"


def helper_on_bus():
    result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                             "com.hvnsoft.QuickLark"], capture_output=True, text=True, timeout=10)
    return "true" in result.stdout


def helper_application():
    desktop = pyatspi.Registry.getDesktop(0)
    helper = next((a for a in children(desktop) if name_of(a) == HELPER_NAME), None)
    return uncached(helper) if helper else None


def quick_search_window(helper):
    return next((w for w in children(helper) if name_of(w).startswith("Quick Search")
                 and w.getState().contains(pyatspi.STATE_SHOWING)), None)


def quick_search_on_screen():
    # What the X server maps: the accessibility tree keeps a hidden window's last states.
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quick Search"], capture_output=True,
                            text=True, timeout=10)
    return bool(result.stdout.strip())


def walk():
    with Session("tray_helper") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        search = session.search_window()
        session.activate(search)
        fixtures.wait_for_indexed_items(search, fixtures.INDEXED_ITEMS)

        session.key("ctrl+comma")
        preferences = wait_for(lambda: next((w for w in session.windows() if role_of(w) in ("frame", "dialog")
                                             and not find_all(w, "table", "Search results")), None),
                               "the preferences window", 30)
        press(next(c for c in find_all(preferences, None, "System Tray") if role_of(c) != "label"))
        box = find(preferences, "check box", "Show a quick search in the system tray")
        wait_for(helper_on_bus, "the tray helper to run", 30)
        session.screenshot("pane")

        # The keyboard shortcut, typed while the preferences window has the keyboard.
        helper = wait_for(helper_application, "the tray helper on the desktop", 30)
        session.key("--delay", "60", "Control_L", "Control_L")
        field_window = wait_for(lambda: quick_search_window(helper), "the quick search window after Ctrl twice", 30)
        field = find(field_window, "text", "Search with Quorval Search")
        session.screenshot("quick-search")
        session.type_text(field, WORD)
        session.key("Return")

        # The application searches in a tab of its own.
        count = fixtures.count_line(search, "3 items found")
        session.screenshot("searched")
        print(f"count line: {count}")

        # The tray icon's way: the helper's D-Bus call shows the field again.
        wait_for(lambda: not quick_search_on_screen(), "the quick search window to close", 30)
        subprocess.run(["gdbus", "call", "--session", "--dest", "com.hvnsoft.QuickLark", "--object-path",
                        "/com/hvnsoft/QuickLark", "--method", "com.hvnsoft.QuickLark.ShowSearchField"],
                       check=True, capture_output=True, timeout=10)
        wait_for(quick_search_on_screen, "the quick search window from the tray's call", 30)

        session.activate(preferences)
        session.click(box)
        wait_for(lambda: not helper_on_bus(), "the tray helper to end", 30)
        session.screenshot("helper-ended")
        if helper_on_bus():
            raise WalkFailure("the tray helper still runs")


run(walk)
