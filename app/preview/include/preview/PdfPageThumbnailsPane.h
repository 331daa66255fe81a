// PdfPageThumbnailsPane: the page thumbnails of a preview's PDF as an accessory a preview tab
// shows beside the document: the sheet (PDFThumbnailSheetView), its order pop-up ("Thumbnail
// Order": "Page Order", "Most Hits First", and "Hide Pages Without Hits") and its size slider
// ("Thumbnail Size"). The two choices are kept as the user defaults "thumbnailsSortByHit" (NO)
// and "thumbnailsHideWithNoHit" (YES).
//
// attach() makes it follow a preview: the document its PDF viewer shows (at once and at each
// change), the hits its highlighter lists (cleared at a new search, grown slice by slice), and
// the viewer's page; a thumbnail chosen sends the viewer to its page. Owned by the widget it
// is placed in; main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class MorePDFView;
class PDFThumbnailSheetView;
class PdfHitHighlighter;
class PreviewController;
class QAction;
class QSlider;
class QPushButton;

class PdfPageThumbnailsPane : public QWidget {
  Q_OBJECT
public:
  explicit PdfPageThumbnailsPane(QWidget* parent = nullptr);

  // Follows the PDF viewer and the hits of `preview` (see above); a later call replaces it.
  void attach(PreviewController* preview);
  void attach(MorePDFView* view, PdfHitHighlighter* highlighter);

  PDFThumbnailSheetView* sheet() const { return mSheet; }
  QPushButton* orderButton() const { return mOrder; }
  QSlider* sizeSlider() const { return mSlider; }

  // The order pop-up's choices (they also write the user defaults).
  void setSortPagesByHit(bool sort);
  void setHidePagesWithNoHit(bool hide);

private:
  void showChoices();
  void showHits();

  PDFThumbnailSheetView* mSheet;
  QPushButton* mOrder;
  QAction *mPageOrder, *mMostHitsFirst, *mHideWithoutHits;
  QSlider* mSlider;
  QPointer<MorePDFView> mView;
  QPointer<PdfHitHighlighter> mHighlighter;
  QList<QMetaObject::Connection> mConnections;
};
