"""Narrowing a search by the categories sidebar, as a person does: search a word found in two
folders of the Documents folder, read the sidebar's location and extension rows by their
names, click the "north" location (only its files are listed, with no new query), then the
"south" one (it replaces the first), then "south" again (every file is back)."""

import os
import re

from quorval_e2e import Session, WalkFailure, find, find_all, name_of, run, wait_for
import fixtures

WORD = "marshwort"
FILES = {"north": ["reeds.txt", "ferns.md"], "south": ["sedges.txt", "rushes.txt", "mosses.csv"]}


def walk():
    with Session("categories") as session:
        docs = session.documents()
        for folder, names in FILES.items():
            os.makedirs(os.path.join(docs, folder), exist_ok=True)
            for name in names:
                with open(os.path.join(docs, folder, name), "w") as f:
                    f.write(f"The {WORD} of the {folder} bank, in {name}.\n")
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        # Five files and three folders.
        fixtures.wait_for_indexed_items(window, 8)

        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        fixtures.count_line(window, "5 items found")

        # Every row of the sidebar says what it is: its name and how many items it holds.
        north = find(window, None, re.compile(r"^north, 2 items$"), timeout=30)
        find(window, None, re.compile(r"^south, 3 items$"))
        extensions = find(window, None, "Extension")
        cells = [name_of(c) for c in find_all(extensions)]
        if not cells or any(not name for name in cells):
            raise WalkFailure(f"the Extension rows read {cells}: a row without a name")
        if "txt, 3 items" not in cells:
            raise WalkFailure(f"the Extension rows read {cells}, without \"txt, 3 items\"")
        session.screenshot("sidebar")

        session.click(north)
        fixtures.count_line(window, "2 items found")
        fixtures.result_paths(window, [os.path.join(docs, "north", n) for n in FILES["north"]])
        session.screenshot("north")

        south = find(window, None, re.compile(r"^south, 3 items$"))
        session.click(south)
        fixtures.count_line(window, "3 items found")
        fixtures.result_paths(window, [os.path.join(docs, "south", n) for n in FILES["south"]])

        # A click on the location that narrows the search turns it off.
        south = find(window, None, re.compile(r"^south, 3 items$"))
        session.click(south)
        fixtures.count_line(window, "5 items found")
        session.screenshot("all-again")
        print(f"extension rows: {cells}")


run(walk)
