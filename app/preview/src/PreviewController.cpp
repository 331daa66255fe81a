#include "preview/PreviewController.h"

#include "preview/OfficeThumbnailConverter.h"
#include "preview/QuickPreviewFileView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "preview/HitExtractor.h"
#include "preview/IndexedTextLayout.h"
#include "preview/InfoViewController.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/MoreWebView.h"
#include "preview/OccurrencesController.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "preview/WebHitHighlighter.h"
#include "preview/WebPreviewHolder.h"
#include "search/PreviewHandoff.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"

namespace {
constexpr int kOccurrenceTopOffset = 36;  // a hit lands this far below the top of the view

// A search word as the user typed it.
QString DisplayText(const QuorvalSearchWord& word) {
  if (!word.regExp.empty()) return QString::fromStdU16String(word.regExp);
  if (!word.exactString.empty()) return QString::fromStdU16String(word.exactString);
  QString text = QString::fromStdU16String(word.text);
  if (word.flags & QuorvalSearchWord::kWildcardBefore) text.prepend(u'*');
  if (word.flags & QuorvalSearchWord::kWildcardAfter) text.append(u'*');
  if (word.IsExcluded()) text.prepend(u'-');
  return text;
}
}  // namespace

PreviewController::PreviewController(SearchTab* tab, QObject* parent) : QObject(parent), mTab(tab) {
  TextHitHighlighter::registerDefaults();
  PreviewKinds::table();  // the remembered kinds are read once, by the first preview
  mPane = new PreviewPane;
  mHighlighter = new TextHitHighlighter(mPane->textView(), mPane->scroller(), this);
  mPdfHighlighter = new PdfHitHighlighter(mPane->pdfView(), mPane->pdfScroller(), this);
  if (mTab) mTab->registerContentReceiver(this);
  connect(mPane, &PreviewPane::nextOccurrenceRequested, this, &PreviewController::goToNextOccurrence);
  connect(mPane, &PreviewPane::previousOccurrenceRequested, this, &PreviewController::goToPreviousOccurrence);
  // A clicked mark goes through the owner, whose list then makes it current.
  connect(mPane->scroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) {
    if (mOccurrencesController)
      mOccurrencesController->goToOccurrence(int32_t(id));
    else
      goToOccurrence(int(id));
  });
  connect(mHighlighter, &TextHitHighlighter::batchDone, this, &PreviewController::reportOccurrences);
  connect(mHighlighter, &TextHitHighlighter::highlightingFinished, this, [this] {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  });
  connectWebPreview();
  connectPdfPreview();
  // The pane may go first (its tab is closed): nothing is left to show in.
  connect(mPane, &QObject::destroyed, this, [this] { mPane = nullptr; });
  updatePreviewWithNothing();
}

PreviewController::~PreviewController() {
  detachFromSearchTabController();
  delete mPane;
}

void PreviewController::installInSearchTabs() {
  ResultViews::setPreviewInstaller(&PreviewController::installInSearchTab);
  // The tabs' quick preview panels show files in the same viewers.
  QuickPreviewFileView::installInQuickPreviews();
  // Result thumbnails of office documents come from the same laid-out PDF.
  OfficeThumbnailConverter::install();
}

ResultPreview* PreviewController::installInSearchTab(SearchTab* tab) {
  auto* controller = new PreviewController(tab);
  QWidget* pane = tab->layoutManager()->previewPane();
  if (!pane->layout()) new QVBoxLayout(pane);
  pane->layout()->setContentsMargins(0, 0, 0, 0);
  pane->layout()->setSpacing(0);
  // The tab's own owner of its preview: the kind and occurrences pop-ups over the document.
  auto* owner = new PreviewOwnerBar(controller, tab, pane);
  controller->setOccurrencesController(owner);
  pane->layout()->addWidget(owner);
  // What the selected rows are, under the bar.
  auto* info = new InfoViewController(tab, pane);
  connect(controller, &PreviewController::previewItemsSet, info, &InfoViewController::updateInfo);
  pane->layout()->addWidget(info);
  pane->layout()->addWidget(controller->getContainerView());
  tab->previewHandoff()->setPreview(controller);
  tab->layoutManager()->resetLayout();
  return controller;
}

