"""Rebuild Index, as a person asks for it: the question, OK, the application ends and starts
again by itself, and the rebuilt index finds the documents again."""

import os
import signal

import gi
import pyatspi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from quorval_e2e import Session, children, find, name_of, run, uncached, wait_for
from walk_menus import choose
import fixtures

WORD = "quillwort"


class RelaunchedProcess:
    """The relaunched application, which the walk did not start itself: enough of Popen for
    the session (its pid, whether it runs, its end)."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                if f.read().split()[2] != "Z":
                    return None
        except OSError:
            pass
        self.returncode = 0
        return 0

    def send_signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except OSError:
            pass

    def wait(self, timeout):
        wait_for(lambda: self.poll() is not None, "the relaunched application to end", timeout)

    def kill(self):
        self.send_signal(signal.SIGKILL)


def relaunched(session, old_pid):
    """The application published again by a process other than `old_pid`, of this session."""
    ours = session.own_processes()
    for candidate in children(pyatspi.Registry.getDesktop(0)):
        try:
            pid = candidate.get_process_id()
            if name_of(candidate) == "Quorval Search" and pid != old_pid and pid in ours:
                return uncached(candidate)
        except Exception:
            continue
    return None


def walk():
    with Session("rebuild") as session:
        fixtures.documents_with_word(session, WORD)
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS)

        before = session.windows()
        choose(session, window, "Indexing", "Rebuild Index…")
        question = wait_for(lambda: next((w for w in session.windows() if w not in before), None), "the question", 20)
        find(question, "label", "Do you wish to reindex all your documents?")
        session.screenshot("question")
        session.click(find(question, "push button", "OK"))

        old_pid = session.app.pid
        wait_for(lambda: session.app.poll() is not None, "the application to end", 60)
        session.application = wait_for(lambda: relaunched(session, old_pid), "the application to start again", 90)
        session.app = RelaunchedProcess(session.application.get_process_id())
        try:  # read the tree afresh, as for the first start
            session.application.set_cache_mask(Atspi.Cache.NONE)
        except Exception:
            pass
        window = session.search_window(90)
        session.activate(window)
        session.screenshot("relaunched")
        fixtures.wait_for_indexed_items(window, fixtures.INDEXED_ITEMS, 180)
        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        session.screenshot("found-again")
        with open(os.path.join(session.config_home(), "Quorval", fixtures.APPLICATION_DOMAIN + ".plist")) as f:
            if "rebuildIndexAtStartup" in f.read():
                raise AssertionError("the rebuild request was not used up at start")


if __name__ == "__main__":
    run(walk)
