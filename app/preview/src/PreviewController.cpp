/*
 * Directs what the preview pane shows for a search result: indexed text, a PDF, a web page, a
 * picture or a message. The update methods go through beginShowing, which clears the old document
 * and its hits before the new content is set. Files are then read by mFileRoad, whose signals come
 * back here to pick the viewer or to start the search in what was shown. Hits are found by mHits,
 * and progress and lists go to the occurrences controller, which may be absent. The pane can be
 * destroyed before the controller, so mPane is tested before use.
 */
#include "preview/PreviewController.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "preview/FilePicture.h"
#include "preview/FileRoad.h"
#include "preview/HighlightsExport.h"
#include "preview/IndexedTextLayout.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/OccurrencesController.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "preview/WebPreviewHolder.h"
#include "search/PreviewHandoff.h"
#include "search/SearchTab.h"

PreviewController::PreviewController(SearchTab* tab, QObject* parent) : QObject(parent), mTab(tab) {
  TextHitHighlighter::registerDefaults();
  PreviewKinds::table();  // the remembered kinds are read once, by the first preview
  mPane = new PreviewPane;
  mHits = new PreviewHits(mPane, this);
  mFileRoad = new FileRoad(mPane, this);
  mPicture = new FilePicture(mPane, this);
  mKinds = new PreviewKindChoice(this);
  mExport = new HighlightsExport(mPane, mHits, this);
  // Undone in detachFromSearchTabController, so that the tab does not keep a receiver that is
  // gone.
  if (mTab) mTab->registerContentReceiver(this);
  connect(mHits, &PreviewHits::currentOccurrenceChanged, this, &PreviewController::currentOccurrenceChanged);
  connect(mKinds, &PreviewKindChoice::previewTypeChanged, this, [this](int32_t kind) {
    if (mOccurrencesController) mOccurrencesController->updatePreviewType(kind);
  });
  // Each load of a web page (a link, Back or Forward too) is searched again.
  connect(mPane->webHolder(), &WebPreviewHolder::pageLoaded, this, [this] {
    // A load that finishes after the pane has turned to another page is not searched.
    if (mPane && mPane->page() == PreviewPane::kWeb) startSearching();
  });
  // The file road's answers: the PDF and web roads take their files, shown text is searched.
  connect(mFileRoad, &FileRoad::pdfFileFound, this, [this] { updatePreviewWithPDFFile(mShown.path); });
  connect(mFileRoad, &FileRoad::webFileFound, this,
          [this] { updatePreviewWithWebFile(mShown.path, mShown.displayName, mShown.sourceID, mShown.documentID); });
  connect(mFileRoad, &FileRoad::pdfShown, this, [this](const PdfFile& file) {
    mHits->pdfHighlighter()->setDocument(file);
    // A PDF without an outline passes null but still reports its page count, which the thumbnails
    // need even then.
    if (mOccurrencesController)
      mOccurrencesController->setTOCRoot(file.outline.isEmpty() ? nullptr : &file.outline, int(file.pageSizes.size()));
    startSearching();
  });
  connect(mFileRoad, &FileRoad::textShown, this, [this](bool richText) {
    // mHits is started directly here: updatePreviewInit has already cleared the occurrences and
    // started the progress when this file was requested.
    mHits->startInNewText(mSearchWords);
    mTextOnlyToggleable = richText;
  });
  connect(mFileRoad, &FileRoad::shownWithoutHits, this, [this] {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  });
  connect(mFileRoad, &FileRoad::noViewer, this, &PreviewController::fallBackToIndexedText);
  // The pane may go first (its tab is closed): nothing is left to show in.
  connect(mPane, &QObject::destroyed, this, [this] { mPane = nullptr; });
  updatePreviewWithNothing();
}

PreviewController::~PreviewController() {
  // Detaching comes first, so the tab and its handoff no longer refer to this object while the
  // pane is torn down.
  detachFromSearchTabController();
  delete mPane;
}

void PreviewController::detachFromSearchTabController() {
  // May be called more than once: mTab is null after the first call, so the destructor's own call
  // then does nothing.
  if (!mTab) return;
  mTab->unregisterContentReceiver(this);
  // The handoff is cleared only if it still points here; another controller may have taken the
  // place since.
  if (mTab->previewHandoff() && mTab->previewHandoff()->preview() == this) mTab->previewHandoff()->setPreview(nullptr);
  mTab = nullptr;
}

// Stores the words and passes their texts to the owner, but starts no search; that comes with the
// next content or a call to startSearching.
void PreviewController::setSearchString(const QString& searchString, bool asInitialSearchString) {
  // The flags are kept when there is an owner (it may have switched words off).
  mSearchWords.setSearchString(searchString, asInitialSearchString, mOccurrencesController != nullptr);
  if (mOccurrencesController) mOccurrencesController->setSearchWords(mSearchWords.displayTexts());
}

void PreviewController::highlightWords(const QList<bool>& flags, bool immediately) {
  mSearchWords.setHighlightFlags(flags);
  // Without immediately, the new flags wait for the next search.
  if (immediately) startSearching();
}

// Searches again in what is already shown. The old occurrences are removed first, or the new hits
// would be added to them.
void PreviewController::startSearching() {
  if (mOccurrencesController) {
    mOccurrencesController->animateProgress(true);
    mOccurrencesController->clearOccurrencesList();
  }
  mHits->start(mSearchWords);
}

void PreviewController::setOccurrencesController(OccurrencesController* owner) {
  mOccurrencesController = owner;
  mHits->setOwner(owner);
}

void PreviewController::goToOccurrence(int n) { mHits->goToOccurrence(n); }