void PreviewController::detachFromSearchTabController() {
  if (!mTab) return;
  mTab->unregisterContentReceiver(this);
  if (mTab->previewHandoff() && mTab->previewHandoff()->preview() == this) mTab->previewHandoff()->setPreview(nullptr);
  mTab = nullptr;
}

void PreviewController::setSearchString(const QString& searchString, bool asInitialSearchString) {
  if (asInitialSearchString) mInitialSearchString = searchString;
  mSearchWordList.clear();
  QuorvalQueryText::ParseSearchString(reinterpret_cast<const char16_t*>(searchString.utf16()), mSearchWordList);
  if (mOccurrencesController) {
    QStringList words;
    for (const QuorvalSearchWord& word : mSearchWordList) words << DisplayText(word);
    mOccurrencesController->setSearchWords(words);
  } else {
    mSearchWordHighlightFlags.clear();
  }
  // The flags are kept (the owner may have switched words off) and only ever extended.
  while (mSearchWordHighlightFlags.size() < qsizetype(mSearchWordList.size())) mSearchWordHighlightFlags << true;
}

void PreviewController::highlightWords(const QList<bool>& flags, bool immediately) {
  mSearchWordHighlightFlags = flags;
  while (mSearchWordHighlightFlags.size() < qsizetype(mSearchWordList.size())) mSearchWordHighlightFlags << true;
  if (immediately) startSearching();
}

void PreviewController::startSearching() {
  if (mOccurrencesController) {
    mOccurrencesController->animateProgress(true);
    mOccurrencesController->clearOccurrencesList();
  }
  highlightShownText();
}

void PreviewController::highlightShownText() {
  mCurrentFoundWord = -1;
  mOccurrencesReported = 0;
  if (mPane && mPane->page() == PreviewPane::kPDF) {
    if (mOccurrencesController) mOccurrencesController->resetHits();  // the outline's counts start again
    mPdfHighlighter->start(mSearchWordList, mSearchWordHighlightFlags,
                           HitExtractor::extensionForCursor(mExcerptsLengthCursor));
    occurrencesChanged();
    return;
  }
  if (mPane && mPane->page() == PreviewPane::kWeb) {
    WebPreviewHolder* web = mPane->webHolder();
    web->highlighter()->start(web->webView(), mSearchWordList, mSearchWordHighlightFlags,
                              HitExtractor::extensionForCursor(mExcerptsLengthCursor));
    occurrencesChanged();
    return;
  }
  if (!mPane || mPane->page() != PreviewPane::kText) {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return;
  }
  mHighlighter->start(mSearchWordList, mSearchWordHighlightFlags,
                      HitExtractor::extensionForCursor(mExcerptsLengthCursor));
  occurrencesChanged();
}

void PreviewController::updatePreviewInit() {
  mDontGoToFirstOccurrence = false;
  mDisplayAsTextOnly = mTextOnlyToggleable = false;
  ++mPdfReadingRun;
  if (mPane) {  // the highlighters' views went with the pane
    mHighlighter->textReplaced();
    mPdfHighlighter->clear();
  }
  if (mOccurrencesController) {
    mOccurrencesController->animateProgress(true);
    mOccurrencesController->clearOccurrencesList();
    if (mPane && mPane->page() == PreviewPane::kPDF) mOccurrencesController->setTOCRoot(nullptr, 0);
  }
  mOccurrencesReported = 0;
  mCurrentFoundWord = -1;
  mShown = IndexedContent();
  mItems.clear();
  if (!mPane) return;
  mPane->webHolder()->clear();  // a fresh page for the next web document
  mPane->textView()->clear();
  mPane->pdfView()->clear();
  mPane->showPage(PreviewPane::kNothing);
  occurrencesChanged();
}

