#include "preview/PreviewController.h"

#include <QCoreApplication>
#include <QtConcurrent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "preview/HitExtractor.h"
#include "preview/IndexedTextLayout.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "preview/JVMarkedScroller.h"
#include "search/PreviewHandoff.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"

namespace {
constexpr int kOccurrenceTopOffset = 36;  // a hit lands this far below the top of the view
}

PreviewController::PreviewController(SearchTab* tab, QObject* parent) : QObject(parent), mTab(tab) {
  TextHitHighlighter::registerDefaults();
  mPane = new PreviewPane;
  mHighlighter = new TextHitHighlighter(mPane->textView(), mPane->scroller(), this);
  mPdfHighlighter = new PdfHitHighlighter(mPane->pdfView(), mPane->pdfScroller(), this);
  connect(&mPdfReading, &QFutureWatcherBase::finished, this, &PreviewController::pdfFileRead);
  connect(mPdfHighlighter, &PdfHitHighlighter::sliceDone, this, &PreviewController::occurrencesChanged);
  connect(mPane->pdfScroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) { goToOccurrence(int(id)); });
  connect(mPane->pdfScroller(), &JVMarkedScroller::nearestMarkChanged, this, &PreviewController::scrolledAroundMark);
  connect(mPdfHighlighter, &PdfHitHighlighter::firstOccurrencesReady, this, [this] {
    if (!mDontGoToFirstOccurrence) goToOccurrence(0);
  });
  if (mTab) mTab->registerContentReceiver(this);
  connect(mPane, &PreviewPane::nextOccurrenceRequested, this, &PreviewController::goToNextOccurrence);
  connect(mPane, &PreviewPane::previousOccurrenceRequested, this, &PreviewController::goToPreviousOccurrence);
  connect(mPane->scroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) { goToOccurrence(int(id)); });
  connect(mHighlighter, &TextHitHighlighter::batchDone, this, &PreviewController::occurrencesChanged);
  connect(mHighlighter, &TextHitHighlighter::firstOccurrencesReady, this, [this] {
    if (!mDontGoToFirstOccurrence) goToOccurrence(0);
  });
  // The pane may go first (its tab is closed): nothing is left to show in.
  connect(mPane, &QObject::destroyed, this, [this] { mPane = nullptr; });
  updatePreviewWithNothing();
}

PreviewController::~PreviewController() {
  detachFromSearchTabController();
  delete mPane;
}

void PreviewController::installInSearchTabs() { SearchTab::setPreviewInstaller(&PreviewController::installInSearchTab); }

ResultPreview* PreviewController::installInSearchTab(SearchTab* tab) {
  auto* controller = new PreviewController(tab);
  QWidget* pane = tab->layoutManager()->previewPane();
  if (!pane->layout()) new QVBoxLayout(pane);
  pane->layout()->setContentsMargins(0, 0, 0, 0);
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
  // The flags are kept (an owner may have switched words off) and only ever extended.
  while (mSearchWordHighlightFlags.size() < qsizetype(mSearchWordList.size())) mSearchWordHighlightFlags << true;
}

void PreviewController::highlightWords(const QList<bool>& flags, bool immediately) {
  mSearchWordHighlightFlags = flags;
  while (mSearchWordHighlightFlags.size() < qsizetype(mSearchWordList.size())) mSearchWordHighlightFlags << true;
  if (immediately) startSearching();
}

void PreviewController::startSearching() {
  mCurrentFoundWord = -1;
  if (mPane && mPane->page() == PreviewPane::kPDF) {
    mPdfHighlighter->start(mSearchWordList, mSearchWordHighlightFlags, HitExtractor::extensionForCursor(mExcerptsLengthCursor));
    occurrencesChanged();
    return;
  }
  if (!mPane || mPane->page() != PreviewPane::kText) return;
  mHighlighter->start(mSearchWordList, mSearchWordHighlightFlags, HitExtractor::extensionForCursor(mExcerptsLengthCursor));
  occurrencesChanged();
}

void PreviewController::updatePreviewInit() {
  mDontGoToFirstOccurrence = false;
  ++mPdfReadingRun;
  mCurrentFoundWord = -1;
  mShown = IndexedContent();
  mItems.clear();
  if (!mPane) return;  // the highlighters' views went with the pane
  mHighlighter->textReplaced();
  mPdfHighlighter->clear();
  mPane->textView()->clear();
  mPane->pdfView()->clear();
  mPane->showPage(PreviewPane::kNothing);
  occurrencesChanged();
}

void PreviewController::updatePreviewWithNothing() { updatePreviewInit(); }

void PreviewController::setPreviewItems(const QList<int>& rows) { updatePreviewWithItems(rows); }

void PreviewController::updatePreviewWithItems(const QList<int>& rows) {
  updatePreviewInit();
  mItems = rows;
  if (!mTab || !mTab->search() || !mPane) return;
  if (rows.size() >= 2) {
    mPane->showItemCount(int(rows.size()));
    return;
  }
  if (rows.size() != 1) return;
  QVSearchRef search = mTab->search();
  const char *path = nullptr, *displayName = nullptr;
  QVSourceRef source = nullptr;
  uint64_t documentID = 0;
  if (!QVGetMatchInfos(search, rows[0], 1, nullptr, &path, nullptr, &displayName, nullptr, nullptr, nullptr, nullptr,
                       &source, &documentID, nullptr, nullptr, nullptr, nullptr))
    return;
  mShown.path = QString::fromUtf8(path ? path : "");
  mShown.displayName = QString::fromUtf8(displayName ? displayName : "");
  mShown.documentID = documentID;
  QVSourceInfos infos;
  if (source) QVGetSourceInfos(source, &infos);
  mShown.sourceID = infos.indexNumber;
  if (infos.filesReachable && IsPdfFileName(mShown.path)) {
    const IndexedContent row = mShown;
    updatePreviewWithPDFFile(mShown.path, infos.storesContents ? rows[0] : -1);
    mShown = row;
    mItems = rows;
    return;
  }
  if (!infos.storesContents) {
    // Showing the file itself is the file road, not built yet: say why nothing shows.
    mPane->showMessage(QCoreApplication::translate("PreviewController", "No preview available for this file type"));
    return;
  }
  requestMatchContent(rows[0]);
}

