"""What the walks share beyond driving the application: a Documents folder with a rare word,
an index prepared as scripts/run-headless-demo.sh prepares it, and the search window's
status figures and count line read as a person reads them."""

import os

from quorval_e2e import WalkFailure, find, find_all, name_of, table_column, table_rows, wait_for

# The application's own domain: one property list in $XDG_CONFIG_HOME/Quorval/.
APPLICATION_DOMAIN = "com.hvnsoft.Quorval"


# What the index holds once it covers the Documents folder: its four files and the folder.
INDEXED_ITEMS = 5


def documents_with_word(session, word):
    """Three files holding `word` and one without it; returns the three paths."""
    docs = session.documents()
    texts = {
        "harbour-notes.txt": f"Along the harbour wall the {word} grows in the shallow pools.\n",
        "field-guide.md": f"# Pond plants\nThe {word} is a small fern of lake shores.\n",
        "letter.txt": f"Dear Ann,\nI found {word} near the old mill again.\nYours, Tom\n",
        "shopping.txt": "Bread, apples, milk and a new kettle.\n",
    }
    for name, text in texts.items():
        with open(os.path.join(docs, name), "w") as f:
            f.write(text)
    return [os.path.join(docs, n) for n in texts if n != "shopping.txt"]


def write_text_pdf(path, pages, outline=()):
    """A PDF with one page per entry, each a list of text lines set in Helvetica (ASCII); `outline`
    lists (title, page index) entries of a flat outline, each at the top of its page."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for lines in pages:
        text = "".join(f"1 0 0 1 72 {720 - 20 * i} Tm ({line}) Tj " for i, line in enumerate(lines))
        stream = f"BT /F1 14 Tf {text}ET"
        objects.append(f"<< /Length {len(stream)} >>\nstream\n{stream}\nendstream")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {len(objects)} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(kids)} >>"
    if outline:
        root = len(objects) + 1
        first = root + 1
        last = root + len(outline)
        objects[0] = f"<< /Type /Catalog /Pages 2 0 R /Outlines {root} 0 R >>"
        objects.append(f"<< /Type /Outlines /First {first} 0 R /Last {last} 0 R /Count {len(outline)} >>")
        for i, (title, page) in enumerate(outline):
            links = (f" /Prev {first + i - 1} 0 R" if i > 0 else "") + \
                    (f" /Next {first + i + 1} 0 R" if i + 1 < len(outline) else "")
            objects.append(f"<< /Title ({title}) /Parent {root} 0 R{links} /Dest [{kids[page]} /XYZ 0 792 0] >>")
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets).encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)


def plist_value(value):
    if isinstance(value, bool):
        return "<true/>" if value else "<false/>"
    if isinstance(value, int):
        return f"<integer>{value}</integer>"
    if isinstance(value, dict):
        return "<dict>" + "".join(f"<key>{k}</key>{plist_value(v)}" for k, v in value.items()) + "</dict>"
    return f"<string>{value}</string>"


def write_plist(path, values):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<plist version="1.0">' + plist_value(values) + "</plist>\n")


def index_documents_without_welcome(session):
    """The main index with the Documents folder as its one enabled location, the welcome
    window already seen and no tip at launch (a tip window would take the keyboard)."""
    package = os.path.join(session.data_home(), "Quorval", "Main Index.qvindex")
    os.makedirs(package, exist_ok=True)
    with open(os.path.join(package, "Config"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                "<Config><IndexSettings><IndexedLocations><Location><Enabled>true</Enabled>\n"
                f"<Path>{session.documents()}</Path></Location></IndexedLocations></IndexSettings></Config>\n")
    write_plist(os.path.join(session.config_home(), "Quorval", APPLICATION_DOMAIN + ".plist"),
                {"FirstTimeAssistantRun": True, "ignoreAlertsDict": {"did you know tips": 1000},
                 # The index is this version's: no upgrade question at start.
                 "Quorval5FlagV2": True, "Quorval5.1Flag": True, "Quorval6.5Flag": True,
                 "Quorval 7.5 Flag": True})


def labels_described(window, description):
    """The showing labels that say `description` of their text (the figures of the panels)."""
    return [label for label in find_all(window, "label") if label.description == description]


def index_shows(window, count):
    """The index status panel shows the index idle with `count` items."""
    items = [name_of(l) for l in labels_described(window, "Indexed items")]
    states = [name_of(l) for l in labels_described(window, "Index state")]
    return str(count) in items and "Idle" in states


def wait_for_indexed_items(window, count, timeout=120):
    wait_for(lambda: index_shows(window, count), f"the index status panel to show {count} indexed items", timeout)


def count_line(window, expected, timeout=60):
    """The count line under the results, once it says `expected`; fails showing what it said."""
    seen = []

    def says():
        lines = [name_of(l) for l in labels_described(window, "Result count")]
        seen[:] = lines
        return expected in lines and expected
    try:
        return wait_for(says, f"the count line \"{expected}\"", timeout)
    except WalkFailure as failure:
        raise WalkFailure(f"{failure}; the count line says {seen}") from None


def result_paths(window, expected, timeout=30):
    """The sorted names of the results table once they are exactly the names of the paths
    `expected`; the rows come in as the search runs, so an early partial reading is read again,
    and a failure shows the last one."""
    table = find(window, "table", "Search results")
    expected = sorted(os.path.basename(path) for path in expected)
    seen = []

    def listed():
        seen[:] = sorted(table_rows(table, table_column(table, "Name")))
        return seen == expected and list(seen)
    try:
        return wait_for(listed, "the rows of the results table", timeout)
    except WalkFailure as failure:
        raise WalkFailure(f"{failure}; the results table lists {seen}, expected {sorted(expected)}") from None


def search_indexed_documents(session, word, found, indexed=INDEXED_ITEMS):
    """The desktop and the application started on the indexed Documents folder; once the index
    shows `indexed` items, `word` typed in the query field and Return pressed, until the count
    line says `found`. Returns the search window."""
    session.start_desktop()
    session.start_application()
    window = session.search_window()
    session.activate(window)
    wait_for_indexed_items(window, indexed)
    field = find(window, "text", "Search query")
    session.type_text(field, word)
    session.key("Return")
    count_line(window, found)
    return window
