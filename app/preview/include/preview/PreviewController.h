// PreviewController: the document preview of a search tab. Handed the selected result rows,
// it shows one row's document as the index holds it (asking the engine for the row's indexed
// text and metadata, and laying out only the content that answers its last request), a holder
// saying how many items are selected for several rows, nothing for none. The search words of
// the tab (PreviewSearchWords) are found in the shown text and every hit is coloured and
// marked (PreviewHits); the Next Match / Previous Match commands step through them. The kind
// of preview comes from the file's extension (PreviewKindChoice) and can be changed by the
// user; the file itself is shown when its kind and type allow (its picture, FilePicture, or
// the viewer of its type, FileRoad), else its indexed text. An owner (OccurrencesController)
// is told of the progress, the hits and the kind. The controller registers with its tab as a
// content receiver and unregisters when detached or destroyed; it owns its pane (placed in the
// owner's layout). A local HTML file is shown as a page in the web viewer, its hits
// highlighted in the page. PreviewInstaller puts one into every search tab. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <optional>

#include "preview/IndexedContent.h"
#include "preview/PreviewSearchWords.h"
#include "search/ContentReceiver.h"
#include "search/ResultPreview.h"
#include "searchcenter/QVTypes.h"

class FilePicture;
class FileRoad;
class HighlightsExport;
class OccurrencesController;
class PreviewHits;
class PreviewKindChoice;
class PreviewPane;
class SearchTab;
class QWidget;

class PreviewController : public QObject, public ResultPreview, public ContentReceiver {
  Q_OBJECT
public:
  explicit PreviewController(SearchTab* tab, QObject* parent = nullptr);
  ~PreviewController() override;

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

  // The words found in the shown text, their highlight flags and the initial search string.
  const PreviewSearchWords& searchWords() const { return mSearchWords; }
  PreviewSearchWords& searchWords() { return mSearchWords; }
  // One flag per search word: highlight it or not; missing flags count as on. With
  // `immediately` the shown text is searched again at once.
  void highlightWords(const QList<bool>& flags, bool immediately);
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

  // The hits of the viewer showing: the highlighters, the occurrences, the current one and
  // the stepping through them.
  PreviewHits* hits() const { return mHits; }
  // Makes occurrence `n` current and brings it into view.
  void goToOccurrence(int n);

  // The PDF viewer's road: the file at `path` is read off the main thread and shown in the PDF
  // viewer with its hits; one that cannot be read shows why.
  void updatePreviewWithPDFFile(const QString& path);
  // Shows the local HTML file `path` in the web viewer, its hits highlighted in the page.
  void updatePreviewWithWebFile(const QString& path, const QString& displayName, int64_t sourceID,
                                uint64_t documentID);

  // The owner told about the hits, the progress and the kind (not owned; null: none).
  void setOccurrencesController(OccurrencesController* owner);
  OccurrencesController* occurrencesController() const { return mOccurrencesController; }
  // The preview kind in force, and the one remembered per extension.
  PreviewKindChoice* kinds() const { return mKinds; }
  // The user's change of kind: remembered for the extension (after the alert saying so,
  // unless "Just this Once" is chosen there) or, `temporarily`, for the next preview only;
  // the document is shown again in it.
  void changePreviewType(int32_t kind, bool temporarily) override;
  // The text, PDF or web view showing the document, else null.
  QWidget* targetPreview() const override;
  // The preview comes from one result row of a search.
  bool previewTypeCanBeChanged() const override { return mPreviewOriginSearchRef != nullptr; }
  // The toolbar's zoom on the viewer shown: out, actual size and in for the text, the PDF and
  // the web page (as far as it can go); to fit for a PDF.
  bool canZoom(int segment) const override;
  void zoom(int segment) override;
  // Shows the shown document's text alone, or back as it was: `textOnly` true or false as a
  // two-segment control asks; none switches to the other state.
  void toggleTextOnly(std::optional<bool> textOnly);
  // The menu command: the other state.
  Q_INVOKABLE void toggleTextOnly() { toggleTextOnly(std::nullopt); }
  // The preview's commands, for menus: whether one can act now and, for the kinds and the
  // text-only item, whether its item is checked. `tag` is the item's kind, or for
  // ToggleTextOnly 1 for the "text only" item and 0 for its way back.
  enum class Command { ChangePreviewType, ToggleTextOnly, ExportDocumentWithHighlights, AddTextToCompendium };
  bool validateMenuItem(Command command, int tag, bool* checked = nullptr) const;

  // The shown file when the kind allows it: its picture for kinds 3 and 4, else (kind 0) the
  // file road; false when it cannot be shown so (then the indexed text is shown).
  bool previewWithFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                       bool skipIfNotFound);
  // The file road: the file read off the main thread and shown in the viewer of its type (PDF,
  // web page, link, image, sound or video, mail, text, an office document laid out as PDF), or
  // the message saying why it cannot be read. True when the road took the file (the answer
  // then comes later); false, with nothing shown, when the file cannot be opened and
  // `skipIfNotFound` lets the caller show the indexed text. A file the road finds no viewer
  // for shows the indexed text of its row of origin. `displayPosition` (0 or more) is the
  // reading position to keep instead of going to the first hit.
  bool updatePreviewWithFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                             bool skipIfNotFound, int32_t displayPosition = -1);
  // The file road's reads and what the last one found.
  FileRoad* fileRoad() const { return mFileRoad; }

  // Export with Highlights: the save dialog for a copy of the shown document.
  Q_INVOKABLE void exportDocumentWithHighlights();
  // The export's extension and the writing of the copy.
  HighlightsExport* highlightsExport() const { return mExport; }

signals:
  // The engine was asked for a row's content with this tag.
  void contentRequested(uint32_t tag);
  // The tab handed over these selected rows.
  void previewItemsSet(const QList<int>& rows);
  void currentOccurrenceChanged(int n);

private:
  // A new preview starts: nothing shown, no hit, no read pending.
  void updatePreviewInit();
  // A new preview of `shown` starts, for the same rows (`shown` is a copy: it may be built
  // from the fields of the document shown until now).
  void beginShowing(IndexedContent shown);
  void updatePreviewWithItems(const QList<int>& rows);
  // One row's road: its file, or its indexed text requested; true when the file shows.
  bool showRows(const QList<int>& rows);
  // Shows the document of origin again after a change of kind.
  void showOriginAgain();
  // The file has no viewer here: the indexed text of its row, or a message without one.
  void fallBackToIndexedText();

  SearchTab* mTab;  // the tab owns this controller, or null once detached
  PreviewPane* mPane;
  PreviewHits* mHits;
  FileRoad* mFileRoad;
  FilePicture* mPicture;
  PreviewKindChoice* mKinds;
  HighlightsExport* mExport;
  OccurrencesController* mOccurrencesController = nullptr;
  PreviewSearchWords mSearchWords;
  uint32_t mRequestMatchContentTag = 0;
  QString mRequestMatchContentPath;
  bool mRequestMatchContentForEmail = false;
  QList<int> mItems;
  IndexedContent mShown;
  bool mFileRoadFellBack = false;  // the row is shown again as its indexed text
  bool mDisplayAsTextOnly = false;
  bool mTextOnlyToggleable = false;
  QVSearchRef mPreviewOriginSearchRef = nullptr;
  int mPreviewOriginItemIndex = -1;
};
