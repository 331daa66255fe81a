"""The index management window, as a person uses it: from the Index preference pane, open
the window, see this computer's index connected, create a second index in a folder of
their own (the save panel), see it launched, stop it and start it again from its settings
pane, and delete it, its package going with it."""

import os
import re

from quorval_e2e import (Session, WalkFailure, find, find_all, name_of, press, role_of, run, text_of,
                         wait_for)
import fixtures


def cell(window, name, timeout=60):
    return find(window, "table cell", name, timeout=timeout)


def status_of(window, index_name):
    """The status cell beside an index's name cell in the outline (the row's next cell)."""
    outline = find(window, None, "Servers and indexes")
    table = outline.queryTable()
    for row in range(table.nRows):
        if name_of(table.getAccessibleAt(row, 0)) == index_name:
            return name_of(table.getAccessibleAt(row, 1))
    return None


def wait_status(window, index_name, expected, timeout=60):
    return wait_for(lambda: status_of(window, index_name) == expected,
                    f"\"{index_name}\" to show \"{expected}\"", timeout)


def enabled(acc):
    import pyatspi
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def save_panel_choose(session, path):
    """Types the full path into the save panel's file name field and saves."""
    panel = wait_for(lambda: next((w for w in session.windows() if re.match(r"^New Index\b", name_of(w))), None),
                     "the save panel", 60)
    fields = [f for f in find_all(panel, "text") if enabled(f)]
    name_field = next((f for f in fields if "name" in name_of(f).lower()), None) or (fields[-1] if fields else None)
    if name_field is None:
        raise WalkFailure("the save panel has no file name field")
    name_field.queryEditableText().setTextContents(path)
    wait_for(lambda: text_of(name_field) == path, "the file name to be typed", 20)
    session.screenshot("new-index-panel")
    press(find(panel, "push button", "Save"))
    wait_for(lambda: not any(re.match(r"^New Index\b", name_of(w)) for w in session.windows()),
             "the save panel to close", 30)


def walk():
    with Session("index_management") as session:
        fixtures.documents_with_word(session, "quillwort")
        fixtures.index_documents_without_welcome(session)
        indexes = os.path.join(session.home, "My Indexes")
        os.makedirs(indexes)
        session.start_desktop()
        session.start_application()
        search = session.search_window()
        session.activate(search)
        fixtures.wait_for_indexed_items(search, fixtures.INDEXED_ITEMS)

        # Preferences → Index → Manage Indexes.
        session.key("ctrl+comma")
        preferences = wait_for(lambda: next((w for w in session.windows() if role_of(w) in ("frame", "dialog")
                                             and not find_all(w, "table", "Search results")), None),
                               "the preferences window", 30)
        toolbar = next(c for c in find_all(preferences, None, "Index") if role_of(c) != "label")
        press(toolbar)
        press(find(preferences, "push button", "Manage Indexes"))

        window = wait_for(lambda: next((w for w in session.windows() if re.match(r"^Indexes\b", name_of(w))), None),
                          "the window \"Indexes\"", 60)
        cell(window, "This Computer")
        wait_status(window, "Indexed Files", "Connected")
        session.screenshot("window")

        # A second index, in a folder of the user's own.
        new = find(window, "push button", "New Index")
        wait_for(lambda: enabled(new), "New Index to be enabled", 30)
        press(new)
        save_panel_choose(session, os.path.join(indexes, "Projects.qvindex"))
        cell(window, "Projects")
        wait_status(window, "Projects", "Connected", timeout=90)
        if not os.path.isdir(os.path.join(indexes, "Projects.qvindex")):
            raise WalkFailure("the new index has no package in the chosen folder")
        wait_for(lambda: find_all(window, "page tab", "Indexed Data"), "the settings tabs of the new index", 60)
        # A folder outside the application's data folder draws the advice once.
        advice = wait_for(lambda: next((w for w in session.windows() if find_all(
            w, "label", "It is recommended to store indices in the Library folder")), None), "the storage advice", 30)
        session.screenshot("second-index")
        press(find(advice, "push button", "OK"))
        wait_for(lambda: not find_all(advice, "push button", "OK"), "the advice to close", 20)

        # Stop it and start it again from its settings pane.
        start_stop = find(window, "push button", "Start or Stop Index")
        wait_for(lambda: name_of(start_stop) in ("Stop", "Start or Stop Index") and enabled(start_stop),
                 "the Stop button", 30)
        press(start_stop)
        wait_status(window, "Projects", "Not Running")
        status = wait_for(lambda: next(iter(fixtures.labels_described(window, "Index status")), None),
                          "the index status", 30)
        wait_for(lambda: name_of(status) == "Stopped", "the pane to say Stopped", 30)
        session.screenshot("stopped")
        press(start_stop)
        wait_status(window, "Projects", "Connected", timeout=90)
        wait_for(lambda: name_of(status) == "Running", "the pane to say Running", 30)
        session.screenshot("started")

        # Delete it: the question, then it is gone with its package.
        session.click(cell(window, "Projects"))
        delete = find(window, "push button", "Delete Index")
        wait_for(lambda: enabled(delete), "Delete Index to be enabled", 30)
        press(delete)
        alert = wait_for(lambda: next((w for w in session.windows()
                                       if find_all(w, "label", "Do you really want to delete the index “Projects”?")),
                                      None), "the delete question", 30)
        session.screenshot("delete-question")
        press(find(alert, "push button", "Delete"))
        wait_for(lambda: not find_all(window, "table cell", "Projects"), "the index to leave the outline", 90)
        wait_for(lambda: not os.path.exists(os.path.join(indexes, "Projects.qvindex")), "its package to go", 30)
        session.screenshot("deleted")
        print("created, stopped, started and deleted the index \"Projects\"")


run(walk)
