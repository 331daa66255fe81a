// PreviewController: the document preview of a search tab. Handed the selected result rows,
// it shows one row's document as the index holds it (asking the engine for the row's indexed
// text and metadata, and laying out only the content that answers its last request), a holder
// saying how many items are selected for several rows, nothing for none. The search words of
// the tab are found in the shown text and every hit is coloured and marked (TextHitHighlighter);
// the Next Match / Previous Match commands step through them. A row whose file is a local PDF
// is shown by the PDF viewer instead, with its hits found in the pages' text
// (PdfHitHighlighter). The controller registers with
// its tab as a content receiver and unregisters when detached or destroyed; it owns its pane
// (placed in the owner's layout). Main thread only.
#pragma once

#include <QFuture>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/IndexedContent.h"
#include "preview/Occurrence.h"
#include "preview/PdfFile.h"
#include "search/ContentReceiver.h"
#include "search/ResultPreview.h"

class PdfHitHighlighter;
class PreviewPane;
class SearchTab;
class TextHitHighlighter;
class QWidget;

class PreviewController : public QObject, public ResultPreview, public ContentReceiver {
  Q_OBJECT
public:
  explicit PreviewController(SearchTab* tab, QObject* parent = nullptr);
  ~PreviewController() override;

  // Every search tab made from now on gets a preview in its preview pane.
  static void installInSearchTabs();
  // Puts a new preview into the pane of `tab` and hands it the tab's selection; the tab owns
  // the result.
  static ResultPreview* installInSearchTab(SearchTab* tab);

  SearchTab* searchTabController() const { return mTab; }
  void detachFromSearchTabController();
  // The pane to place in the owner's layout (its parent becomes the owner's widget).
  PreviewPane* getContainerView() const { return mPane; }

  // ResultPreview
  void setSearchString(const QString& searchString, bool asInitialSearchString) override;
  void setPreviewItems(const QList<int>& rows) override;

  QString initialSearchString() const { return mInitialSearchString; }
  const std::vector<QuorvalSearchWord>& searchWordList() const { return mSearchWordList; }
  // One flag per search word: highlight it or not; missing flags count as on. With
  // `immediately` the shown text is searched again at once.
  void highlightWords(const QList<bool>& flags, bool immediately);
  const QList<bool>& searchWordHighlightFlags() const { return mSearchWordHighlightFlags; }
  // Finds and marks the search words in the text shown.
  void startSearching();
  void updatePreviewWithNothing();

  // ContentReceiver: only the content of the last request is laid out.
  void receivedContentForPath(const QString& path, int64_t sourceID, uint64_t documentID, const QString& text,
                              const QString& title, const QString& people, const QString& keywords,
                              const QString& otherMetadata, const QString& spotlightMetadata,
                              const QString& displayName, const QString& tags, uint32_t tag) override;
  void updatePreviewWithContents(const IndexedContent& content);
  uint32_t requestMatchContentTag() const { return mRequestMatchContentTag; }
  const QList<int>& getItems() const { return mItems; }
  QString getFilePath() const { return mShown.path; }
  const IndexedContent& shownContent() const { return mShown; }

  TextHitHighlighter* highlighter() const { return mHighlighter; }

  // The PDF road: the file at `path` is read off the main thread and shown in the PDF viewer;
  // one that cannot be read shows why. When the file is not there and `fallbackRow` is a row
  // of the tab's search, that row's indexed text is requested instead.
  void updatePreviewWithPDFFile(const QString& path, int fallbackRow = -1);
  PdfHitHighlighter* pdfHighlighter() const { return mPdfHighlighter; }
  // Writes the shown PDF with a highlight annotation on every hit to `path` (the answer comes
  // later; false when no PDF is shown or the copy cannot be written).
  QFuture<bool> exportDocumentWithHighlightsToFile(const QString& path) const;
  // The occurrences of the viewer showing.
  const QList<Occurrence>& occurrences() const;
  // The current occurrence (-1: none) and stepping through them (no wrap at either end).
  int currentOccurrence() const { return mCurrentFoundWord; }
  void goToOccurrence(int n);
  void goToNextOccurrence();
  void goToPreviousOccurrence();
  // The view does not go to the first hit of the next document (a reading position is kept).
  void setDontGoToFirstOccurrence(bool dont) { mDontGoToFirstOccurrence = dont; }
  // The excerpt length setting of the occurrences (0…1; -1: none set).
  void setExcerptsLengthCursor(double cursor) { mExcerptsLengthCursor = cursor; }

signals:
  // The engine was asked for a row's content with this tag.
  void contentRequested(uint32_t tag);
  void currentOccurrenceChanged(int n);

private:
  void updatePreviewInit();
  void updatePreviewWithItems(const QList<int>& rows);
  void occurrencesChanged();
  void requestMatchContent(int row);
  void pdfFileRead();
  // The user scrolled near another hit's mark: it becomes the current one, the view stays.
  void scrolledAroundMark(int64_t identifier);

  SearchTab* mTab;  // the tab owns this controller, or null once detached
  PreviewPane* mPane;
  TextHitHighlighter* mHighlighter;
  PdfHitHighlighter* mPdfHighlighter;
  QFutureWatcher<PdfFile> mPdfReading;
  uint64_t mPdfReadingRun = 0;  // a read for an older preview is dropped
  int mPdfFallbackRow = -1;
  QElapsedTimer mGoToOccurrenceTime;  // since the view was last moved to a hit on request
  QString mInitialSearchString;
  std::vector<QuorvalSearchWord> mSearchWordList;
  QList<bool> mSearchWordHighlightFlags;
  uint32_t mRequestMatchContentTag = 0;
  QString mRequestMatchContentPath;
  QList<int> mItems;
  IndexedContent mShown;
  int mCurrentFoundWord = -1;
  bool mDontGoToFirstOccurrence = false;
  double mExcerptsLengthCursor = -1.0;
};
