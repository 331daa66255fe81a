"""A person's first start: a fresh HOME whose Documents folder holds three files with a rare
word and one without. The welcome window proposes Documents, ticked; Start Indexing shows the
indexing progress until the first pass is over; a search finds exactly the three files; Ctrl+Q
ends the application and every indexer process it started."""

import os

import pyatspi

from quorval_e2e import Session, find, name_of, press, run, table_rows, wait_for, WalkFailure
import fixtures

WORD = "quillwort"


def documents_row_ticked(folders, documents):
    table = folders.queryTable()
    for row in range(table.nRows):
        cells = [table.getAccessibleAt(row, column) for column in range(table.nColumns)]
        if any(name_of(cell) == documents for cell in cells):
            return any(cell.getState().contains(pyatspi.STATE_CHECKED) for cell in cells)
    raise WalkFailure(f"the folders to index do not list {documents}: "
                      f"{[table_rows(folders, c) for c in range(table.nColumns)]}")


def walk():
    with Session("first_start") as session:
        found = fixtures.documents_with_word(session, WORD)
        session.start_desktop()
        session.start_application()

        welcome = session.window("Welcome to Quorval Search")
        session.screenshot("welcome")
        folders = find(welcome, "table", "Folders to index")
        wait_for(lambda: documents_row_ticked(folders, session.documents()), "the Documents row to be ticked", 10)

        press(find(welcome, "push button", "Start Indexing"))
        progress = session.window("Indexing")
        find(progress, "progress bar", "Indexing progress")
        find(progress, "push button", "Search Anyway")
        session.screenshot("indexing")
        session.window_gone("Indexing", timeout=180)
        session.window_gone("Welcome to Quorval Search", timeout=10)

        window = session.search_window()
        session.activate(window)
        session.screenshot("indexed")
        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        count = fixtures.count_line(window, "3 items found")
        paths = fixtures.result_paths(window, found)
        session.screenshot("results")
        print(f"count line: {count}; rows: {[os.path.basename(p) for p in paths]}")
        # The index status panel of the search window follows: the files and their folder.
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS, timeout=30)
        session.screenshot("index-status")

        # Ctrl+Q ends the application and its indexer.
        indexers = [pid for pid, program in session.own_processes().items() if program == "QVFileIndexer"]
        if not indexers:
            raise WalkFailure("no QVFileIndexer runs for the application")
        session.key("ctrl+q")
        status = session.wait_until_all_ended()
        if status != 0:
            raise WalkFailure(f"quorval-search ended with status {status}")
        print(f"quit: the application and its indexer {indexers} ended")


run(walk)
