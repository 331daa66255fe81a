"""The search window, as a person uses it on an index that already covers their Documents
folder: wait for the update at start to bring the files in, type a word, press Return, read the results
table and the count line."""

import os

from quorval_e2e import Session, find, run
import fixtures

WORD = "quillwort"


def walk():
    with Session("search_window") as session:
        documents = fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        session.screenshot("search-window")

        # The update at start brings the files in; the index status panel says when.
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)
        session.screenshot("indexed")

        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        count = fixtures.count_line(window, "3 items found")
        paths = fixtures.result_paths(window, documents)
        session.screenshot("results")
        print(f"count line: {count}; rows: {[os.path.basename(p) for p in paths]}")


run(walk)
