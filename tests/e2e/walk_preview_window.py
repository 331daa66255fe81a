"""A found PDF with hits on two of its pages, then the same PDF in a preview window: search a word,
click the PDF's row, read the page of its first hit in the PDF viewer ("1 of 2"); press View in
the toolbar: a preview window opens on the same row, its own PDF viewer reads the page of the
hit; View again selects that tab rather than adding one; Close Tab (Ctrl+W) on its one tab
closes the window."""

import os

import pyatspi

from quorval_e2e import WalkFailure, Session, find, find_all, name_of, press, role_of, run, table_column, \
    text_of, wait_for
import fixtures

WORD = "quillwort"
PDF_WORD = "sundew"
PDF = "bog-diary.pdf"


def reads(pdf, text):
    seen = []

    def holds():
        seen[:] = [text_of(pdf)]
        return text in seen[0]
    try:
        wait_for(holds, f"the PDF viewer to read \"{text}\"", 30)
    except WalkFailure as failure:
        raise WalkFailure(f"{failure}; it reads {seen}") from None
    return seen[0]


def walk():
    with Session("preview_window") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.write_text_pdf(os.path.join(session.documents(), PDF),
                                [[f"Monday: a {PDF_WORD} by the path"], ["Tuesday: rain all day"],
                                 [f"Wednesday: the {PDF_WORD} again, in flower"]])
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 1)

        field = find(window, "text", "Search query")
        session.type_text(field, PDF_WORD)
        session.key("Return")
        fixtures.count_line(window, "1 item found")
        table = find(window, "table", "Search results")
        row = table.queryTable().getAccessibleAt(0, table_column(table, "Name"))
        session.click(row)
        wait_for(lambda: row.getState().contains(pyatspi.STATE_SELECTED), "the PDF row to be selected", 20)

        # The PDF in the search window's preview: the page of the first of its two hits.
        pdf = find(window, "document frame", "PDF Preview", timeout=30)
        reads(pdf, "Monday")
        find(window, "label", "1 of 2", timeout=20)
        session.screenshot("pdf_hits")

        # View: the row in a preview window of its own, at its first hit.
        press(find(window, "push button", "View"))
        preview = wait_for(lambda: next((w for w in session.windows()
                                         if role_of(w) == "frame" and name_of(w).startswith(PDF)), None),
                           "the preview window", 30)
        session.activate(preview)
        viewer = find(preview, "document frame", "PDF Preview", timeout=30)
        reads(viewer, "Monday")
        find(preview, "label", "1 of 2", timeout=20)
        session.screenshot("preview_window")

        # View again: the same row's tab is selected, none is added.
        session.activate(window)
        press(find(window, "push button", "View"))
        session.activate(preview)
        tabs = [w for w in find_all(preview, "document frame", "PDF Preview")]
        if len(tabs) != 1:
            raise WalkFailure(f"the preview window shows {len(tabs)} PDF viewers after a second View")
        if find_all(preview, "page tab list", "Preview Tabs"):
            raise WalkFailure("the tab bar shows for a single tab")

        # Close Tab on the last tab closes the window.
        session.key("ctrl+w")
        wait_for(lambda: not any(name_of(w).startswith(PDF) for w in session.windows()),
                 "the preview window to close", 30)
        session.screenshot("preview_window_closed")
        print(f"windows after closing: {[name_of(w) for w in session.windows()]}")


run(walk)
