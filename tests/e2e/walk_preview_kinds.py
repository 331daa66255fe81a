"""A found document shown another way: with a row's document in the preview, the person picks
"File Thumbnail" in the preview's "Preview Kind" pop-up and answers the notice that the choice is
remembered with "Just this Once": the file's thumbnail takes the text's place. Picking
"Automatic" again (and "OK") brings the document's text back, with the word's hit counted."""

from quorval_e2e import Session, WalkFailure, find, find_all, role_of, run, table_column, text_of, wait_for
import fixtures

WORD = "quillwort"
NOT_CONTROLS = ("list item", "combo box", "menu item", "check menu item", "label")


def choose_kind(session, window, combo, key):
    """Opens the pop-up with a click and picks an item from the keyboard, as a person does."""
    session.click(combo)
    session.key(key, "Return")


def press_in_any_window(session, name):
    def look():
        for w in session.windows():
            for button in find_all(w, "push button", name):
                return button
        return None
    button = wait_for(look, f"the button \"{name}\"", 20)
    button.queryAction().doAction(0)


def walk():
    with Session("preview_kinds") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)

        session.type_text(find(window, "text", "Search query"), WORD)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        table = find(window, "table", "Search results")
        first = table.queryTable().getAccessibleAt(0, table_column(table, "Name"))
        session.click(first)
        preview = find(window, "text", "Preview", timeout=30)
        wait_for(lambda: WORD in text_of(preview).lower(), "the preview to show the document", 30)

        # A pop-up is read by its chosen item ("Automatic" for a text file shown by its own viewer);
        # what it chooses is its description.
        combo = wait_for(lambda: next(iter(c for c in find_all(window, "combo box")
                                          if c.description == "Preview Kind"), None),
                         "the \"Preview Kind\" pop-up", 30)
        if combo.name != "Automatic":
            raise WalkFailure(f"the pop-up shows {combo.name!r}, not the automatic kind of a text file")
        choose_kind(session, window, combo, "End")  # the last kind: "File Thumbnail"
        session.screenshot("persistent-notice")
        press_in_any_window(session, "Just this Once")
        # The thumbnail itself, not the pop-up that now reads "File Thumbnail".
        wait_for(lambda: [a for a in find_all(window, None, "File Thumbnail") if role_of(a) not in NOT_CONTROLS],
                 "the file's thumbnail in the preview", 20)
        if combo.name != "File Thumbnail":
            raise WalkFailure(f"the pop-up shows {combo.name!r} after choosing File Thumbnail")
        wait_for(lambda: not find_all(window, "text", "Preview"), "the text to give way to the thumbnail", 20)
        session.screenshot("file-thumbnail")

        choose_kind(session, window, combo, "Home")  # the first kind: "Automatic"
        press_in_any_window(session, "OK")
        preview = find(window, "text", "Preview", timeout=30)
        wait_for(lambda: WORD in text_of(preview).lower(), "the text to come back", 30)
        find(window, "label", "1 of 1", timeout=20)
        session.screenshot("text-again")
        print(f"preview text: {text_of(preview)!r}")


run(walk)
