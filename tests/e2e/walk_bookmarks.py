"""A search kept as a bookmark and run again, as a person does it: a word searched, its rows
read, Bookmarks › Add Search Bookmark named in its dialog, then the bookmark chosen in the
Bookmarks menu: a new window runs the same search and lists the same rows."""

from quorval_e2e import Session, WalkFailure, find, name_of, role_of, run, wait_for
from walk_menus import choose, items, open_menu, popup
import fixtures

WORD = "quillwort"
NAME = "Quillwort notes"


def frames(session):
    return [w for w in session.windows() if role_of(w) == "frame"]


def walk():
    with Session("bookmarks") as session:
        documents = fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)

        session.type_text(find(window, "text", "Search query"), WORD)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        rows = fixtures.result_paths(window, documents)

        # Saved under a name of the person's choosing.
        before = session.windows()
        choose(session, window, "Bookmarks", "Add Search Bookmark")
        dialog = wait_for(lambda: next((w for w in session.windows() if w not in before), None),
                          "the bookmark's name to be asked", 20)
        field = find(dialog, "text", "Bookmark name")
        session.type_text(field, NAME)
        session.screenshot("bookmark-named")
        session.click(find(dialog, "push button", "Add"))
        wait_for(lambda: dialog not in session.windows(), "the dialog to close", 20)

        # The menu lists it now; chosen, it opens a window of its own.
        menu = open_menu(session, window, "Bookmarks")
        names = [name for name, enabled, _, _ in items(menu) if enabled]
        session.screenshot("bookmarks-menu")
        session.key("Escape")
        wait_for(lambda: not popup(session), "the menu to close", 20)
        if NAME not in names:
            raise WalkFailure(f"the Bookmarks menu lists {names}, not \"{NAME}\"")
        windows = frames(session)
        choose(session, window, "Bookmarks", NAME)
        reopened = wait_for(lambda: next((w for w in frames(session) if w not in windows), None),
                            "the bookmark's window", 30)
        fixtures.count_line(reopened, "3 items found")
        again = fixtures.result_paths(reopened, documents)
        session.screenshot("bookmark-reopened")
        if again != rows:
            raise WalkFailure(f"the bookmark lists {again}, the search listed {rows}")
        print(f"bookmark \"{NAME}\" in {name_of(reopened)!r}: {again}")


if __name__ == "__main__":
    run(walk)
