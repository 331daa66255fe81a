"""What a person sees of a found document: search the Documents folder for a word, click a row,
and read the document in the preview beside the results, with the word's hit counted ("1 of 1")
and the Next Match / Previous Match buttons beside it. Then a PDF file: search a word on its
second page, click its row, and read that page in the PDF viewer, opened at the hit."""

import os

import pyatspi

from quorval_e2e import Session, WalkFailure, find, run, table_column, text_of, wait_for
import fixtures

WORD = "quillwort"
PDF_WORD = "sundew"


def walk():
    with Session("preview") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.write_text_pdf(os.path.join(session.documents(), "pressed-plants.pdf"),
                                [["Pressed plants of the bog"], [f"A {PDF_WORD} from the moor", "and its sticky leaves"]])
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 1)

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

        # A PDF is shown as itself, at the page of its hit, and that page's text is read.
        session.type_text(field, PDF_WORD)
        session.key("Return")
        fixtures.count_line(window, "1 item found")
        row = table.queryTable().getAccessibleAt(0, name_column)
        session.click(row)
        wait_for(lambda: row.getState().contains(pyatspi.STATE_SELECTED), "the PDF row to be selected", 20)
        pdf = find(window, "document frame", "PDF Preview", timeout=30)
        page = []

        def page_holds_word():
            page[:] = [text_of(pdf)]
            return PDF_WORD in page[0]
        try:
            wait_for(page_holds_word, "the PDF viewer to show the page with the word", 30)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the PDF viewer reads {page}") from None
        find(window, "label", "1 of 1", timeout=20)
        session.screenshot("preview_pdf")
        print(f"PDF page text: {page[0]!r}")


run(walk)
