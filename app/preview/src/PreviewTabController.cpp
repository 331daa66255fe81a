#include "preview/PreviewTabController.h"

#include <QFileInfo>
#include <QSplitter>
#include <QVBoxLayout>

#include "preview/MorePDFView.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "search/SearchTab.h"

namespace {
// The outline starts narrow beside the page.
constexpr int kOutlineWidth = 220;
}  // namespace

PreviewTabController::PreviewTabController(SearchTab* searchTab, QWidget* parent)
    : QWidget(parent), mSearchTab(searchTab) {
  mPreview = new PreviewController(searchTab, this);
  mBar = new PreviewOwnerBar(mPreview, searchTab, this);
  mOutline = new PdfOutlineView(this);
  mSplitter = new QSplitter(Qt::Horizontal, this);
  mSplitter->setChildrenCollapsible(false);
  mSplitter->addWidget(mOutline);
  mSplitter->addWidget(mPreview->getContainerView());
  mSplitter->setStretchFactor(1, 1);
  mSplitter->setSizes({kOutlineWidth, 800});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(mBar);
  layout->addWidget(mSplitter, 1);
  mPreview->setOccurrencesController(this);
  // The search tab may close first: its receivers' list goes with it.
  if (searchTab)
    connect(searchTab, &QObject::destroyed, this, [this] {
      if (mPreview) mPreview->forgetSearchTabController();
    });
  connect(mOutline, &PdfOutlineView::destinationChosen, this, [this](int page, double y) {
    mPreview->getContainerView()->pdfView()->scrollToPageRect(page, QRectF(0, y, 1, 1), 0);
  });
}

PreviewTabController::~PreviewTabController() { closeTab(); }

void PreviewTabController::closeTab() {
  if (!mPreview) return;
  mPreview->setOccurrencesController(nullptr);
  mPreview->detachFromSearchTabController();
}

void PreviewTabController::setSearchString(const QString& searchString, bool asInitialSearchString) {
  mPreview->setSearchString(searchString, asInitialSearchString);
}

void PreviewTabController::search() { mPreview->startSearching(); }

void PreviewTabController::setPreviewURL(const QUrl& url) {
  mUrl = url;
  if (url.isLocalFile()) {
    mPath = url.toLocalFile();
    mPreview->previewWithFile(mPath, 0, 0, QString(), false);
  }
  emit namesChanged();
}

void PreviewTabController::setPreviewItems(const QList<int>& rows) {
  mRows = rows;
  mPreview->setPreviewItems(rows);
  mPath = mPreview->getFilePath();
  emit namesChanged();
}

void PreviewTabController::setPreviewFile(const QString& path, int64_t sourceID, uint64_t documentID,
                                          const QString& displayName, int32_t displayPosition) {
  Q_UNUSED(displayPosition);  // a reading position is kept by the text viewer only
  mPath = path;
  mSourceID = sourceID;
  mDocumentID = documentID;
  mDisplayName = displayName;
  if (!mPreview->previewWithFile(path, sourceID, documentID, displayName, false)) {
    IndexedContent content;  // no viewer of its own: its text as the file holds it
    content.path = path;
    content.sourceID = sourceID;
    content.documentID = documentID;
    content.displayName = displayName;
    mPreview->updatePreviewWithContents(content);
  }
  emit namesChanged();
}

bool PreviewTabController::shows(const PreviewDocument& document) const {
  if (!document.url.isEmpty()) return mUrl == document.url;
  if (document.rows) return mRows && *mRows == *document.rows;
  if (!document.path.isEmpty())
    return mSourceID == document.sourceID && mDocumentID == document.documentID && mPath == document.path;
  return false;
}

QString PreviewTabController::tabName() const {
  if (!mDisplayName.isEmpty()) return mDisplayName;
  if (!mPageTitle.isEmpty()) return mPageTitle;
  return QFileInfo(mPath).fileName();
}

void PreviewTabController::animateProgress(bool animate) { mBar->animateProgress(animate); }
void PreviewTabController::determinateProgress(float done) { mBar->determinateProgress(done); }
void PreviewTabController::clearOccurrencesList() { mBar->clearOccurrencesList(); }
void PreviewTabController::setSearchWords(const QStringList& words) { mBar->setSearchWords(words); }
void PreviewTabController::updateOccurrencesWidgets(int32_t index) { mBar->updateOccurrencesWidgets(index); }
void PreviewTabController::goToOccurrence(int32_t index) { mBar->goToOccurrence(index); }
void PreviewTabController::addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page,
                                         const QRectF& rect, int64_t searchItemIdx) {
  mBar->addOccurrence(excerpt, excerptHit, page, rect, searchItemIdx);
}
void PreviewTabController::setTOCRoot(const PdfOutline* outline, int pageCount) {
  mOutline->setOutline(outline, pageCount);
}
void PreviewTabController::resetHits() { mOutline->resetHits(); }
void PreviewTabController::addHitForTOCItemForPage(uint32_t page, const QPointF& point) {
  mOutline->addHit(page, point);
}
void PreviewTabController::reloadTOC() { mOutline->reloadCounts(); }
void PreviewTabController::highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool) {
  mOutline->highlightEntryForPage(page, rect.center().y(), strict);
}
void PreviewTabController::clearTOCItem() { mOutline->clearHighlightedEntry(); }
void PreviewTabController::setPreviewTitle(const QString& title) {
  mPageTitle = title;
  emit namesChanged();
}
void PreviewTabController::updatePreviewType(int32_t kind) { mBar->updatePreviewType(kind); }
