"""The index management window, as a person uses it: from the Index preference pane, open
the window, see this computer's index connected, create a second index in a folder of
their own (the save panel), see it launched, give it a folder to index and search it from
the search window, stop it and start it again from its settings pane, and delete it, its
package going with it."""

import os
import re
import subprocess

import pyatspi

from quorval_e2e import (Session, WalkFailure, find, find_all, name_of, press, rectangle, role_of, run, text_of,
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
        projects = os.path.join(session.home, "Projects")
        os.makedirs(projects)
        with open(os.path.join(projects, "plan.txt"), "w") as f:
            f.write("The marshwort beds by the north pond need clearing.\n")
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

        window = wait_for(lambda: next((w for w in session.windows() if role_of(w) in ("frame", "dialog", "window")
                                        and re.match(r"^Indexes\b", name_of(w))), None),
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

        # Its folder, chosen in its Indexed Data tab, then searched from the search window.
        session.click(find(window, "page tab", "Indexed Data"))
        press(find(window, None, "Add Folder"))
        chooser = wait_for(lambda: next((w for w in session.windows() if role_of(w) in ("dialog", "frame")
                                         and find_all(w, "push button", "Select")), None), "the folder chooser", 30)
        fields = [f for f in find_all(chooser, "text") if enabled(f)]
        if not fields:
            raise WalkFailure("the folder chooser has no name field")
        fields[-1].queryEditableText().setTextContents(projects)
        wait_for(lambda: text_of(fields[-1]) == projects, "the folder to be typed", 20)
        session.screenshot("folder-chooser")
        press(find(chooser, "push button", "Select"))
        wait_for(lambda: find_all(window, "table cell", re.compile(r"Projects")) and not any(
            find_all(w, "push button", "Select") for w in session.windows()), "the folder to be listed", 30)
        session.click(find(window, "page tab", "Status"))  # leaving the tab applies the folder
        session.screenshot("folder-added")
        session.activate(search)
        # A new index is searched once it is ticked among the sources.
        source = find(search, "table cell", "Projects", timeout=30)
        x, y, w, h = rectangle(source)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 8), str(y + h // 2), "click", "1"], check=True)
        wait_for(lambda: source.getState().contains(pyatspi.STATE_CHECKED), "the source to be ticked", 20)
        field = find(search, "text", "Search query")
        session.type_text(field, "marshwort")
        # The index may still be reading the folder: search again, as a person would, until
        # the file is found.
        search_button = find(search, "push button", "Search")

        def found():
            press(search_button)
            try:
                return fixtures.count_line(search, "1 item found", timeout=5)
            except WalkFailure:
                return None
        wait_for(found, "the second index to find its file", 120)
        session.screenshot("second-index-searched")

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
        # "Projects" is still the outline's selection (made so when it was created).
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
