"""What a person sees of a found document: search the Documents folder for a word, click a row,
and read the document in the preview beside the results, with the word's hit counted ("1 of 1")
and the Next Match / Previous Match buttons beside it."""

import pyatspi

from quorval_e2e import Session, WalkFailure, find, run, table_column, text_of, wait_for
import fixtures

WORD = "quillwort"


def walk():
    with Session("preview") as session:
        fixtures.documents_with_word(session, WORD)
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
        table = find(window, "table", "Search results")
        name_column = table_column(table, "Name")
        first = table.queryTable().getAccessibleAt(0, name_column)
        session.click(first)
        wait_for(lambda: first.getState().contains(pyatspi.STATE_SELECTED), "the first row to be selected", 20)

        # The preview shows the row's document as the index holds it.
        preview = find(window, "text", "Preview", timeout=30)
        shown = []

        def preview_holds_word():
            shown[:] = [text_of(preview)]
            return WORD in shown[0].lower()
        try:
            wait_for(preview_holds_word, "the preview to show the document with the word", 30)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the preview reads {shown}") from None

        # The word's one hit is found and counted; the buttons step through the hits.
        find(window, "label", "1 of 1", timeout=20)
        find(window, "push button", "Next Match")
        find(window, "push button", "Previous Match")
        session.screenshot("preview")
        print(f"preview text: {shown[0]!r}")


run(walk)