// Returns the controller to a blank state and leaves the progress running, because new content
// usually follows; a path that ends without a search has to stop it. The state is reset even
// without a pane, and only the work on the viewers is skipped.
void PreviewController::updatePreviewInit() {
  mDisplayAsTextOnly = mTextOnlyToggleable = false;
  // Dropped before anything is cleared, so that a read still under way for the old file does not
  // fill the emptied pane.
  mFileRoad->dropPendingReads();
  mHits->reset();
  if (mOccurrencesController) {
    mOccurrencesController->animateProgress(true);
    mOccurrencesController->clearOccurrencesList();
    // This asks for the page still on show, so it has to run before showPage(kNothing) below.
    if (mPane && mPane->page() == PreviewPane::kPDF) mOccurrencesController->setTOCRoot(nullptr, 0);
  }
  mShown = IndexedContent();
  mItems.clear();
  if (!mPane) return;
  mPane->webHolder()->clear();  // a fresh page for the next web document
  mPane->textView()->clear();
  mPane->pdfView()->clear();
  mPane->showPage(PreviewPane::kNothing);
  mHits->showCount();
}

// shown is taken by value because callers may pass strings that live in mShown, as the file road's
// handlers do, and updatePreviewInit empties mShown. mItems is saved across the reset for the same
// reason: the items outlast a change of what is displayed.
void PreviewController::beginShowing(IndexedContent shown) {
  const QList<int> items = mItems;
  updatePreviewInit();
  mItems = items;
  mShown = std::move(shown);
}

void PreviewController::updatePreviewWithNothing() {
  updatePreviewInit();
  if (mOccurrencesController) mOccurrencesController->animateProgress(false);
}

void PreviewController::updatePreviewWithContents(const IndexedContent& content) {
  beginShowing(content);
  if (!mPane) return;
  // With neither text nor metadata there is nothing to lay out. The requested file is shown as a
  // picture if it exists, otherwise a message, and the progress is stopped because no search
  // follows.
  if (mShown.text.isEmpty() && !mShown.hasMetadata()) {
    if (!mRequestMatchContentPath.isEmpty() && QFileInfo(mRequestMatchContentPath).isFile())
      mPicture->show(mRequestMatchContentPath, PreviewKinds::PreviewTypeQuickLook);
    else
      mPane->showMessage(QCoreApplication::translate("PreviewController", "No preview available for this file type"));
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return;
  }
  mPane->showPage(PreviewPane::kText);
  // Only the copy that is laid out gets the bounded text; mShown keeps the full one.
  IndexedContent shown = mShown;
  shown.text = IndexedContent::boundedForPreview(mShown.text);
  if (mRequestMatchContentForEmail && !mShown.spotlightMetadata.isEmpty())
    IndexedTextLayout::layOutMail(mPane->textView(), shown);
  else
    IndexedTextLayout::layOut(mPane->textView(), shown);
  mHits->startInNewText(mSearchWords);
}

// The PDF viewer: the file read off the main thread, its hits found in the pages' text.
void PreviewController::updatePreviewWithPDFFile(const QString& path) {
  beginShowing(IndexedContent::ofFile(path));
  if (!mPane) return;
  // The answer to an earlier content request must not replace the file shown now.
  mRequestMatchContentTag = 0;
  mPane->showPage(PreviewPane::kWaiting);
  mFileRoad->readPdf(mShown.path);
}

// The web viewer: a local HTML file shown as a page, its hits wrapped in highlight elements.
void PreviewController::updatePreviewWithWebFile(const QString& path, const QString& displayName, int64_t sourceID,
                                                 uint64_t documentID) {
  beginShowing(IndexedContent::ofFile(path, displayName, sourceID, documentID));
  if (!mPane) return;
  mPane->showPage(PreviewPane::kWeb);
  // The search starts from the pageLoaded handler, since the page has no text to search before it
  // has loaded.
  mPane->webHolder()->showFile(mShown.path);
}

// Chooses between a picture of the file and its contents by the selected preview kind. False means
// that nothing was begun, either for want of a pane or because a picture was asked for a path that
// is no file.
bool PreviewController::previewWithFile(const QString& path, int64_t sourceID, uint64_t documentID,
                                        const QString& displayName, bool skipIfNotFound) {
  if (!mPane) return false;
  const int32_t kind = mKinds->previewType();
  if (kind == PreviewKinds::PreviewTypeQuickLook || kind == PreviewKinds::PreviewTypeThumbnail) {
    if (!QFileInfo(path).isFile()) return false;
    mPicture->show(path, kind);
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return true;
  }
  return updatePreviewWithFile(path, sourceID, documentID, displayName, skipIfNotFound);
}

bool PreviewController::updatePreviewWithFile(const QString& path, int64_t sourceID, uint64_t documentID,
                                              const QString& displayName, bool skipIfNotFound,
                                              int32_t displayPosition) {
  beginShowing(IndexedContent::ofFile(path, displayName, sourceID, documentID));
  if (!mPane) return false;
  // Set after beginShowing because that resets mHits. A position of 0 or more, 0 included, means
  // the caller has a place of its own to show, so the view should not jump to the first hit.
  mHits->setDontGoToFirstOccurrence(displayPosition >= 0);
  // The answer to an earlier content request must not replace the file shown now.
  mRequestMatchContentTag = 0;
  mPane->showPage(PreviewPane::kWaiting);
  mFileRoad->readFile(mShown.path, skipIfNotFound);
  // True says only that reading has begun; the outcome arrives later through the file road's
  // signals.
  return true;
}