void PreviewController::updatePreviewWithNothing() {
  updatePreviewInit();
  if (mOccurrencesController) mOccurrencesController->animateProgress(false);
}

void PreviewController::setPreviewItems(const QList<int>& rows) {
  mPreviewOriginSearchRef = rows.size() == 1 && mTab ? mTab->search() : nullptr;
  mPreviewOriginItemIndex = mPreviewOriginSearchRef ? rows[0] : -1;
  updatePreviewWithItems(rows);
  emit previewItemsSet(rows);
}

void PreviewController::updatePreviewWithItems(const QList<int>& rows) {
  updatePreviewInit();
  mItems = rows;
  const bool fileShown = mTab && mTab->search() && mPane && showRows(rows);
  if (!fileShown && mOccurrencesController) mOccurrencesController->animateProgress(false);
}

bool PreviewController::showRows(const QList<int>& rows) {
  if (rows.size() >= 2) {
    mPane->showItemCount(int(rows.size()));
    return false;
  }
  if (rows.size() != 1) return false;
  QVSearchRef search = mTab->search();
  const char *path = nullptr, *displayName = nullptr;
  QVSourceRef source = nullptr;
  uint64_t documentID = 0;
  if (!QVGetMatchInfos(search, rows[0], 1, nullptr, &path, nullptr, &displayName, nullptr, nullptr, nullptr, nullptr,
                       &source, &documentID, nullptr, nullptr, nullptr, nullptr))
    return false;
  mShown.path = QString::fromUtf8(path ? path : "");
  mShown.displayName = QString::fromUtf8(displayName ? displayName : "");
  mShown.documentID = documentID;
  QVSourceInfos infos;
  if (source) QVGetSourceInfos(source, &infos);
  mShown.sourceID = infos.indexNumber;

  // Alt held shows this one row as plain text, unless a kind chosen for once is pending.
  const bool altOnce = SearchCenterController::keyIsDown(58) && !mPreviewTypeTemporary;
  previewTypeForFile(mShown.path);
  if (altOnce) setPreviewType(PreviewKinds::PreviewTypeText);
  // The file road of this row found nothing to show it with: its indexed text follows it.
  bool afterFailedFileRoad = mFileRoadFellBack;
  mFileRoadFellBack = false;
  if (!infos.filesReachable) {
    if (mPreviewType != PreviewKinds::PreviewTypeText) setPreviewType(PreviewKinds::PreviewTypeText);
  } else if (mPreviewType != PreviewKinds::PreviewTypeTextWithMetadata &&
             mPreviewType != PreviewKinds::PreviewTypeText) {
    if (previewWithFile(mShown.path, mShown.sourceID, documentID, mShown.displayName, infos.storesContents))
      return true;
    setPreviewType(PreviewKinds::PreviewTypeText);
    afterFailedFileRoad = true;
  }
  if (!infos.storesContents) {
    mPane->showMessage(QCoreApplication::translate("PreviewController", "No preview available for this file type"));
    return false;
  }
  mRequestMatchContentPath = mShown.path;
  mRequestMatchContentForEmail = afterFailedFileRoad && (mShown.path.endsWith(".eml") || mShown.path.endsWith(".emlx"));
  mRequestMatchContentTag =
      QVRequestMatchContent(search, rows[0], 0, mPreviewType == PreviewKinds::PreviewTypeTextWithMetadata);
  mPane->showPage(PreviewPane::kWaiting);
  emit contentRequested(mRequestMatchContentTag);
  return false;
}

void PreviewController::receivedContentForPath(const QString& path, int64_t sourceID, uint64_t documentID,
                                               const QString& text, const QString& title, const QString& people,
                                               const QString& keywords, const QString& otherMetadata,
                                               const QString& spotlightMetadata, const QString& displayName,
                                               const QString& tags, uint32_t tag) {
  if (tag != mRequestMatchContentTag || tag == 0) return;
  updatePreviewWithContents(
      {path, sourceID, documentID, text, title, people, keywords, otherMetadata, spotlightMetadata, displayName, tags});
}

