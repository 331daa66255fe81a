// PreviewController: the document preview of a search tab. Handed the selected result rows,
// it shows one row's document as the index holds it (asking the engine for the row's indexed
// text and metadata, and laying out only the content that answers its last request), a holder
// saying how many items are selected for several rows, nothing for none. The search words of
// the tab are found in the shown text and every hit is coloured and marked (TextHitHighlighter);
// the Next Match / Previous Match commands step through them. The kind of preview comes from
// the file's extension (PreviewKinds) and can be changed by the user; the file itself is shown
// when its kind and type allow (its picture, or the viewer of its type), else its indexed
// text. An owner (OccurrencesController) is told of the progress, the hits and the kind. The
// controller registers with its tab as a content receiver and unregisters when detached or
// destroyed; it owns its pane (placed in the owner's layout). A local HTML file is shown as a
// page in the web viewer, its hits highlighted in the page (WebHitHighlighter). Main thread
// only.
#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/FileRoadReading.h"
#include "preview/IndexedContent.h"
#include "preview/Occurrence.h"
#include "preview/PdfFile.h"
#include "search/ContentReceiver.h"
#include "search/ResultPreview.h"
#include "searchcenter/QVTypes.h"

class MoreWebView;
class OccurrencesController;
class PdfHitHighlighter;
class PreviewPane;
class WebHitHighlighter;
class SearchTab;
class TextHitHighlighter;
class ThumbnailProvider;
class QWidget;

class PreviewController : public QObject, public ResultPreview, public ContentReceiver {
  Q_OBJECT
public:
  explicit PreviewController(SearchTab* tab, QObject* parent = nullptr);
  ~PreviewController() override;

  // Every search tab made from now on gets a preview in its preview pane (and its quick
  // preview panel the preview's viewers).
  static void installInSearchTabs();
  // Puts a new preview into the pane of `tab` and hands it the tab's selection; the tab owns
  // the result.
  static ResultPreview* installInSearchTab(SearchTab* tab);

  SearchTab* searchTabController() const { return mTab; }
  void detachFromSearchTabController();
  // The search tab is being destroyed (a preview window's tab outlives it): it is forgotten
  // without being called.
  void forgetSearchTabController() { mTab = nullptr; }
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

  // The PDF viewer's road: the file at `path` is read off the main thread and shown in the PDF
  // viewer with its hits; one that cannot be read shows why.
  void updatePreviewWithPDFFile(const QString& path);
  PdfHitHighlighter* pdfHighlighter() const { return mPdfHighlighter; }
  // Writes the shown PDF with a highlight annotation on every hit to `path` (the answer comes
  // later; false when no PDF is shown or the copy cannot be written).
  QFuture<bool> exportDocumentWithHighlightsToFile(const QString& path) const;
  // The occurrences of the viewer showing.
  const QList<Occurrence>& occurrences() const { return shownOccurrences(); }

  // Shows the local HTML file `path` in the web viewer, its hits highlighted in the page.
  void updatePreviewWithWebFile(const QString& path, const QString& displayName, int64_t sourceID,
                                uint64_t documentID);
  // The web view while a web page is shown, else null.
  MoreWebView* webView() const;
  WebHitHighlighter* webHighlighter() const;
  // The current occurrence (-1: none) and stepping through them (no wrap at either end).
  int currentOccurrence() const { return mCurrentFoundWord; }
  void goToOccurrence(int n);
  void goToNextOccurrence();
  void goToPreviousOccurrence();
  // Prints the document shown (text, PDF or web page) on a printer the user chooses.
  void printDocument();
  bool canPrintDocument() const;
  // The view does not go to the first hit of the next document (a reading position is kept).
  void setDontGoToFirstOccurrence(bool dont) { mDontGoToFirstOccurrence = dont; }
  // The excerpt length setting of the occurrences (0…1; -1: none set).
  void setExcerptsLengthCursor(double cursor) { mExcerptsLengthCursor = cursor; }

