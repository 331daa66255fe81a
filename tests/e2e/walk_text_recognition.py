"""Text recognition of a scanned PDF as a person runs it: a PDF that holds only the picture of
a page is found by its name, not by its words; a right click on its row and "Recognize Text in
PDF Files…" ask first (the options shown), the progress panel shows the file in work, the
summary says what was recognised, and afterwards a search finds the words of the scan."""

import os
import subprocess

from quorval_e2e import (FocusEvents, Session, WalkFailure, children, find, find_all, name_of, role_of, run,
                         table_column,
                         table_rows, wait_for)
import fixtures

SCANNED_LINES = ("Quillwort grows beside", "the quiet mountain pond")


def write_scanned_pdf(path):
    """A page of type as a scanner sees it: a 200 dpi picture (ImageMagick), wrapped as the
    only content of a PDF page (img2pdf)."""
    picture = path + ".png"
    subprocess.run(["convert", "-size", "1700x600", "xc:white", "-font", "DejaVu-Serif", "-pointsize", "48",
                    "-fill", "black", "-annotate", "+120+200", SCANNED_LINES[0],
                    "-annotate", "+120+340", SCANNED_LINES[1], "-density", "200", "-units", "PixelsPerInch",
                    picture], check=True)
    subprocess.run(["img2pdf", "--output", path, picture], check=True)
    os.remove(picture)


def search_until(session, window, field, word, expected, timeout=90):
    def searched():
        session.type_text(field, word)
        session.key("Return")
        try:
            fixtures.count_line(window, expected, timeout=5)
            return True
        except WalkFailure:
            return False
    wait_for(searched, f"a search for {word} counting \"{expected}\"", timeout, interval=1)


def walk():
    with Session("text_recognition") as session:
        docs = session.documents()
        scanned = os.path.join(docs, "survey.pdf")
        write_scanned_pdf(scanned)
        with open(os.path.join(docs, "notes.txt"), "w") as f:
            f.write("Plants to look for next spring.\n")
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, 3)

        field = find(window, "text", "Search query")
        search_until(session, window, field, "survey", "1 item found")
        table = find(window, "table", "Search results")
        name_column = table_column(table, "Name")
        names = table_rows(table, name_column)
        if names != ["survey.pdf"]:
            raise WalkFailure(f"the rows read {names}, not survey.pdf alone")

        # The row's menu: Recognize Text in PDF Files…
        row = table.queryTable().getAccessibleAt(0, name_column)
        session.click(row)
        focus = FocusEvents()
        session.click(row, button=3)

        def menu_item_focused():
            session.key("Down")
            return focus.last("menu item")
        item = wait_for(menu_item_focused, "an item of the row's contextual menu to take the keyboard", 20, interval=1)
        focus.close()
        shown = {}

        def recognize_item():
            shown.clear()
            shown.update({name_of(c): c for c in children(item.parent)})
            return shown.get("Recognize Text in PDF Files…")
        try:
            recognize = wait_for(recognize_item, "Recognize Text in PDF Files… in the contextual menu", 20)
        except WalkFailure:
            raise WalkFailure(f"the contextual menu has no Recognize Text in PDF Files…: {list(shown)}") from None
        session.screenshot("context-menu")
        session.click(recognize)

        # The question, with its options.
        # Only the dialogs are looked through: the search window's tree is large.
        question = wait_for(lambda: next((w for w in session.windows()
                                          if role_of(w) != "frame" and find_all(w, "push button", "Perform OCR")),
                                         None),
                            "the question before recognising text", 60)
        expected = ["Keep a backup of each file as a zip archive", "Keep the modification date", "Add the tag:",
                    "Update the index when done"]
        options = []

        def options_read():
            options[:] = [name_of(b) for b in find_all(question, "check box")]
            return options == expected
        try:
            wait_for(options_read, "the question's options", 20)
        except WalkFailure:
            raise WalkFailure(f"the question's options read {options}, expected {expected}") from None
        tag = find(question, "text", "Tag")
        session.screenshot("confirmation")
        session.click(find(question, "push button", "Perform OCR"))

        # The progress panel shows the file in work, then the summary ends the job.
        def summary():
            return next((w for w in session.windows() if role_of(w) != "frame" and find_all(w, "push button", "OK")),
                        None)
        # The panel is read when the walk meets it in time: a quick job may be over first.
        def panel_in_work():
            panel = next((w for w in session.windows() if name_of(w) == "Text Recognition"), None)
            return panel and any(name_of(label).startswith("survey.pdf")
                                 for label in fixtures.labels_described(panel, "File in work"))
        seen = wait_for(lambda: ("summary" if summary() else None) or ("panel" if panel_in_work() else None),
                        "the progress panel with survey.pdf in work, or the summary", 120)
        if seen == "panel":
            session.screenshot("progress")
        alert = wait_for(summary, "the summary of the job", 180)
        said = []

        def summary_read():
            said[:] = [name_of(label) for label in find_all(alert, "label")]
            return "Some text has been recognized in 1 PDF documents" in said
        try:
            wait_for(summary_read, "the summary's text", 20)
        except WalkFailure:
            raise WalkFailure(f"the summary says {said}") from None
        session.screenshot("summary")
        session.click(find(alert, "push button", "OK"))

        # The index follows: the scan's words are found.
        search_until(session, window, field, "quillwort", "1 item found")
        names = table_rows(table, table_column(table, "Name"))
        if names != ["survey.pdf"]:
            raise WalkFailure(f"a search for a word of the scan lists {names}")
        session.screenshot("found-by-its-scan")
        print(f"options: {options}; tag field: {name_of(tag)}; found: {names}")


run(walk)