void PreviewController::updatePreviewWithContents(const IndexedContent& content) {
  const QList<int> items = mItems;
  updatePreviewInit();
  mItems = items;
  mShown = content;
  if (!mPane) return;
  if (content.text.isEmpty() && !content.hasMetadata()) {
    if (!mRequestMatchContentPath.isEmpty() && QFileInfo(mRequestMatchContentPath).isFile())
      showFilePicture(mRequestMatchContentPath, PreviewKinds::PreviewTypeQuickLook);
    else
      mPane->showMessage(QCoreApplication::translate("PreviewController", "No preview available for this file type"));
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return;
  }
  mPane->showPage(PreviewPane::kText);
  IndexedContent shown = content;
  shown.text = IndexedContent::boundedForPreview(content.text);
  if (mRequestMatchContentForEmail && !content.spotlightMetadata.isEmpty())
    IndexedTextLayout::layOutMail(mPane->textView(), shown);
  else
    IndexedTextLayout::layOut(mPane->textView(), shown);
  mHighlighter->textReplaced();
  mPane->textView()->verticalScrollBar()->setValue(0);
  highlightShownText();
}

void PreviewController::goToOccurrence(int n) {
  mGoToOccurrenceTime.start();
  mCurrentFoundWord = n;
  const QList<Occurrence>& occurrences = shownOccurrences();
  if (mPane && mPane->page() == PreviewPane::kPDF) {
    if (n >= 0 && n < occurrences.size()) {
      const PdfHitPart& part = mPdfHighlighter->partsOf(n).first();
      // A jump is not a scroll by hand: the outline marks the hit's own entry instead.
      mJumpingToOccurrence = true;
      mPane->pdfView()->scrollToPageRect(part.page, part.bounds, kOccurrenceTopOffset);
      mJumpingToOccurrence = false;
      mPane->pdfView()->hits()->setCurrentHighlight(part.page, part.bounds);
      if (mOccurrencesController)
        mOccurrencesController->highlightTOCItemForPage(uint32_t(part.page), part.bounds, true, false);
    }
  } else if (mPane && mPane->page() == PreviewPane::kWeb) {
    if (n >= 0 && n < occurrences.size()) mPane->webHolder()->highlighter()->scrollToOccurrence(n);
  } else if (mPane && n >= 0 && n < occurrences.size()) {
    const Occurrence& o = occurrences[n];
    // The hit is selected: the find indicator of this view, and what Copy takes.
    mPane->textView()->showCharacterRange(int(o.location), int(o.length), kOccurrenceTopOffset);
    if (mOccurrencesController) mOccurrencesController->clearTOCItem();
  }
  occurrencesChanged();
  if (mOccurrencesController) mOccurrencesController->updateOccurrencesWidgets(n);
  emit currentOccurrenceChanged(n);
}

void PreviewController::goToNextOccurrence() {
  if (mCurrentFoundWord < shownOccurrences().size() - 1) goToOccurrence(mCurrentFoundWord + 1);
}

bool PreviewController::canPrintDocument() const {
  if (!mPane) return false;
  const PreviewPane::Page page = mPane->page();
  return page == PreviewPane::kText || page == PreviewPane::kPDF ||
         (page == PreviewPane::kWeb && mPane->webHolder()->existingWebView());
}

void PreviewController::printDocument() {
  if (!mPane) return;
  switch (mPane->page()) {
    case PreviewPane::kText:
      mPane->textView()->printDocument();
      break;
    case PreviewPane::kPDF:
      mPane->pdfView()->printDocument();
      break;
    case PreviewPane::kWeb:
      if (MoreWebView* web = mPane->webHolder()->existingWebView()) web->printDocument();
      break;
    default:
      break;
  }
}

