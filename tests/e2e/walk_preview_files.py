"""Found files of every kind shown as themselves: search the Documents folder for a word and
click, one after the other, the row of a mail (its "Subject: ", "From: ", "To: " and "Date: "
lines over its body, read through the accessibility tree), of an image (the picture in the
preview), of an OpenDocument text (laid out as PDF pages by the office suite, its hit counted)
and of a PDF (its hit counted on its second page)."""

import os
import shutil
import struct
import zipfile
import zlib

import pyatspi

from quorval_e2e import Session, WalkFailure, find, find_all, run, table_column, table_rows, text_of, wait_for
import fixtures

WORD = "quillwort"
MAIL = "survey.eml"
IMAGE = f"{WORD}-photo.png"
ODT = "herbarium.odt"
PDF = "report.pdf"


def write_documents(docs):
    with open(os.path.join(docs, MAIL), "w") as f:
        f.write("From: Ann Rowe <ann@example.org>\nTo: Bob Lane <bob@example.org>\nSubject: Pond survey\n"
                "Date: Tue, 3 Mar 2020 10:20:00 +0000\nContent-Type: text/plain; charset=utf-8\n\n"
                f"The {WORD} came back this spring, all along the north shore.\n")
    # A 160 x 100 PNG of green bands, written by hand (no imaging library needed).
    width, height = 160, 100
    rows = b"".join(b"\x00" + b"".join(bytes((40 + (x // 20) * 20, 110, 50)) for x in range(width))
                    for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(os.path.join(docs, IMAGE), "wb") as f:
        f.write(png)
    with zipfile.ZipFile(os.path.join(docs, ODT), "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.text")
        z.writestr("META-INF/manifest.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                   'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
                   '<manifest:file-entry manifest:full-path="/" '
                   'manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry '
                   'manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
        z.writestr("content.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
                   'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                   'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
                   "<office:body><office:text><text:p>Herbarium sheets</text:p>"
                   f"<text:p>A {WORD} pressed in 1921 at the lake shore.</text:p>"
                   "</office:text></office:body></office:document-content>")
    fixtures.write_text_pdf(os.path.join(docs, PDF), [["Survey report"], [f"{WORD} counts"]])


def click_row(session, table, starts_with):
    column = table_column(table, "Name")
    names = table_rows(table, column)
    matching = [i for i, n in enumerate(names) if n.startswith(starts_with)]
    if not matching:
        raise WalkFailure(f"no row starting with {starts_with!r}; the rows are {names}")
    row = table.queryTable().getAccessibleAt(matching[0], column)
    session.click(row)
    wait_for(lambda: row.getState().contains(pyatspi.STATE_SELECTED), f"the row of {starts_with} to be selected", 20)


def walk():
    with Session("preview_files") as session:
        write_documents(session.documents())
        fixtures.index_documents_without_welcome(session)
        session.start_desktop()
        session.start_application()
        window = session.search_window()
        session.activate(window)
        fixtures.wait_for_indexed_items(window, 5)

        session.type_text(find(window, "text", "Search query"), WORD)
        session.key("Return")
        fixtures.count_line(window, "4 items found")
        table = find(window, "table", "Search results")

        # The mail: its header lines over its body, the word counted.
        click_row(session, table, "Pond survey")  # a mail's row is named by its subject
        preview = find(window, "text", "Preview", timeout=30)
        wait_for(lambda: "Subject: Pond survey" in text_of(preview), "the mail's header lines", 30)
        text = text_of(preview)
        for line in ("From: Ann Rowe <ann@example.org>", "To: Bob Lane <bob@example.org>", "Date: ",
                     f"The {WORD} came back"):
            if line not in text:
                raise WalkFailure(f"the mail preview lacks {line!r}: {text!r}")
        find(window, "label", "1 of 1", timeout=20)
        session.screenshot("mail")

        # The image, as a picture.
        click_row(session, table, IMAGE)
        wait_for(lambda: find_all(window, None, "Image Preview"), "the image in the preview", 30)
        session.screenshot("image")

        # The OpenDocument text, laid out as PDF pages with its hit.
        if shutil.which("soffice") or shutil.which("libreoffice"):
            click_row(session, table, ODT)
            find(window, None, "PDF Preview", timeout=60)
            find(window, "label", "1 of 1", timeout=60)
            session.screenshot("odt laid out")
        else:
            print("no office suite converter (soffice) is installed: the .odt step is left out")

        # The PDF, its hit on its second page.
        click_row(session, table, PDF)
        find(window, None, "PDF Preview", timeout=30)
        find(window, "label", "1 of 1", timeout=30)
        session.screenshot("pdf")
        print(f"mail preview text: {text!r}")


run(walk)