  // ---- The owner, the preview kinds, text only and export (PreviewControllerKinds.cpp,
  // PreviewControllerExport.cpp)
  // The owner told about the hits, the progress and the kind (not owned; null: none).
  void setOccurrencesController(OccurrencesController* owner);
  OccurrencesController* occurrencesController() const { return mOccurrencesController; }
  // Makes the kind remembered for the file's extension current (a pending temporary kind is
  // used instead, once).
  void previewTypeForFile(const QString& path);
  // Makes `kind` current for this preview without remembering it; the owner is told.
  void setPreviewType(int32_t kind);
  int32_t previewType() const { return mPreviewType; }
  bool previewTypeTemporary() const { return mPreviewTypeTemporary; }
  QString previewExtension() const { return mPreviewExtension; }
  // The user's change of kind: remembered for the extension (after the alert saying so,
  // unless "Just this Once" is chosen there) or, `temporarily`, for the next preview only;
  // the document is shown again in it.
  void changePreviewType(int32_t kind, bool temporarily) override;
  // The text, PDF or web view showing the document, else null.
  QWidget* targetPreview() const override;
  // The preview comes from one result row of a search.
  bool previewTypeCanBeChanged() const override { return mPreviewOriginSearchRef != nullptr; }
  // The toolbar's zoom on the viewer shown (PreviewControllerZoom.cpp): out, actual size and
  // in for the text, the PDF and the web page (as far as it can go); to fit for a PDF.
  bool canZoom(int segment) const override;
  void zoom(int segment) override;
  // Shows the shown document's text alone, or back as it was: `textOnly` true or false as a
  // two-segment control asks; none switches to the other state.
  void toggleTextOnly(std::optional<bool> textOnly);
  // The menu command: the other state.
  Q_INVOKABLE void toggleTextOnly() { toggleTextOnly(std::nullopt); }
  bool textOnlyToggleable() const { return mTextOnlyToggleable; }
  bool displayedAsTextOnly() const { return mDisplayAsTextOnly; }
  // The preview's commands, for menus: whether one can act now and, for the kinds and the
  // text-only item, whether its item is checked. `tag` is the item's kind, or for
  // ToggleTextOnly 1 for the "text only" item and 0 for its way back.
  enum class Command { ChangePreviewType, ToggleTextOnly, ExportDocumentWithHighlights, AddTextToCompendium };
  bool validateMenuItem(Command command, int tag, bool* checked = nullptr) const;
  // The shown file when the kind allows it: its picture for kinds 3 and 4, else (kind 0) the
  // file road; false when it cannot be shown so (then the indexed text is shown).
  bool previewWithFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                       bool skipIfNotFound);
  // The file road (PreviewControllerFileRoad.cpp): the file read off the main thread and shown
  // in the viewer of its type (PDF, web page, link, image, sound or video, mail, text, an office
  // document laid out as PDF), or the message saying why it cannot be read. True when the road
  // took the file (the answer then comes later); false, with nothing shown, when the file
  // cannot be opened and `skipIfNotFound` lets the caller show the indexed text. A file the
  // road finds no viewer for shows the indexed text of its row of origin. `displayPosition`
  // (0 or more) is the reading position to keep instead of going to the first hit.
  bool updatePreviewWithFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                             bool skipIfNotFound, int32_t displayPosition = -1);
  // What the last file road read (tests look at its family and source).
  const FileRoadReading& fileRoadReading() const { return mFileRoadReading; }
  // The viewer of its own a file's type has by its name alone (extension, else content type).
  enum class FileViewer { None, PDF, Web };
  static FileViewer fileViewerFor(const QString& path);
  // Export with Highlights: the extension of the copy of the shown document ("rtf" for the
  // text), the save dialog, and the writing of the copy (false when nothing was written).
  QString pathExtensionForExportDocumentAtPath(const QString& path) const;
  Q_INVOKABLE void exportDocumentWithHighlights();
  bool exportDocumentWithHighlightsToPath(const QString& path);

signals:
  // The engine was asked for a row's content with this tag.
  void contentRequested(uint32_t tag);
  // The tab handed over these selected rows.
  void previewItemsSet(const QList<int>& rows);
  void currentOccurrenceChanged(int n);

private:
  void updatePreviewInit();
  void updatePreviewWithItems(const QList<int>& rows);
  // Finds and marks the search words in the text now shown (the owner already told).
  void highlightShownText();
  // One row's road: its file, or its indexed text requested; true when the file shows.
  bool showRows(const QList<int>& rows);
  void occurrencesChanged();
  // The hits of the last batch to the owner, then the first-hit rule.
  void reportOccurrences();
  void showFilePicture(const QString& path, int32_t kind);
  // Shows the document of origin again after a change of kind.
  void showOriginAgain();
  // The occurrences of the viewer shown.
  const QList<Occurrence>& shownOccurrences() const;
  void connectWebPreview();
  void connectPdfPreview();
  void pdfFileRead();
  void showPdfDocument(const PdfFile& file);
  // The file road's answer on the main thread, and the viewers it installs.
  void fileRoadRead();
  void showFileRoadReading(const FileRoadReading& reading);
  void showMail(const FileRoadReading& reading);
  void showReadText(const FileRoadReading& reading);
  // The file has no viewer here: the indexed text of its row, or a message without one.
  void fallBackToIndexedText();
  // The user scrolled near another hit's mark: it becomes the current one, the view stays.
  void scrolledAroundMark(int64_t identifier);

  SearchTab* mTab;  // the tab owns this controller, or null once detached
  PreviewPane* mPane;
  TextHitHighlighter* mHighlighter;
  PdfHitHighlighter* mPdfHighlighter;
  QFutureWatcher<PdfFile> mPdfReading;
  QFutureWatcher<FileRoadReading> mFileReading;
  FileRoadReading mFileRoadReading;
  bool mFileRoadSkipIfNotFound = false;
  bool mFileRoadFellBack = false;  // the row is shown again as its indexed text
  uint64_t mPdfReadingRun = 0;        // a read for an older preview is dropped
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
  bool mJumpingToOccurrence = false;  // the PDF view scrolls to a hit, not by the user's hand
  double mExcerptsLengthCursor = -1.0;
  // Owner, kinds and origin
  OccurrencesController* mOccurrencesController = nullptr;
  int mOccurrencesReported = 0;
  int32_t mPreviewType = 0;
  bool mPreviewTypeTemporary = false;
  QString mPreviewExtension;
  bool mDisplayAsTextOnly = false;
  bool mTextOnlyToggleable = false;
  bool mRequestMatchContentForEmail = false;
  QVSearchRef mPreviewOriginSearchRef = nullptr;
  int mPreviewOriginItemIndex = -1;
  ThumbnailProvider* mThumbnails = nullptr;  // made at the first picture shown
  QString mPicturePath;                       // the file whose picture is awaited or shown
  int32_t mPictureKind = 0;
  int mTextZoomSteps = 0;  // the text's zoom steps from the size it was shown at
};
