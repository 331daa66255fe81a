"""What a person does with the results: search the Documents folder for a word, read the rows
(name, location and excerpt), sort them by name by pressing the Name header, then open a row with
Return; a stand-in for the desktop's xdg-open, first on PATH, records what the application
asked the desktop to open."""

import os

import pyatspi

from quorval_e2e import Session, WalkFailure, find, run, table_column, table_rows, wait_for
import fixtures

WORD = "quillwort"


def walk():
    with Session("results") as session:
        session.record_desktop_opens()
        documents = fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)

        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        fixtures.result_paths(window, documents)
        table = find(window, "table", "Search results")
        session.screenshot("rows")

        # Each row's location is the folder that holds its file.
        locations = table_rows(table, table_column(table, "Location"))
        if not all("Documents" in location for location in locations):
            raise WalkFailure(f"the Location column reads {locations}, not the Documents folder")

        # Each row's excerpt is the text around the word, which comes in after the row itself.
        excerpt_column = table_column(table, "Excerpt")
        excerpts = []

        def excerpts_hold_word():
            excerpts[:] = table_rows(table, excerpt_column)
            return len(excerpts) == 3 and all(WORD in excerpt.lower() for excerpt in excerpts)
        try:
            wait_for(excerpts_hold_word, "excerpts holding the word", 20)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the Excerpt column reads {excerpts}") from None

        # The Name header sorts by name; each press reads the rows again.
        name_column = table_column(table, "Name")
        header = table.queryTable().getColumnHeader(name_column)
        if header is None:
            raise WalkFailure("the Name column has no header to press")
        expected = sorted(os.path.basename(p) for p in documents)
        session.click(header)
        names = wait_for(lambda: (lambda rows: rows == expected and rows)(table_rows(table, name_column)),
                         "the rows sorted by name", 20)
        session.screenshot("sorted-by-name")
        session.click(header)
        wait_for(lambda: table_rows(table, name_column) == list(reversed(expected)),
                 "the rows sorted by name the other way", 20)
        session.click(header)
        wait_for(lambda: table_rows(table, name_column) == expected, "the rows sorted by name again", 20)

        # A click selects the first row; Return opens its file with the desktop's application.
        first = table.queryTable().getAccessibleAt(0, name_column)
        session.click(first)
        wait_for(lambda: first.getState().contains(pyatspi.STATE_SELECTED), "the first row to be selected", 20)
        session.key("Return")
        target = "file://" + os.path.join(session.documents(), expected[0])
        wait_for(lambda: session.opened() == [target], f"the desktop to be asked to open {target}", 20)
        session.screenshot("opened")
        print(f"rows by name: {names}; locations: {locations}; opened: {session.opened()}")


run(walk)
