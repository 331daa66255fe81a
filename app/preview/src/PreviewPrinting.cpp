/*
 * Prints text and PDF documents on a printer the user picks in a dialog. Text is left to
 * QTextDocument, while each PDF page is rendered by Poppler to an image and scaled to the
 * printable area.
 */
#include "preview/PreviewPrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include <poppler-qt6.h>

namespace PreviewPrinting {

// The caller owns the returned printer and must delete it; null means the dialog was not accepted.
QPrinter* choosePrinter(QWidget* parent) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), parent);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return printer.release();
}

void printText(const QTextDocument* document, QPrinter* printer) {
  // The document lays itself out again on the paper; the view's own layout is not touched.
  document->print(printer);
}

bool printPdf(const QByteArray& bytes, QPrinter* printer) {
  std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(bytes));
  // This is checked before painting begins, so an unreadable, locked or empty document starts no
  // print job.
  if (!document || document->isLocked() || document->numPages() <= 0) return false;
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  QPainter painter;
  if (!painter.begin(printer)) return false;
  const QRectF area = printer->pageLayout().paintRectPixels(printer->resolution());
  // The limit keeps the page images within bounds: at 1200 dpi an A4 page would be about 9900 by
  // 14000 pixels. The scaling below makes up for the lower resolution.
  const double dpi = std::min(printer->resolution(), kMaximumDpi);
  for (int i = 0; i < document->numPages(); ++i) {
    std::unique_ptr<Poppler::Page> page(document->page(i));
    if (!page) continue;
    // The painter already stands on the first sheet when it begins.
    if (i > 0) printer->newPage();
    const QSizeF points = page->pageSizeF();
    // A landscape page on portrait paper (or the other way) is turned to fill it.
    const bool turn = (points.width() > points.height()) != (area.width() > area.height());
    const QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1,
                                             turn ? Poppler::Page::Rotate90 : Poppler::Page::Rotate0);
    if (image.isNull()) continue;
    QSizeF fitted = image.size();
    fitted.scale(area.size(), Qt::KeepAspectRatio);
    // The page is centred across but kept at the top: 500 wide in an area of 600 leaves 50 on each
    // side.
    const QRectF target(area.left() + (area.width() - fitted.width()) / 2, area.top(), fitted.width(),
                        fitted.height());
    // The area is measured from the paper's corner, but the painter's origin is the corner of the
    // printable area, so the margin is taken off again.
    painter.drawImage(target.translated(-area.topLeft()), image);
  }
  return painter.end();
}

}  // namespace PreviewPrinting