void PreviewController::goToPreviousOccurrence() {
  if (mCurrentFoundWord > 0) goToOccurrence(mCurrentFoundWord - 1);
}

void PreviewController::occurrencesChanged() {
  if (mPane) mPane->showOccurrence(mCurrentFoundWord, int(shownOccurrences().size()));
}

// The web viewer: a local HTML file shown as a page, its hits wrapped in highlight elements.
void PreviewController::updatePreviewWithWebFile(const QString& path, const QString& displayName, int64_t sourceID,
                                                 uint64_t documentID) {
  IndexedContent shown;  // copied first: the arguments may be the shown document's own fields
  shown.path = path;
  shown.displayName = displayName;
  shown.sourceID = sourceID;
  shown.documentID = documentID;
  const QList<int> items = mItems;
  updatePreviewInit();
  mItems = items;
  mShown = shown;
  if (!mPane) return;
  mPane->showPage(PreviewPane::kWeb);
  mPane->webHolder()->showFile(shown.path);
}

QWidget* PreviewController::targetPreview() const {
  if (!mPane) return nullptr;
  switch (mPane->page()) {
    case PreviewPane::kText:
      return mPane->textView();
    case PreviewPane::kPDF:
      return mPane->pdfView();
    case PreviewPane::kWeb:
      return mPane->webHolder()->existingWebView();
    default:
      return nullptr;
  }
}

MoreWebView* PreviewController::webView() const {
  return mPane && mPane->page() == PreviewPane::kWeb ? mPane->webHolder()->existingWebView() : nullptr;
}

WebHitHighlighter* PreviewController::webHighlighter() const {
  return mPane ? mPane->webHolder()->highlighter() : nullptr;
}

const QList<Occurrence>& PreviewController::shownOccurrences() const {
  if (mPane && mPane->page() == PreviewPane::kPDF) return mPdfHighlighter->occurrences();
  if (mPane && mPane->page() == PreviewPane::kWeb) return mPane->webHolder()->highlighter()->occurrences();
  return mHighlighter->occurrences();
}

void PreviewController::connectWebPreview() {
  WebPreviewHolder* web = mPane->webHolder();
  // Each load (a link, Back or Forward too) is searched again.
  connect(web, &WebPreviewHolder::pageLoaded, this, [this] {
    if (mPane && mPane->page() == PreviewPane::kWeb) startSearching();
  });
  // The page's hits reach the owner as the text's do.
  connect(web->highlighter(), &WebHitHighlighter::batchDone, this, &PreviewController::reportOccurrences);
  connect(web->highlighter(), &WebHitHighlighter::highlightingFinished, this, [this] {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  });
  connect(web->scroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) {
    if (mOccurrencesController)
      mOccurrencesController->goToOccurrence(int32_t(id));
    else
      goToOccurrence(int(id));
  });
}

// The PDF viewer: the file read off the main thread, its hits found in the pages' text.
void PreviewController::updatePreviewWithPDFFile(const QString& file) {
  IndexedContent shown;  // copied first: the argument may be the shown document's own path
  shown.path = file;
  const QList<int> items = mItems;
  updatePreviewInit();
  mItems = items;
  mShown = shown;
  if (!mPane) return;
  // The answer to an earlier content request must not replace the file shown now.
  mRequestMatchContentTag = 0;
  mPane->showPage(PreviewPane::kWaiting);
  mPdfReading.setProperty("run", QVariant::fromValue(mPdfReadingRun));
  mPdfReading.setFuture(QtConcurrent::run([path = shown.path] { return PdfFile::read(path); }));
}

void PreviewController::pdfFileRead() {
  if (mPdfReading.property("run").toULongLong() != mPdfReadingRun || !mPane) return;
  showPdfDocument(mPdfReading.result());
}

