"""A search handed to the application over D-Bus, then changed by hand: the scripting
interface's SearchText fills a tab with the word's three files; the person then types another
word in that tab's field and presses Return, and the tab lists what the field now says (the one
file with that word), not the handed-over search again."""

import os
import subprocess

from quorval_e2e import Session, WalkFailure, find, run
import fixtures

WORD = "quillwort"
OTHER_WORD = "kettle"  # only in shopping.txt, which does not hold WORD


def search_text(text):
    """The scripting call a script makes; returns what it answered (an empty string: done)."""
    result = subprocess.run(["gdbus", "call", "--session", "--dest", "com.hvnsoft.Quorval", "--object-path",
                             "/com/hvnsoft/Quorval", "--method", "com.hvnsoft.Quorval.Scripting.SearchText",
                             f"<'{text}'>"], capture_output=True, text=True, timeout=30,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    if result.returncode != 0:
        raise WalkFailure(f"SearchText failed: {result.stderr.strip()}")
    return result.stdout.strip()


def walk():
    with Session("dbus_search") as session:
        documents = fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)

        answer = search_text(WORD)
        if answer != "('',)":
            raise WalkFailure(f"SearchText answered {answer}")
        fixtures.count_line(window, "3 items found")
        fixtures.result_paths(window, documents)
        field = find(window, "text", "Search query")
        session.screenshot("searched-over-d-bus")

        # The field of that tab is what its next search runs.
        session.type_text(field, OTHER_WORD)
        session.key("Return")
        fixtures.count_line(window, "1 item found")
        fixtures.result_paths(window, [os.path.join(session.documents(), "shopping.txt")])
        session.screenshot("field-searched")
        print(f"SearchText \"{WORD}\": 3 items; then \"{OTHER_WORD}\" typed in its tab: 1 item")


run(walk)
