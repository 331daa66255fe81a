"""A second start with a folder on its command line, as a file manager's "Open With" does: the
running copy comes back to the front (it was minimised) and asks whether to search in the
folder or update it; "Search" limits the search to the folder. The second copy says the
application is already running and ends with "Cancel"."""

import os
import subprocess

import pyatspi

from quorval_e2e import Session, WalkFailure, children, find, name_of, press, run, uncached, wait_for
import fixtures

WORD = "quillwort"


def second_copy_application(pid):
    for candidate in children(pyatspi.Registry.getDesktop(0)):
        try:
            if name_of(candidate) == "Quorval Search" and candidate.get_process_id() == pid:
                return uncached(candidate)
        except Exception:
            continue
    return None


def iconic(wid):
    """Whether the X window is minimised (ICCCM state Iconic)."""
    state = subprocess.run(["xprop", "-id", wid, "WM_STATE"], capture_output=True, text=True).stdout
    return "Iconic" in state


def walk():
    with Session("second_copy") as session:
        fixtures.documents_with_word(session, WORD)
        pond = os.path.join(session.documents(), "pond")
        os.makedirs(pond)
        with open(os.path.join(pond, "pond-life.txt"), "w") as f:
            f.write(f"The {WORD} grows at the edge of the pond.\n")
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 2)

        # The user puts the window away, then opens the folder with the application again.
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(session.app.pid), "--name",
                              "Quorval Search"], capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowminimize", "--sync", wid], check=True)
        wait_for(lambda: iconic(wid), "the window to be minimised", 20)
        second = subprocess.Popen([session.app_path, pond], env=dict(session.env, QUORVAL_E2E_SESSION=session.root),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, start_new_session=True)
        session.processes.append(second)

        # The user dismisses the second copy's own alert first. It and the running copy's question
        # come up at about the same moment, either of them on top (on a busy machine the question
        # may cover the alert's Cancel): the button is pressed through its accessible action,
        # not at a place of the screen that another window may cover.
        other = wait_for(lambda: second_copy_application(second.pid), "the second copy's alert", 60)
        alert = wait_for(lambda: next((w for w in children(other) if name_of(w)), None), "its window", 20)
        find(alert, "label", "Quorval Search is already running")
        session.screenshot("already-running")
        press(find(alert, "push button", "Cancel"))
        wait_for(lambda: second.poll() is not None, "the second copy to end", 60)

        question = session.window("Quorval Search", 60)
        wait_for(lambda: not iconic(wid), "the running window to come back", 20)
        find(question, "label", "Do you want to update the folder “pond” in running indices, "
                                "or to search in this folder?")
        session.screenshot("folder-question")
        session.click(find(question, "push button", "Search"))
        wait_for(lambda: question not in session.windows(), "the question to close", 20)

        window = session.search_window()
        session.activate(window)
        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        line = fixtures.count_line(window, "1 item found in “pond” (3 outside)")
        session.screenshot("search-in-folder")
        print(f"count line: {line}")


run(walk)
