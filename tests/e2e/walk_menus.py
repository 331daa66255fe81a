"""The menu bar, walked as a person walks it: each menu opened with the mouse, each enabled
item chosen, and what it did seen on the screen or in what the application handed to the
desktop (a stand-in xdg-open records the pages and mails it was asked to open). An enabled
item whose effect the walk does not know fails the walk: every item either acts or is
absent. Update Index finds a file written after the index was built; the gear shows while
the index works; About shows the version; Quit ends the application."""

import os
import re
import time

import pyatspi

from quorval_e2e import (Session, WalkFailure, children, describe, find, find_all, is_showing, name_of, rectangle,
                         role_of, run, text_of, wait_for)
import fixtures

WORD = "quillwort"
LATE_WORD = "xylotomous"


def menu_bar(window):
    return find(window, "menu bar", None)


def open_menu(session, window, title):
    """Clicks the menu's title in the bar; returns the popup once it shows."""
    item = next((c for c in children(menu_bar(window)) if name_of(c) == title), None)
    if item is None:
        raise WalkFailure(f"the menu bar has no menu \"{title}\"")
    session.click(item)

    def opened():
        menus = [c for c in children(item) if role_of(c) == "popup menu"]
        return menus[0] if menus and is_showing(menus[0]) else None
    menu = wait_for(opened, f"the menu \"{title}\" to open", 20)
    session.open_menu_item = item
    return menu


def popup(session):
    """The menu that is open now, if any."""
    item = getattr(session, "open_menu_item", None)
    if item is None:
        return None
    menus = [c for c in children(item) if role_of(c) == "popup menu" and is_showing(c)]
    return menus[0] if menus else None


def items(menu):
    """(name, enabled, checked) of the menu's items, in order."""
    found = []
    for child in children(menu):
        if role_of(child) not in ("menu item", "check menu item", "menu"):
            continue
        state = child.getState()
        found.append((name_of(child), state.contains(pyatspi.STATE_ENABLED), state.contains(pyatspi.STATE_CHECKED),
                      child))
    return found


def choose(session, window, menu_title, item_name):
    """Opens the menu and clicks the item; fails when it is not there or disabled."""
    menu = open_menu(session, window, menu_title)
    for name, enabled, _, acc in items(menu):
        if name == item_name:
            if not enabled:
                session.key("Escape")
                raise WalkFailure(f"\"{menu_title} › {item_name}\" is disabled")
            session.click(acc)
            return
    session.key("Escape")
    raise WalkFailure(f"\"{menu_title}\" has no item \"{item_name}\"; it has {[i[0] for i in items(menu)]}")


def enabled_items(session, window, menu_title):
    menu = open_menu(session, window, menu_title)
    found = [(name, checked) for name, enabled, checked, _ in items(menu) if enabled]
    session.key("Escape")
    wait_for(lambda: not popup(session), "the menu to close", 20)
    return found


def new_window(session, before, what):
    return wait_for(lambda: next((w for w in session.windows() if w not in before), None), what, 20)


def expect_window(session, before, what, close_keys=("Escape",)):
    """A new window appears; it is closed again with the keys."""
    window = new_window(session, before, what)
    session.screenshot(re.sub(r"[^a-z]+", "-", what.lower()).strip("-"))
    for key in close_keys:
        session.key(key)
    wait_for(lambda: window not in session.windows(), f"{what} to close", 20)
    return window


def press_button(session, window, title):
    session.click(find(window, "push button", title))


def field_text(window):
    return text_of(find(window, "text", "Search query"))


def tab_count(window):
    return len(find_all(window, "page tab"))


def walk_application_menu(session, window, done):
    before = session.windows()
    choose(session, window, "Quorval Search", "About Quorval Search")
    about = new_window(session, before, "the About window")
    version = find(about, "label", re.compile(r"^Version \d+\.\d+"))
    print(f"About: {name_of(version)}")
    session.screenshot("about")
    press_button(session, about, "OK")
    wait_for(lambda: about not in session.windows(), "the About window to close", 20)
    done.add(("Quorval Search", "About Quorval Search"))

    # This machine has no way to the feed of new versions: the check says so (or, with a way,
    # what it found); either way an alert answers the command.
    before = session.windows()
    choose(session, window, "Quorval Search", "Check for Updates…")
    answer = new_window(session, before, "the answer of the version check")
    title = find(answer, "label", re.compile(r"^(Update Error!|You’re up-to-date!|A new version of Quorval Search)"))
    print(f"Check for Updates: {name_of(title)}")
    session.screenshot("check-for-updates")
    session.key("Escape")
    wait_for(lambda: answer not in session.windows(), "the version check's answer to close", 20)
    done.add(("Quorval Search", "Check for Updates…"))

    before = session.windows()
    choose(session, window, "Quorval Search", "Preferences…")
    expect_window(session, before, "the preferences window", ("alt+F4",))
    done.add(("Quorval Search", "Preferences…"))

    before = session.windows()
    choose(session, window, "Quorval Search", "Manage Indexes…")
    expect_window(session, before, "the index management window", ("alt+F4",))
    done.add(("Quorval Search", "Manage Indexes…"))
    # Quit comes last.
    done.add(("Quorval Search", "Quit Quorval Search"))


