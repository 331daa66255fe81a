"""The results as thumbnails: pictures and PDF documents in Documents found by a word, the view
choice "Thumbnails" pressed (found by its name), the grid's cells read (each named by its file),
one cell clicked and opened with Return (a stand-in xdg-open first on PATH records the file),
View › Store Thumbnails of All Results puts every result's thumbnail in the desktop's cache,
then "Multi-column table" brings the table back with the same rows."""

import os
import struct
import zlib

import pyatspi

from quorval_e2e import Session, WalkFailure, children, find, name_of, press, run, wait_for
import fixtures

WORD = "kestrel"


def write_png(path, width, height, rgb):
    """A plain RGB picture of one colour with a darker band across its middle."""
    band = tuple(c // 2 for c in rgb)
    rows = b""
    for y in range(height):
        colour = band if height // 3 <= y < 2 * height // 3 else rgb
        rows += b"\x00" + bytes(colour) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def walk():
    with Session("result_grid") as session:
        session.record_desktop_opens()
        docs = session.documents()
        names = [f"{WORD}-at-dawn.png", f"{WORD}-in-flight.png", f"{WORD}-survey.pdf"]
        write_png(os.path.join(docs, names[0]), 320, 200, (60, 110, 170))
        write_png(os.path.join(docs, names[1]), 200, 300, (190, 120, 60))
        fixtures.write_text_pdf(os.path.join(docs, names[2]),
                                [[f"A {WORD} survey of the marsh", "Counts by month"]])
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, len(names) + 1)

        field = find(window, "text", "Search query")
        session.type_text(field, WORD)
        session.key("Return")
        fixtures.count_line(window, "3 items found")
        session.screenshot("rows")

        # The view choice, found by its name and pressed as a screen reader does, turns the
        # results into a grid of thumbnails.
        press(find(window, None, "Thumbnails"))
        grid = find(window, "list", "Search results")
        cells = []

        def named_cells():
            cells[:] = children(grid)
            return sorted(name_of(c) for c in cells) == sorted(names)
        try:
            wait_for(named_cells, "the grid's cells named by their files", 30)
        except WalkFailure as failure:
            raise WalkFailure(f"{failure}; the grid shows {[name_of(c) for c in cells]}") from None
        session.screenshot("grid")

        # A click selects a cell; Return opens its file with the desktop's application.
        survey = next(c for c in cells if name_of(c) == names[2])
        session.click(survey)
        wait_for(lambda: survey.getState().contains(pyatspi.STATE_SELECTED), "the survey's cell to be selected", 20)
        session.key("Return")
        target = "file://" + os.path.join(docs, names[2])
        wait_for(lambda: session.opened() == [target], f"the desktop to be asked to open {target}", 20)
        session.screenshot("opened")

        # View › Store Thumbnails of All Results: every result's thumbnail in the desktop's
        # shared cache.
        bar = find(window, "menu bar", None)
        view = next(c for c in children(bar) if name_of(c) == "View")
        session.click(view)
        store = find(view, "menu item", "Store Thumbnails of All Results", timeout=20)
        session.click(store)
        cache = os.path.join(session.home, ".cache", "thumbnails")

        def stored():
            return sum(len(files) for _, _, files in os.walk(cache))
        wait_for(lambda: stored() >= len(names), "every result's thumbnail in the shared cache", 30)

        # Back to the table: the same three rows.
        session.click(find(window, None, "Multi-column table"))
        fixtures.result_paths(window, [os.path.join(docs, n) for n in names])
        session.screenshot("table-again")
        print(f"grid cells: {sorted(name_of(c) for c in cells)}; opened: {session.opened()}")


run(walk)
