"""What a person sees of a found web page: search the Documents folder for a word, click the
row of an HTML file, and read the page in the web preview beside the results, its text read
through the accessibility tree as a screen reader reads it, with the word's hits counted
("1 of 2") and the Next Match button stepping to the second."""

import os

import pyatspi

from quorval_e2e import Session, WalkFailure, descendants, find, press, run, table_column, table_rows, text_of, \
    wait_for
import fixtures

WORD = "quillwort"
PAGE = "pond-plants.html"


def page_texts(preview):
    """The texts of the objects inside the web preview, in tree order."""
    texts = []
    for acc in descendants(preview):
        try:
            text = text_of(acc)
        except Exception:
            continue
        if text:
            texts.append(text)
    return texts


def walk():
    with Session("preview_web") as session:
        # Chromium's sandbox refuses to start as root (the test machines run as root).
        if os.geteuid() == 0:
            session.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        fixtures.documents_with_word(session, WORD)
        with open(os.path.join(session.documents(), PAGE), "w") as f:
            f.write("<html><head><title>Pond plants</title><script>var hidden = 'script text';</script></head>"
                    f"<body><h1>Pond plants</h1><p>The <b>{WORD}</b> grows under water.</p>"
                    f"<p>Look for {WORD} in clear lakes.</p></body></html>\n")
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 1)

        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        fixtures.count_line(window, "4 items found")
        table = find(window, "table", "Search results")
        name_column = table_column(table, "Name")
        names = table_rows(table, name_column)
        if PAGE not in names:
            raise WalkFailure(f"no row for {PAGE}; the rows are {names}")
        row = table.queryTable().getAccessibleAt(names.index(PAGE), name_column)
        session.click(row)
        wait_for(lambda: row.getState().contains(pyatspi.STATE_SELECTED), "the page's row to be selected", 20)

        # The page itself, its text read through the accessibility tree.
        preview = find(window, None, "Web Preview", timeout=60)
        seen = []

        def page_is_read():
            seen[:] = page_texts(preview)
            joined = " ".join(seen)
            return "grows under water" in joined and "clear lakes" in joined
        try:
            wait_for(page_is_read, "the web preview's text to read the page", 60)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the preview reads {seen}") from None
        if any("script text" in t for t in seen):
            raise WalkFailure(f"the preview reads the page's script: {seen}")

        # Both hits are counted; Next Match goes to the second.
        find(window, "label", "1 of 2", timeout=30)
        session.screenshot("web preview")
        press(find(window, "push button", "Next Match"))
        find(window, "label", "2 of 2", timeout=20)
        session.screenshot("second hit")
        print(f"web preview text: {seen!r}")


run(walk)