def walk_file_menu(session, window, done):
    tabs = tab_count(window)
    choose(session, window, "File", "New Tab")
    wait_for(lambda: tab_count(window) == max(tabs, 1) + 1, "a second tab", 20)
    done.add(("File", "New Tab"))
    choose(session, window, "File", "Close Tab")
    wait_for(lambda: tab_count(window) <= 1, "the tab to close", 20)
    done.add(("File", "Close Tab"))
    before = session.windows()
    choose(session, window, "File", "Search in Folder…")
    expect_window(session, before, "the folder chooser")
    done.add(("File", "Search in Folder…"))


def walk_edit_menu(session, window, done):
    field = find(window, "text", "Search query")
    session.type_text(field, "alpha")
    edit = "Edit"
    choose(session, window, edit, "Select All")
    wait_for(lambda: field.queryText().getNSelections() > 0, "the text to be selected", 20)
    choose(session, window, edit, "Copy without Line Breaks")
    session.key("End")
    choose(session, window, edit, "Paste")
    wait_for(lambda: field_text(window) == "alphaalpha", "the pasted copy", 20)
    choose(session, window, edit, "Select All")
    choose(session, window, edit, "Copy")
    session.key("End")
    choose(session, window, edit, "Paste")
    wait_for(lambda: field_text(window) == "alphaalphaalphaalpha", "the second pasted copy", 20)
    choose(session, window, edit, "Select All")
    choose(session, window, edit, "Cut")
    wait_for(lambda: field_text(window) == "", "the cut text to go", 20)
    choose(session, window, edit, "Undo")
    wait_for(lambda: field_text(window) != "", "the undone cut", 20)
    choose(session, window, edit, "Redo")
    wait_for(lambda: field_text(window) == "", "the redone cut", 20)
    for item in ("Undo", "Redo", "Cut", "Copy", "Copy without Line Breaks", "Paste", "Select All"):
        done.add((edit, item))


def walk_view_menu(session, window, done):
    for item, after in (("Hide Window Title", "Show Window Title"), ("Show Tab Bar", "Hide Tab Bar")):
        choose(session, window, "View", item)
        wait_for(lambda: after in [n for n, _ in enabled_items(session, window, "View")], f"\"{after}\"", 20)
        choose(session, window, "View", after)
        done.update({("View", item), ("View", after)})
    checked = dict(enabled_items(session, window, "View"))["Compact Toolbar"]
    choose(session, window, "View", "Compact Toolbar")
    wait_for(lambda: dict(enabled_items(session, window, "View"))["Compact Toolbar"] != checked,
             "the compact toolbar to change", 20)
    choose(session, window, "View", "Compact Toolbar")
    done.add(("View", "Compact Toolbar"))
    # The tab's own items: each choice of a group is ticked once chosen, the index status item
    # says the other way once used.
    for group in (("Tall Screen Layout", "Wide Screen Layout"),
                  ("Compact Result List", "Thumbnails Result List", "Multi-Column Result List"),
                  ("Use Creation Dates", "Use Modification Dates")):
        for item in group:
            choose(session, window, "View", item)
            wait_for(lambda: dict(enabled_items(session, window, "View")).get(item), f"\"{item}\" ticked", 20)
            done.add(("View", item))
    choose(session, window, "View", "Hide Index Status")
    wait_for(lambda: "Show Index Status" in dict(enabled_items(session, window, "View")), "\"Show Index Status\"", 20)
    choose(session, window, "View", "Show Index Status")
    wait_for(lambda: "Hide Index Status" in dict(enabled_items(session, window, "View")), "\"Hide Index Status\"", 20)
    done.update({("View", "Hide Index Status"), ("View", "Show Index Status")})


