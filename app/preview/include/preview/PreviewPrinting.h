// PreviewPrinting: what the preview's viewers print. A text is printed at the paper's width
// (its lines wrapped to it, as the view wraps them to its own); a PDF page by page, each page
// turned to the paper's orientation and fitted into the printable area. Main thread (the
// document is already in memory; printing is the user's own wait).
#pragma once

#include <QByteArray>

class QPrinter;
class QTextDocument;
class QWidget;

namespace PreviewPrinting {
// Asks for a printer with the standard dialog over `parent`; null when the user cancels.
// The caller owns the printer.
QPrinter* choosePrinter(QWidget* parent);
void printText(const QTextDocument* document, QPrinter* printer);
// False when the bytes hold no PDF that Poppler can read (nothing is printed then).
bool printPdf(const QByteArray& bytes, QPrinter* printer);
// Pages are rendered at most at this resolution, whatever the printer's.
constexpr int kMaximumDpi = 300;
}  // namespace PreviewPrinting
