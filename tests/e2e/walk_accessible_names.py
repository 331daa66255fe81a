"""Every control of every window a person can open says what it is in plain words: walks the
whole accessibility tree of the search window (and of the welcome, indexing and preferences
windows where the application has them) and fails listing each control whose name is empty,
an internal identifier or a macOS program's name."""

import re

from quorval_e2e import (Session, WalkFailure, children, describe, find, find_all, is_showing, name_of, press,
                         role_of, run, wait_for)
import fixtures

# The controls a person operates or reads as a whole; labels and panes say what they hold.
AUDITED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "password text", "entry",
    "combo box", "spin button", "slider", "menu item", "check menu item", "radio menu item", "page tab",
    "page tab list", "table", "tree table", "tree", "list",
}
IDENTIFIER = re.compile(r"ItemID|Item$|^[a-z]+[A-Z][A-Za-z0-9]*$")
MAC_PROGRAMS = re.compile(r"\b(Finder|Quick ?Look|Spotlight|Console|System Preferences|Gatekeeper)\b")


def fault(acc):
    name = name_of(acc).strip()
    if not name:
        return "has no name"
    if IDENTIFIER.search(name):
        return "is named by an internal identifier"
    if MAC_PROGRAMS.search(name):
        return "names a macOS program"
    return None


def path_to(acc, trail):
    return " / ".join(describe(a) for a in trail + [acc])


def audit(window):
    """Each faulty control under window, with where it sits."""
    faults = []
    audited = [0]

    def visit(acc, trail):
        for child in children(acc):
            if role_of(child) in AUDITED_ROLES:
                audited[0] += 1
                problem = fault(child)
                if problem:
                    faults.append(f"{path_to(child, trail)}: {problem}")
            # Table cells are the rows' data, not controls; a combo box's pop-up list is read
            # through the combo box.
            if role_of(child) == "combo box":
                continue
            if role_of(child) != "table cell":
                visit(child, trail + [child])
    visit(window, [window])
    if audited[0] == 0:  # a window that closed under the audit, or a tree not published
        faults.append(f"{describe(window)}: no control found to audit")
    print(f"{describe(window)}: {audited[0]} controls audited")
    return faults


def fill_documents(session, count):
    """Enough small files that the first indexing lasts while its window is audited."""
    for i in range(count):
        with open(f"{session.documents()}/note-{i:04d}.txt", "w") as f:
            f.write(f"Note {i}: plain words about the garden, the weather and the week.\n")


def audit_preference_panes(session, preferences):
    """Shows each pane of the preferences window from its toolbar, then audits the window,
    which keeps every pane it has shown."""
    toolbar = next((c for c in children(preferences) if role_of(c) == "tool bar"), None)
    panes = [b for b in children(toolbar)] if toolbar else []
    panes = [b for b in panes if role_of(b) in ("push button", "toggle button", "check box", "radio button")
             and is_showing(b) and not fault(b)]  # an unnamed one is reported with the window
    for button in panes:
        title = name_of(button)
        press(button)
        wait_for(lambda: name_of(preferences) == title, f"the preferences pane \"{title}\"", 20)
        session.screenshot(f"preferences-{re.sub(r'[^A-Za-z]+', '-', title).strip('-').lower()}")
    if not panes:
        raise WalkFailure("the preferences window shows no pane buttons")
    return audit(preferences)


def walk():
    with Session("accessible_names") as session:
        fixtures.documents_with_word(session, "quillwort")
        fill_documents(session, 400)
        session.start_desktop()
        session.start_application()
        audited = {}

        welcome = session.window("Welcome to Quorval Search")
        session.screenshot("welcome")
        audited["welcome window"] = audit(welcome)
        press(find(welcome, "push button", "Start Indexing"))

        progress = session.window("Indexing")
        find(progress, "push button", "Search Anyway")
        session.screenshot("indexing")
        audited["indexing window"] = audit(progress)
        # An indexing that ended under the audit leaves it partial, and it would pass unseen.
        if not is_showing(progress):
            raise WalkFailure("the indexing window closed while it was audited: the first indexing needs more files")
        session.window_gone("Indexing", timeout=300)

        search = session.search_window()
        session.activate(search)
        # A second tab shows the tab bar and its close buttons.
        session.key("ctrl+t")
        wait_for(lambda: len(find_all(search, "page tab")) == 2, "the second tab", 20)
        session.screenshot("search-window")
        audited["search window"] = audit(search)

        # The preferences window (Ctrl+,), each of its panes.
        session.key("ctrl+comma")
        preferences = wait_for(lambda: next((w for w in session.windows() if role_of(w) in ("frame", "dialog")
                                             and not find_all(w, "table", "Search results")), None),
                               "the preferences window", 30)
        audited["preferences window"] = audit_preference_panes(session, preferences)

        report = [f"{where}: {line}" for where, lines in audited.items() for line in lines]
        if report:
            raise WalkFailure(f"{len(report)} controls lack a plain name:\n  " + "\n  ".join(report))
        print("audited: " + ", ".join(audited))


run(walk)
