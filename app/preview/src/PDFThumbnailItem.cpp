/*
 * Draws one PDF page as a thumbnail in its sheet. The item holds little more than its page number:
 * size, label and hits are asked of the sheet each time, and without a sheet the answers are
 * empty.
 */
#include "preview/PDFThumbnailItem.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include "PdfPageThumbnailBuilder.h"
#include "preview/PDFThumbnailSheetView.h"

namespace {
// The placeholder: white paper, one shared pixel stretched over the image's box.
const QImage& BlankPage() {
  static const QImage sBlank = [] {
    QImage blank(1, 1, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
  }();
  return sBlank;
}
}  // namespace

PDFThumbnailItem::PDFThumbnailItem(PDFThumbnailSheetView* sheet, int page) : ThumbnailItem(sheet), mPage(page) {}

PDFThumbnailSheetView* PDFThumbnailItem::sheet() const { return static_cast<PDFThumbnailSheetView*>(view()); }

QSizeF PDFThumbnailItem::originalSize() const { return sheet() ? sheet()->pageSize(mPage) : QSizeF(); }

QString PDFThumbnailItem::label() const { return sheet() ? sheet()->pageLabel(mPage) : QString(); }

QString PDFThumbnailItem::accessibleName() const {
  const PDFThumbnailSheetView* owner = sheet();
  if (!owner) return {};
  const uint64_t hits = owner->pageHits().page(mPage).countTotalOccurrences();
  // The label fills %1 first, which leaves %2 for the count: label "iv" with 3 hits reads "Page
  // iv, 3 hits".
  const char* format = hits == 0 ? "Page %1" : hits == 1 ? "Page %1, 1 hit" : "Page %1, %2 hits";
  QString name = QCoreApplication::translate("PreviewTabView", format).arg(label());
  return hits > 1 ? name.arg(hits) : name;
}

// An image already in the cache is kept, so the blank page never covers a finished picture.
void PDFThumbnailItem::prepareDraw() {
  if (imageCache().isNull()) setImageCache(BlankPage(), true);
}

// The generation is part of the key because the same page number means another picture once the
// sheet shows another document.
QString PDFThumbnailItem::thumbnailKey() const {
  return sheet() ? PdfPageThumbnailBuilder::keyFor(sheet()->documentGeneration(), mPage) : QString();
}

QList<PdfHitBadge> PDFThumbnailItem::badges() const {
  const PDFThumbnailSheetView* owner = sheet();
  if (!owner || imageBounds().isEmpty()) return {};
  // Lightness runs from 0 to 255, so a base colour in the lower half counts as dark.
  const bool dark = owner->palette().color(QPalette::Base).lightness() < 128;
  return PdfHitBadges::layout(owner->pageHits().page(mPage), QRectF(imageBounds()), QFontMetricsF(owner->font()), dark);
}

void PDFThumbnailItem::drawAccessory(QPainter& painter) const {
  if (const PDFThumbnailSheetView* owner = sheet()) PdfHitBadges::paint(painter, badges(), owner->font());
}
