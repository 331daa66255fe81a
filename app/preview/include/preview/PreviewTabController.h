// PreviewTabController: one tab of a preview window: a document's preview (its own
// PreviewController) under the bar of its occurrences and kinds (PreviewOwnerBar), with a PDF's
// outline and its hit counts beside it (PdfOutlineView). It is the owner of its preview: the
// outline calls go to the outline, the others to the bar. It remembers what it was asked to
// show, so that a window can find the tab that already shows a document. Owned by its
// window's tab widget; main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "preview/OccurrencesController.h"
#include "search/SearchTab.h"

class PdfOutlineView;
class PreviewController;
class PreviewOwnerBar;
class QSplitter;

// What a preview window is asked to show in a tab: a URL, else result rows of a search tab,
// else an indexed file; with the search strings to give the tab.
struct PreviewDocument {
  QString initialSearchString;    // null: none
  QString highlightSearchString;  // null: none
  QUrl url;
  std::optional<QList<int>> rows;
  QString path;
  int64_t sourceID = 0;
  uint64_t documentID = 0;
  QString displayName;
  int32_t displayPosition = -1;
};

class PreviewTabController : public QWidget, public OccurrencesController {
  Q_OBJECT
public:
  explicit PreviewTabController(SearchTab* searchTab, QWidget* parent = nullptr);
  ~PreviewTabController() override;

  PreviewController* previewController() const { return mPreview; }
  PdfOutlineView* outlineView() const { return mOutline; }
  PreviewOwnerBar* ownerBar() const { return mBar; }
  SearchTab* searchTabController() const { return mSearchTab; }

  void setSearchString(const QString& searchString, bool asInitialSearchString);
  // Searches the shown document again with the search strings given.
  void search();
  void setPreviewURL(const QUrl& url);
  void setPreviewItems(const QList<int>& rows);
  void setPreviewFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                      int32_t displayPosition);
  // Whether this tab shows the document `document` names (its URL, an equal set of rows, or
  // the same file of the same index); a document naming none of them matches no tab.
  bool shows(const PreviewDocument& document) const;
  // The tab's title: the display name, else the file's name.
  QString tabName() const;
  // The full path of the file shown, when there is one.
  QString pathName() const { return mPath; }
  // The tab leaves its search tab: its preview stops reporting to it.
  void closeTab();

  // OccurrencesController
  void animateProgress(bool animate) override;
  void determinateProgress(float done) override;
  void clearOccurrencesList() override;
  void setSearchWords(const QStringList& words) override;
  void updateOccurrencesWidgets(int32_t index) override;
  void goToOccurrence(int32_t index) override;
  void addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page, const QRectF& rect,
                     int64_t searchItemIdx) override;
  void updateOccurrencesInThumbnails() override {}
  void setTOCRoot(const PdfOutline* outline, int pageCount) override;
  void resetHits() override;
  void addHitForTOCItemForPage(uint32_t page, const QPointF& point) override;
  void reloadTOC() override;
  void highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool asResponseToScroll) override;
  void clearTOCItem() override;
  void setPreviewTitle(const QString& title) override;
  void updatePreviewType(int32_t kind) override;
  bool isPartOfSearchWindow() const override { return false; }

signals:
  // The tab's name or path changed (the window's title follows the selected tab).
  void namesChanged();

private:
  QPointer<SearchTab> mSearchTab;
  PreviewController* mPreview;
  PreviewOwnerBar* mBar;
  PdfOutlineView* mOutline;
  QSplitter* mSplitter;
  QUrl mUrl;
  std::optional<QList<int>> mRows;
  QString mPath;
  int64_t mSourceID = 0;
  uint64_t mDocumentID = 0;
  QString mDisplayName;
  QString mPageTitle;
};
