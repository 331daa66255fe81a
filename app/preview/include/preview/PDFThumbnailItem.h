// PDFThumbnailItem: the cell of one page in a PDFThumbnailSheetView: the page at its own
// proportions (its crop box, turned as the page itself is turned), its printed label under
// it, a white placeholder until its picture is rendered, and the badges of the page's hits
// over the image's right edge (PdfHitBadges). Owned by its sheet; main thread only.
#pragma once

#include <QList>

#include "preview/PdfHitBadges.h"
#include "toolkit/ThumbnailItem.h"

class PDFThumbnailSheetView;

class PDFThumbnailItem : public ThumbnailItem {
public:
  PDFThumbnailItem(PDFThumbnailSheetView* sheet, int page);

  int page() const { return mPage; }
  // The badges drawn over the image where the layout put it (empty once detached).
  QList<PdfHitBadge> badges() const;

  QSizeF originalSize() const override;
  QString label() const override;
  // "Page iv, 3 hits": the page's label and its hits.
  QString accessibleName() const override;
  void prepareDraw() override;
  QString thumbnailKey() const override;
  void drawAccessory(QPainter& painter) const override;

private:
  PDFThumbnailSheetView* sheet() const;

  int mPage;
};
