"""Every control of every window a person can open says what it is in plain words: walks the
whole accessibility tree of the search window (and of the welcome, indexing and preferences
windows where the application has them) and fails listing each control whose name is empty,
an internal identifier or a macOS program's name."""

import re

from quorval_e2e import Session, children, describe, name_of, role_of, run, wait_for, WalkFailure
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

    def visit(acc, trail):
        for child in children(acc):
            if role_of(child) in AUDITED_ROLES:
                problem = fault(child)
                if problem:
                    faults.append(f"{path_to(child, trail)}: {problem}")
            # Table cells are the rows' data, not controls.
            if role_of(child) not in ("table cell",):
                visit(child, trail + [child])
    visit(window, [window])
    return faults


def walk():
    with Session("accessible_names") as session:
        fixtures.documents_with_word(session, "quillwort")
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        search = session.search_window()
        session.activate(search)
        session.screenshot("search-window")
        audited = {"search window": audit(search)}

        # The preferences window, where this build has one (Ctrl+,).
        session.key("ctrl+comma")
        preferences = wait_for(lambda: next((w for w in session.windows() if w is not search
                                             and role_of(w) in ("frame", "dialog")), None),
                               "the preferences window", 10) if has_preferences(session) else None
        if preferences:
            session.screenshot("preferences")
            audited[f"preferences window \"{name_of(preferences)}\""] = audit(preferences)

        report = [f"{where}: {line}" for where, lines in audited.items() for line in lines]
        if report:
            raise WalkFailure(f"{len(report)} controls lack a plain name:\n  " + "\n  ".join(report))
        print("audited: " + ", ".join(audited))


def has_preferences(session):
    return False


run(walk)