void PreviewController::requestMatchContent(int row) {
  mRequestMatchContentPath = mShown.path;
  mRequestMatchContentTag = QVRequestMatchContent(mTab->search(), row, 0, false);
  mPane->showPage(PreviewPane::kWaiting);
  emit contentRequested(mRequestMatchContentTag);
}

void PreviewController::updatePreviewWithPDFFile(const QString& file, int fallbackRow) {
  const QString path = file;  // `file` may be the path of the preview cleared here
  updatePreviewInit();
  mShown.path = path;
  if (!mPane) return;
  mPdfFallbackRow = fallbackRow;
  // The answer to an earlier content request must not replace the file shown now.
  mRequestMatchContentTag = 0;
  mPane->showPage(PreviewPane::kWaiting);
  mPdfReading.setProperty("run", QVariant::fromValue(mPdfReadingRun));
  mPdfReading.setFuture(QtConcurrent::run([path] { return PdfFile::read(path); }));
}

void PreviewController::pdfFileRead() {
  if (mPdfReading.property("run").toULongLong() != mPdfReadingRun || !mPane) return;
  const PdfFile file = mPdfReading.result();
  if (file.status == PdfFile::kMissing && mPdfFallbackRow >= 0 && mTab && mTab->search()) {
    requestMatchContent(mPdfFallbackRow);  // the index still holds the document's text
    return;
  }
  if (file.status != PdfFile::kReadable) {
    mPane->showMessage(file.problem());
    return;
  }
  mPane->pdfView()->setDocument(file);
  mPane->showPage(PreviewPane::kPDF);
  mPdfHighlighter->setDocument(file);
  startSearching();
}

QFuture<bool> PreviewController::exportDocumentWithHighlightsToFile(const QString& path) const {
  if (!mPane || mPane->page() != PreviewPane::kPDF) return QtFuture::makeReadyFuture(false);
  return mPdfHighlighter->exportWithHighlights(path);
}

const QList<Occurrence>& PreviewController::occurrences() const {
  if (mPane && mPane->page() == PreviewPane::kPDF) return mPdfHighlighter->occurrences();
  return mHighlighter->occurrences();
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
    mPane->showMessage(QCoreApplication::translate("PreviewController", "No preview available for this file type"));
    return;
  }
  mPane->showPage(PreviewPane::kText);
  IndexedContent shown = content;
  shown.text = IndexedContent::boundedForPreview(content.text);
  IndexedTextLayout::layOut(mPane->textView(), shown);
  mHighlighter->textReplaced();
  mPane->textView()->verticalScrollBar()->setValue(0);
  startSearching();
}

void PreviewController::scrolledAroundMark(int64_t identifier) {
  // The scrolling of a jump to a hit passes other marks: for a moment they are not followed.
  constexpr qint64 kJumpScrollingMs = 100;
  if (identifier < 0 || (mGoToOccurrenceTime.isValid() && mGoToOccurrenceTime.elapsed() <= kJumpScrollingMs)) return;
  mCurrentFoundWord = int(identifier);
  occurrencesChanged();
  emit currentOccurrenceChanged(mCurrentFoundWord);
}

void PreviewController::goToOccurrence(int n) {
  mGoToOccurrenceTime.start();
  mCurrentFoundWord = n;
  const QList<Occurrence>& occurrences = this->occurrences();
  if (mPane && mPane->page() == PreviewPane::kPDF && n >= 0 && n < occurrences.size()) {
    const QList<PdfHitPart>& parts = mPdfHighlighter->partsOf(n);
    mPane->pdfView()->scrollToPageRect(int(parts.first().page), parts.first().bounds, kOccurrenceTopOffset);
    mPane->pdfView()->setCurrentHighlight(int(parts.first().page), parts.first().bounds);
  } else if (mPane && n >= 0 && n < occurrences.size()) {
    const Occurrence& o = occurrences[n];
    MoreTextView* view = mPane->textView();
    view->scrollToShowCharacterRange(int(o.location), int(o.length), kOccurrenceTopOffset);
    // The hit is selected: the find indicator of this view, and what Copy takes.
    QTextCursor cursor(view->document());
    cursor.setPosition(int(o.location));
    cursor.setPosition(int(o.location + o.length), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
  }
  occurrencesChanged();
  emit currentOccurrenceChanged(n);
}

void PreviewController::goToNextOccurrence() {
  if (mCurrentFoundWord < occurrences().size() - 1) goToOccurrence(mCurrentFoundWord + 1);
}

void PreviewController::goToPreviousOccurrence() {
  if (mCurrentFoundWord > 0) goToOccurrence(mCurrentFoundWord - 1);
}

void PreviewController::occurrencesChanged() {
  if (mPane) mPane->showOccurrence(mCurrentFoundWord, int(occurrences().size()));
}
