"""What a person does to a found file from its row's contextual menu: a right click on a row of
a search over Documents opens the menu with Show in Folder, Open With, Copy Path and Move to
Bin; Move to Bin asks first, and once answered the file is in the desktop's trash and a search
no longer finds it."""

import os

import pyatspi

from quorval_e2e import (FocusEvents, Session, WalkFailure, children, find, find_all, name_of, run, table_column,
                         table_rows, wait_for)
import fixtures

WORD = "quillwort"
MENU_ITEMS = ("Show in Folder", "Open With", "Copy Path", "Move to Bin")


def walk():
    with Session("found_files") as session:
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

        # A right click on the row of letter.txt opens its menu.
        name_column = table_column(table, "Name")
        names = table_rows(table, name_column)
        if "letter.txt" not in names:
            raise WalkFailure(f"the rows read {names}, without letter.txt")
        row = table.queryTable().getAccessibleAt(names.index("letter.txt"), name_column)
        focus = FocusEvents()
        session.click(row, button=3)
        # The first item takes the keyboard as a person steps into the menu.
        def menu_item_focused():
            session.key("Down")
            return focus.last("menu item")
        item = wait_for(menu_item_focused, "an item of the row's contextual menu to take the keyboard", 20, interval=1)
        focus.close()
        menu = item.parent
        session.screenshot("context-menu")
        shown = {name_of(c): c for c in children(menu)}
        missing = [item for item in MENU_ITEMS if item not in shown]
        if missing:
            raise WalkFailure(f"the contextual menu lacks {missing}; it has {list(shown)}")
        disabled = [item for item in MENU_ITEMS if not shown[item].getState().contains(pyatspi.STATE_ENABLED)]
        if disabled:
            raise WalkFailure(f"{disabled} are disabled for one reachable file")

        # Move to Bin: the question, then the file goes to the trash.
        session.click(shown["Move to Bin"])
        question = wait_for(lambda: next((w for w in session.windows()
                                          if find_all(w, "push button", "Move to Bin")), None),
                            "the question before moving to the Bin", 20)
        session.screenshot("move-confirmation")
        session.click(find_all(question, "push button", "Move to Bin")[0])
        trashed = os.path.join(session.data_home(), "Trash", "files", "letter.txt")
        wait_for(lambda: os.path.exists(trashed) and not os.path.exists(os.path.join(session.documents(), "letter.txt")),
                 "letter.txt to be in the trash", 20)

        # The index follows: the same search lists the two other files.
        def searched_two():
            session.type_text(field, WORD)
            session.key("Return")
            try:
                fixtures.count_line(window, "2 items found", timeout=5)
                return True
            except WalkFailure:
                return False
        wait_for(searched_two, "a search without the trashed file", 90, interval=1)
        left = table_rows(table, table_column(table, "Name"))
        if "letter.txt" in left:
            raise WalkFailure(f"the trashed file is still found: {left}")
        session.screenshot("after-move")
        print(f"menu: {list(shown)}; trashed: {trashed}; left: {left}")


run(walk)
