"""Several found documents in the preview: search the Documents folder for a word, click the
first row and select every row with Ctrl+A; the preview beside the results then shows "3 items
selected" over a grid of the three documents' thumbnails, each cell named by its file. A click
on one row alone brings its document back into the preview."""

import os

import pyatspi

from quorval_e2e import Session, WalkFailure, children, find, name_of, run, table_column, text_of, wait_for
import fixtures

WORD = "quillwort"


def walk():
    with Session("preview_grid") as session:
        paths = fixtures.documents_with_word(session, WORD)
        names = sorted(os.path.basename(p) for p in paths)
        fixtures.index_documents_without_welcome(session)
        window = fixtures.search_indexed_documents(session, WORD, "3 items found")
        table = find(window, "table", "Search results")
        name_column = table_column(table, "Name")
        # The first row clicked, then every row with the keyboard.
        first = table.queryTable().getAccessibleAt(0, name_column)
        session.click(first)
        wait_for(lambda: first.getState().contains(pyatspi.STATE_SELECTED), "the first row to be selected", 20)
        session.key("ctrl+a")

        # The preview: the count over one cell per selected document, named by its file.
        find(window, "label", "3 items selected", timeout=30)
        grid = find(window, "list", "Selected items", timeout=20)
        cells = []

        def named_cells():
            cells[:] = children(grid)
            return sorted(name_of(c) for c in cells) == names
        try:
            wait_for(named_cells, "the preview's grid to name the three documents", 30)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the grid shows {[name_of(c) for c in cells]}") from None
        session.screenshot("grid")

        # One row alone: its document is read in the preview again.
        row = table.queryTable().getAccessibleAt(1, name_column)
        session.click(row)
        preview = find(window, "text", "Preview", timeout=30)
        wait_for(lambda: WORD in text_of(preview).lower(), "the preview to show one document again", 30)
        session.screenshot("one-row")
        print(f"grid cells: {sorted(name_of(c) for c in cells)}")


run(walk)
