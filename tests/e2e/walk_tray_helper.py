"""The tray helper, as a person uses it: the System Tray pane of the preferences starts it;
its quick search field (opened as the tray icon opens it; this virtual screen has no tray,
so through the helper's own D-Bus call) takes a word, and Return opens the search in the
application, which lists the files; unticking the pane's box ends the helper."""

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

        subprocess.run(["gdbus", "call", "--session", "--dest", "com.hvnsoft.QuickLark", "--object-path",
                        "/com/hvnsoft/QuickLark", "--method", "com.hvnsoft.QuickLark.ShowSearchField"],
                       check=True, capture_output=True, timeout=10)
        helper = wait_for(helper_application, "the tray helper on the desktop", 30)
        field_window = wait_for(lambda: next((w for w in children(helper) if name_of(w).startswith("Quick Search")),
                                             None), "the quick search window", 30)
        field = find(field_window, "text", "Search with Quorval Search")
        session.screenshot("quick-search")
        session.type_text(field, WORD)
        session.key("Return")

        # The application searches in a tab of its own.
        count = fixtures.count_line(search, "3 items found")
        session.screenshot("searched")
        print(f"count line: {count}")

        session.activate(preferences)
        session.click(box)
        wait_for(lambda: not helper_on_bus(), "the tray helper to end", 30)
        session.screenshot("helper-ended")
        if helper_on_bus():
            raise WalkFailure("the tray helper still runs")


run(walk)