void PreviewController::showPdfDocument(const PdfFile& file) {
  if (file.status != PdfFile::kReadable) {
    mPane->showMessage(file.problem());
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return;
  }
  mPane->pdfView()->setDocument(file);
  mPane->showPage(PreviewPane::kPDF);
  mPdfHighlighter->setDocument(file);
  if (mOccurrencesController)
    mOccurrencesController->setTOCRoot(file.outline.isEmpty() ? nullptr : &file.outline, int(file.pageSizes.size()));
  startSearching();
}

QFuture<bool> PreviewController::exportDocumentWithHighlightsToFile(const QString& path) const {
  if (!mPane || mPane->page() != PreviewPane::kPDF) return QtFuture::makeReadyFuture(false);
  return mPdfHighlighter->exportWithHighlights(path);
}

void PreviewController::scrolledAroundMark(int64_t identifier) {
  // The scrolling of a jump to a hit passes other marks: for a moment they are not followed.
  constexpr qint64 kJumpScrollingMs = 100;
  if (identifier < 0 || (mGoToOccurrenceTime.isValid() && mGoToOccurrenceTime.elapsed() <= kJumpScrollingMs)) return;
  mCurrentFoundWord = int(identifier);
  occurrencesChanged();
  if (mOccurrencesController) mOccurrencesController->updateOccurrencesWidgets(mCurrentFoundWord);
  emit currentOccurrenceChanged(mCurrentFoundWord);
}

void PreviewController::connectPdfPreview() {
  connect(&mPdfReading, &QFutureWatcherBase::finished, this, &PreviewController::pdfFileRead);
  connect(&mFileReading, &QFutureWatcherBase::finished, this, &PreviewController::fileRoadRead);
  // Each slice's hits go to the owner's list with their pages and rectangles.
  connect(mPdfHighlighter, &PdfHitHighlighter::sliceDone, this, [this] {
    const QList<Occurrence>& occurrences = mPdfHighlighter->occurrences();
    if (mOccurrencesController) {
      for (int i = mOccurrencesReported; i < occurrences.size(); ++i) {
        // Every page part counts for the outline entry it lies under.
        for (const PdfHitPart& part : mPdfHighlighter->partsOf(i))
          mOccurrencesController->addHitForTOCItemForPage(uint32_t(part.page), part.bounds.topLeft());
        const Occurrence& o = occurrences[i];
        mOccurrencesController->addOccurrence(o.excerpt, o.excerptHit, uint32_t(o.page), o.rect, o.searchItemIdx);
      }
      if (occurrences.size() > mOccurrencesReported) mOccurrencesController->reloadTOC();
    }
    mOccurrencesReported = int(occurrences.size());
    occurrencesChanged();
  });
  connect(mPdfHighlighter, &PdfHitHighlighter::highlightingFinished, this, [this] {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  });
  // The first hit and a clicked mark go through the owner's list, which makes them current.
  auto goThroughOwner = [this](int n) {
    if (mOccurrencesController)
      mOccurrencesController->goToOccurrence(n);
    else
      goToOccurrence(n);
  };
  connect(mPdfHighlighter, &PdfHitHighlighter::firstOccurrencesReady, this, [this, goThroughOwner] {
    if (!mDontGoToFirstOccurrence) goThroughOwner(0);
  });
  connect(mPane->pdfScroller(), &JVMarkedScroller::markClicked, this,
          [goThroughOwner](int64_t id) { goThroughOwner(int(id)); });
  connect(mPane->pdfScroller(), &JVMarkedScroller::nearestMarkChanged, this, &PreviewController::scrolledAroundMark);
  // A page scrolled to by hand: the outline marks the entry in force at the page's middle.
  connect(mPane->pdfView(), &MorePDFView::currentPageChanged, this, [this](int page) {
    if (!mOccurrencesController || mJumpingToOccurrence || page < 0) return;
    const QSizeF size = mPane->pdfView()->pageSize(page);
    mOccurrencesController->highlightTOCItemForPage(
        uint32_t(page), QRectF(QPointF(size.width() / 2, size.height() / 2), QSizeF()), false, true);
  });
}
