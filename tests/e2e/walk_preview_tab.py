"""A found PDF in a preview window, its tab worked as a person works it: View opens the row in a
preview window whose sidebar shows the PDF's outline ("Outline") above the occurrences (two
rows); the sidebar's pop-up switched to "Page Thumbnails" shows the two pages with hits, then back
to the outline; Find Next (Ctrl+G) and Find Previous (Ctrl+Shift+G) step through the occurrences
("2 of 2", "1 of 2"); Find (Ctrl+F) puts the keyboard in "Search in Document", where another
word and Return list its one hit; with two words, "Highlighted Words" switches one off and
only the other's hits stay; Save As (Ctrl+Shift+S) writes a copy through the save dialog,
and the window is then named by the copy."""

import os
import re
import subprocess

import pyatspi

from quorval_e2e import FocusEvents, WalkFailure, Session, children, find, find_all, name_of, press, role_of, run, \
    table_column, text_of, wait_for
import fixtures

WORD = "quillwort"
PDF_WORD = "sundew"
PDF = "tide-log.pdf"
COPY = "tide-log copy.pdf"


def choose(session, combo, key, wanted):
    """Opens the pop-up with a click and picks the item from the keyboard, as a person does."""
    session.click(combo)
    session.key(key, "Return")
    wait_for(lambda: name_of(combo) == wanted, f"the pop-up to show \"{wanted}\"", 20)


def rows_of(listing):
    return [c for c in find_all(listing, "list item", showing=False)]


def walk():
    with Session("preview_tab") as session:
        fixtures.documents_with_word(session, WORD)
        pdf_path = os.path.join(session.documents(), PDF)
        fixtures.write_text_pdf(pdf_path,
                                [[f"Monday: a {PDF_WORD} by the path"], ["Tuesday: rain all day"],
                                 [f"Wednesday: the {PDF_WORD} again, in flower"]],
                                outline=[("Monday", 0), ("Tuesday", 1), ("Wednesday", 2)])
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
        find(window, "document frame", "PDF Preview", timeout=30)

        # View: the row in a preview window, its outline and occurrences beside the PDF.
        press(find(window, "push button", "View"))
        preview = wait_for(lambda: next((w for w in session.windows()
                                         if role_of(w) == "frame" and name_of(w).startswith(PDF)), None),
                           "the preview window", 30)
        session.activate(preview)
        find(preview, "document frame", "PDF Preview", timeout=30)
        outline = find(preview, "tree", "Outline", timeout=30)
        occurrences = find(preview, "list", "Occurrences", timeout=30)
        wait_for(lambda: len(rows_of(occurrences)) == 2, "the two occurrences to be listed", 30)
        find(preview, "label", "1 of 2", timeout=20)
        find(preview, "tool bar", "Preview Toolbar")
        session.screenshot("outline")

        # The sidebar's choice: the page thumbnails' place, then the outline again.
        # A combo box reads as the item it shows.
        shows = find(preview, "combo box", "Outline")
        choose(session, shows, "Up", "Page Thumbnails")
        # Pages without hits are hidden: the first and the third, each with its hit.
        pages = find(preview, "list", "Page Thumbnails", timeout=20)
        wait_for(lambda: [name_of(c) for c in rows_of(pages)] == ["Page 1, 1 hit", "Page 3, 1 hit"],
                 "the two pages with hits", 30)
        wait_for(lambda: not find_all(preview, "tree", "Outline"), "the outline to give way", 20)
        session.screenshot("thumbnails")
        choose(session, shows, "Down", "Outline")
        find(preview, "tree", "Outline", timeout=20)

        # Find Next / Find Previous step through the occurrences.
        session.activate(preview)
        session.key("ctrl+g")
        find(preview, "label", "2 of 2", timeout=20)
        session.key("ctrl+shift+g")
        find(preview, "label", "1 of 2", timeout=20)

        # Find: the keyboard goes to the document's search field; another word, its one hit.
        session.key("ctrl+f")
        search = find(preview, "text", "Search in Document")
        wait_for(lambda: search.getState().contains(pyatspi.STATE_FOCUSED), "the search field to take the keyboard", 20)
        session.key("ctrl+a", "BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "20", "rain"], check=True)
        wait_for(lambda: text_of(search) == "rain", "the search field to show \"rain\"", 20)
        session.key("Return")
        wait_for(lambda: len(rows_of(occurrences)) == 1, "the one occurrence of \"rain\"", 30)
        find(preview, "label", "1 of 1", timeout=20)
        session.screenshot("find")

        # Two words, then one of them switched off alone from "Highlighted Words": only the
        # other's hits stay listed.
        session.key("ctrl+a", "BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "20", f"rain {PDF_WORD}"], check=True)
        wait_for(lambda: text_of(search) == f"rain {PDF_WORD}", "the search field to show both words", 20)
        session.key("Return")
        wait_for(lambda: len(rows_of(occurrences)) == 3, "the three occurrences of both words", 30)
        words = find(preview, "push button", "Highlighted Words", timeout=20)
        focus = FocusEvents()
        session.click(words)

        def word_item_focused():
            session.key("Down")
            return focus.last("check menu item") or focus.last("menu item")
        item = wait_for(word_item_focused, "an item of the words' menu to take the keyboard", 20, interval=1)
        focus.close()
        shown = {name_of(c): c for c in children(item.parent)}
        if sorted(shown) != sorted(["rain (1)", f"{PDF_WORD} (2)"]):
            raise WalkFailure(f"the words' menu reads {list(shown)}")
        session.screenshot("words")
        session.click(shown["rain (1)"])
        wait_for(lambda: len(rows_of(occurrences)) == 2, f"only the two occurrences of \"{PDF_WORD}\"", 30)
        find(preview, "label", "1 of 2", timeout=20)
        session.screenshot("one_word")

        # Save As: a copy through the save dialog; the window takes the copy's name.
        session.key("ctrl+shift+s")
        panel = wait_for(lambda: next((w for w in session.windows() if re.match(r"^Save As\b", name_of(w))), None),
                         "the save dialog", 30)
        target = os.path.join(session.documents(), COPY)
        fields = [f for f in find_all(panel, "text") if f.getState().contains(pyatspi.STATE_ENABLED)]
        name_field = next((f for f in fields if "name" in name_of(f).lower()), None) or (fields[-1] if fields else None)
        if name_field is None:
            raise WalkFailure("the save dialog has no file name field")
        name_field.queryEditableText().setTextContents(target)
        wait_for(lambda: text_of(name_field) == target, "the file name to be typed", 20)
        session.screenshot("save_as")
        press(find(panel, "push button", "Save"))
        wait_for(lambda: os.path.exists(target), "the copy to be written", 30)
        with open(pdf_path, "rb") as original, open(target, "rb") as copy:
            if original.read() != copy.read():
                raise WalkFailure("the copy differs from the document")
        wait_for(lambda: any(role_of(w) == "frame" and name_of(w).startswith(COPY) for w in session.windows()),
                 "the preview window to be named by the copy", 30)
        session.screenshot("saved")


run(walk)