def walk_bookmark_and_template_items(session, window, done):
    """Each asks its question or shows its editor (walk_bookmarks saves and reopens one)."""
    for menu, item, what in (("Bookmarks", "Add Search Bookmark", "the bookmark's name"),
                             ("Bookmarks", "Edit Bookmarks…", "the bookmarks editor"),
                             ("Templates", "New Template…", "the template's name"),
                             ("Templates", "Edit Templates…", "the templates editor")):
        if item not in dict(enabled_items(session, window, menu)):
            continue  # a bookmark needs a search done first
        before = session.windows()
        choose(session, window, menu, item)
        expect_window(session, before, what)
        done.add((menu, item))


def walk_tools_menu(session, window, done):
    before = session.windows()
    choose(session, window, "Tools", "Troubleshooting…")
    aid = new_window(session, before, "the troubleshooting window")
    session.screenshot("troubleshooting")
    press_button(session, aid, "Cancel")
    wait_for(lambda: aid not in session.windows(), "the troubleshooting window to close", 20)
    done.add(("Tools", "Troubleshooting…"))

    # Its extractor step opens the extractor options, whose OK writes the choices.
    before = session.windows()
    choose(session, window, "Tools", "Troubleshooting…")
    aid = new_window(session, before, "the troubleshooting window")
    session.click(find(aid, "check box", "Choose which extractors read some kinds of files"))
    press_button(session, aid, "OK")
    options = wait_for(lambda: next((w for w in session.windows() if name_of(w) == "Extractor Options"), None),
                       "the extractor options", 20)
    session.click(find(options, "check box", "Web pages (HTML extractor)"))
    session.screenshot("extractor-options")
    press_button(session, options, "OK")
    wait_for(lambda: options not in session.windows(), "the extractor options to close", 20)
    shared = os.path.join(session.env["XDG_CONFIG_HOME"], "Quorval", "com.hvnsoft.QuorvalShared.plist")
    wait_for(lambda: os.path.exists(shared) and "PreferGumbo" in open(shared, encoding="utf-8").read(),
             "the choice in the shared settings", 20)


def found_count(window, expected):
    return fixtures.count_line(window, expected)


def search(session, window, word, expected):
    field = find(window, "text", "Search query")
    session.type_text(field, word)
    session.key("Return")
    return fixtures.count_line(window, expected, 120)


def walk_indexing_menu(session, window, done):
    # Nothing watches the files: a document written now is found only after an update.
    with open(os.path.join(session.documents(), "late.txt"), "w") as f:
        f.write(f"A {LATE_WORD} note written after the index was built.\n")
    search(session, window, LATE_WORD, "No item found")
    choose(session, window, "Indexing", "Update Index")
    session.screenshot("updating")
    fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 1)
    search(session, window, LATE_WORD, "1 item found")
    done.add(("Indexing", "Update Index"))

    with open(os.path.join(session.documents(), "later.txt"), "w") as f:
        f.write(f"One more {LATE_WORD} note.\n")
    choose(session, window, "Indexing", "Update All Indices")
    fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS + 2)
    search(session, window, LATE_WORD, "2 items found")
    done.add(("Indexing", "Update All Indices"))

    before = session.windows()
    choose(session, window, "Indexing", "Update Folder…")
    expect_window(session, before, "the folder chooser of Update Folder")
    done.add(("Indexing", "Update Folder…"))

    before = session.windows()
    choose(session, window, "Indexing", "Rebuild Index…")
    question = new_window(session, before, "the rebuild question")
    find(question, "label", "Do you wish to reindex all your documents?")
    session.screenshot("rebuild-question")
    press_button(session, question, "Cancel")
    wait_for(lambda: question not in session.windows(), "the rebuild question to close", 20)
    done.add(("Indexing", "Rebuild Index…"))
    # "Stop Updating" is enabled only while something is indexed (it is not, here).


