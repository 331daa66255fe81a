"""Narrowing a search with criterion rows: a word typed in the query field lists its three
files; "Add Criterion" turns the query into the first criterion row and adds a second one,
whose text field takes another word; Return lists only the file that holds both words, and
removing the second row again lists all three."""

import subprocess

from quorval_e2e import Session, find, find_all, press, rectangle, run, text_of, wait_for
import fixtures

WORD = "quillwort"


def walk():
    with Session("criteria") as session:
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

        # The query becomes the first row; the second row's field takes the other word. The
        # button's left part adds a row (its arrow offers the other kinds in a menu).
        add = find(window, "push button", "Add Criterion")
        x, y, w, h = rectangle(add)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 4), str(y + h // 2), "click", "1"], check=True)
        first = find(window, "text", "Text of criterion 1")
        second = find(window, "text", "Text of criterion 2")
        wait_for(lambda: text_of(first) == WORD, "the first row to hold the query", 20)
        session.type_text(second, "harbour")
        session.screenshot("two-rows")
        session.key("Return")
        fixtures.count_line(window, "1 item found")
        fixtures.result_paths(window, [p for p in documents if p.endswith("harbour-notes.txt")])
        session.screenshot("narrowed")

        # Without the second row the first one alone lists the three files again.
        press(find(window, "push button", "Remove criterion 2"))
        wait_for(lambda: not find_all(window, "text", "Text of criterion 2"), "the second row to go", 20)
        session.focus(first)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        fixtures.result_paths(window, documents)
        print("criteria: 3 files, narrowed to 1 by a second row, 3 again without it")


run(walk)