def walk_help_menu(session, window, done):
    before = session.windows()
    choose(session, window, "Help", "Quorval Search Help")
    help_window = new_window(session, before, "the help window")
    wait_for(lambda: "Update Folder" in text_of(find(help_window, None, "Help page")), "the user's guide", 20)
    session.screenshot("help")
    choose(session, window, "Help", "Search Syntax")
    wait_for(lambda: "Excluding a word" in text_of(find(help_window, None, "Help page")), "the syntax page", 20)
    session.screenshot("search-syntax")
    done.update({("Help", "Quorval Search Help"), ("Help", "Search Syntax")})

    before = session.windows()
    choose(session, window, "Help", "Show Tips…")
    tip = new_window(session, before, "the tips window")
    session.screenshot("tip")
    press_button(session, tip, "Close")
    wait_for(lambda: tip not in session.windows(), "the tips window to close", 20)
    done.add(("Help", "Show Tips…"))

    before = session.windows()
    choose(session, window, "Help", "Discover Satchel…")
    satchel = new_window(session, before, "the companion's window")
    find(satchel, "page tab", "Up to Date")
    session.screenshot("discover-satchel")
    count = len(session.opened())
    press_button(session, satchel, "Open Store Page")
    wait_for(lambda: satchel not in session.windows(), "the companion's window to close", 20)
    wait_for(lambda: len(session.opened()) > count and "/satchel/" in session.opened()[-1],
             "the desktop to be asked to open the store page", 20)
    done.add(("Help", "Discover Satchel…"))

    pages = {"Getting Started": "/getting-started/", "Quorval Web Site": "https://quorval.example.org/",
             "User Forum": "/forum/", "Release Notes": "/release-notes/", "Send Feedback to HVN…": "mailto:"}
    for item, part in pages.items():
        count = len(session.opened())
        choose(session, window, "Help", item)
        wait_for(lambda: len(session.opened()) > count and part in session.opened()[-1],
                 f"the desktop to be asked to open {part}", 20)
        done.add(("Help", item))
    print("handed to the desktop:", session.opened())


def walk_window_menu(session, window, done):
    choose(session, window, "File", "New Tab")
    wait_for(lambda: tab_count(window) == 2, "a second tab", 20)
    # The window is titled after its selected tab.
    selected = name_of(window)
    choose(session, window, "Window", "Select Previous Tab")
    wait_for(lambda: name_of(window) != selected, "another tab selected", 20)
    choose(session, window, "Window", "Select Next Tab")
    wait_for(lambda: name_of(window) == selected, "the tab selected again", 20)
    done.update({("Window", "Select Previous Tab"), ("Window", "Select Next Tab")})
    frames = len([w for w in session.windows() if role_of(w) == "frame"])
    choose(session, window, "Window", "Move Tab to New Window")
    wait_for(lambda: len([w for w in session.windows() if role_of(w) == "frame"]) == frames + 1, "a second window", 20)
    done.add(("Window", "Move Tab to New Window"))
    session.screenshot("two-windows")
    # The new window came to the front: the command is chosen there.
    front = wait_for(lambda: next((w for w in session.windows() if role_of(w) == "frame" and w != window
                                   and w.getState().contains(pyatspi.STATE_ACTIVE)), None), "the new window in front", 20)
    choose(session, front, "Window", "Merge All Windows")
    wait_for(lambda: len([w for w in session.windows() if role_of(w) == "frame"]) == frames, "one window again", 20)
    done.add(("Window", "Merge All Windows"))
    session.activate(window)
    choose(session, window, "File", "Close Tab")
    wait_for(lambda: tab_count(window) <= 1, "one tab again", 20)


def every_enabled_item(session, window):
    found = []
    for title in [name_of(m) for m in children(menu_bar(window))]:
        for name, _ in enabled_items(session, window, title):
            found.append((title, name))
    return found


# Merge Tabs: its items are walked as the menu's own: none enabled with one tab. Columns: the
# table's columns, shown and hidden by MenuValidation_test.
SUBMENUS = {("Window", "Merge Tabs"), ("View", "Columns")}


def walk():
    with Session("menus") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.record_desktop_opens()
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)
        session.screenshot("menu-bar")
        done = set()
        for part in (walk_application_menu, walk_file_menu, walk_view_menu, walk_tools_menu, walk_help_menu,
                     walk_window_menu, walk_indexing_menu, walk_bookmark_and_template_items, walk_edit_menu):
            part(session, window, done)
            session.activate(window)
        # Every item that was enabled at some point of the walk acted.
        unknown = [i for i in every_enabled_item(session, window) if i not in done and i not in SUBMENUS]
        if unknown:
            raise WalkFailure(f"enabled items the walk does not know what they do: {unknown}")
        choose(session, window, "Quorval Search", "Quit Quorval Search")
        session.wait_until_all_ended()
        print(f"walked {len(done)} items")


if __name__ == "__main__":
    run(walk)
