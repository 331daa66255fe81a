/*
 * Joins a document viewer with a side pane that lists hits, outline entries and page thumbnails. A
 * search starts in the pane's field or from outside, runs through mPreview, and its results come
 * back as signals of mOccurrences, which are wired to the pane, the outline and the toolbar.
 * Choosing a hit or an outline entry in the pane moves the viewer the other way. setup() brings
 * the pane and toolbar into line with the page shown, so it follows changes of document, viewer or
 * outline. Saving a copy runs in the background and ends in documentSaved().
 */
#include "preview/PreviewTabController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "preview/DocumentCopy.h"
#include "preview/MorePDFView.h"
#include "preview/PdfFindRouting.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewAccessoryPane.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewOccurrences.h"
#include "preview/PdfPageThumbnailsPane.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewSearchField.h"
#include "preview/SearchWordsButton.h"
#include "preview/PreviewTabToolbar.h"
#include "search/SearchTab.h"
#include "toolkit/Alert.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

// The values are the widgets' indices in mMainSplit, so they must match the order in which the
// constructor adds the pane and then the document.
enum Side { kAccessorySide = 0, kPreviewSide = 1 };

bool Searchable(PreviewPane::Page page) {
  return page == PreviewPane::kText || page == PreviewPane::kPDF || page == PreviewPane::kWeb;
}

}  // namespace

// Builds the two sides first, then the occurrences controller that needs the preview, then the
// connections. setup() comes last because it reads the outline, the page shown and the pane's
// state.
PreviewTabController::PreviewTabController(SearchTab* searchTab, QWidget* parent)
    : QWidget(parent), mSearchTab(searchTab) {
  mPreview = new PreviewController(searchTab, this);
  mAccessory = new PreviewAccessoryPane(this);
  mMainSplit = new BetterSplitView(Qt::Horizontal, this);
  mMainSplit->addWidget(mAccessory);
  mMainSplit->addWidget(mPreview->getContainerView());
  // The document keeps at least 200 points; the pane gives way first and may collapse.
  mMainSplit->priorityDelegate().setPriority(1, 100, true, kAccessorySide);
  mMainSplit->priorityDelegate().setPriority(0, 200, false, kPreviewSide);
  mMainSplit->setCollapsible(kAccessorySide, true);
  mMainSplit->setCollapsible(kPreviewSide, false);
  mMainSplit->setStretchFactor(kPreviewSide, 1);
  // The pane's width as last kept (the split view's length, then each pane's).
  const auto stored = UserDefaults::standardUserDefaults().arrayForKey(
      BetterSplitView::defaultsKey("previewAccessorySplitview"));
  // An array of [900, 240, 660] sets the pane to 240. One of [900, 0, 900] is passed over, since a
  // width below 100 would bring the pane back too narrow to use, and mAccessoryWidth keeps the
  // value it had.
  if (stored && stored->size() == 3)
    if (auto width = (*stored)[1].AsReal(); width && *width >= 100) mAccessoryWidth = *width;
  mMainSplit->setBetterAutosaveName("previewAccessorySplitview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(mMainSplit, 1);
  // A single shot with no delay fires once control is back in the event loop. Starting it again
  // before then merely restarts it, so several shows in a row end in one placement.
  mPlaceAccessory.setSingleShot(true);
  mPlaceAccessory.setInterval(0);
  connect(&mPlaceAccessory, &QTimer::timeout, this, [this] {
    if (!mAccessory->isHidden()) mMainSplit->setPosition(mAccessoryWidth, kAccessorySide);
  });
  mOccurrences = new PreviewOccurrences(mPreview, false, this);
  mOccurrences->setProgressBar(mAccessory->progress());
  mPreview->setOccurrencesController(mOccurrences);
  // Must follow the creation of mOccurrences, whose signals it connects.
  showOccurrencesInPane();
  mAccessory->searchWordsButton()->follow(mOccurrences);
  connect(mOccurrences, &PreviewOccurrences::searchEnded, this, [this] {
    if (mToolbar) mToolbar->validateItems();
  });
  // The outline is stored before setup() runs, because setup() looks at the outline's root to tell
  // the pane whether there are entries to offer.
  connect(mOccurrences, &PreviewOccurrences::outlineChanged, this, [this](const PdfOutline* outline, int pageCount) {
    outlineView()->setOutline(outline, pageCount);
    setup();
  });
  connect(mOccurrences, &PreviewOccurrences::outlineEntryHighlighted, this, [this](uint32_t page, double y, bool strict) {
    outlineView()->highlightEntryForPage(page, y, strict);
    updateToolbarFields();
  });
  connect(mOccurrences, &PreviewOccurrences::pageHitsChanged, this, &PreviewTabController::pageHitsChanged);
  connect(mOccurrences, &PreviewOccurrences::previewTitleChanged, this, [this](const QString& title) {
    mPageTitle = title;
    emit namesChanged();
  });
  // The pop-up is absent when the toolbar's set of items lacks it. Setting the index from code
  // does not emit QComboBox::activated, so following the preview's type does not ask for another
  // change of type.
  connect(mOccurrences, &PreviewOccurrences::previewTypeChanged, this, [this](int kind) {
    if (mToolbar && mToolbar->previewKindPopUp())
      mToolbar->previewKindPopUp()->setCurrentIndex(mToolbar->previewKindPopUp()->findData(kind));
  });
  // The PDF's pages as thumbnails: they follow the viewer and its hits themselves, in the
  // order the pane's pop-up chooses.
  PdfPageThumbnailsPane* pages = mAccessory->pageThumbnails();
  pages->attach(mPreview);
  // The order and the filter are read from the pane at each update, so a change of either needs no
  // more than this signal.
  connect(this, &PreviewTabController::pageThumbnailsNeedUpdate, pages, [this, pages] {
    pages->setSortPagesByHit(mAccessory->sortPagesByHit());
    pages->setHidePagesWithNoHit(mAccessory->hidePagesWithNoHit());
  });
  mPreview->searchWords().setExcerptsLengthCursor(mAccessory->excerptsLengthCursor());
  // The search tab may close first: its receivers' list goes with it.
  if (searchTab)
    connect(searchTab, &QObject::destroyed, this, [this] {
      if (mPreview) mPreview->forgetSearchTabController();
    });
  connect(outlineView(), &PdfOutlineView::destinationChosen, this, [this](int page, double y) {
    mPreview->getContainerView()->pdfView()->scrollToPageRect(page, QRectF(0, y, 1, 1), 0);
  });
  // An outline entry selected: the hits of its part of the document in bold.
  connect(outlineView(), &PdfOutlineView::selectedEntryChanged, this, [this](TOCItem* entry) {
    // With no entry selected the bold range is removed, not left at the last entry's part.
    if (!entry) {
      mAccessory->setBoldRange(std::nullopt);
      return;
    }
    PreviewAccessoryPane::Range range{entry->destinationPage(), entry->destinationY()};
    // The range ends where the next entry after the whole subtree begins. A chapter on page 10
    // with sections on 12 and 15, followed by a chapter on page 20, covers 10 to 20 instead of
    // stopping at 12. The last part of the document has no such entry, and the end of the range
    // stays at its default.
    if (TOCItem* next = entry->lastDescendant()->nextFlat()) {
      range.toPage = next->destinationPage();
      range.toY = next->destinationY();
    }
    mAccessory->setBoldRange(range);
  });
  connect(mAccessory->searchField(), &PreviewSearchField::searchRequested, this,
          [this](const QString& text) { search(text, true); });
  connect(mAccessory, &PreviewAccessoryPane::occurrenceChosen, mOccurrences, &PreviewOccurrences::goToOccurrence);
  // Hits that arrive while another accessory is shown do not refresh the thumbnails, so switching
  // to them has to call pageHitsChanged() to catch up.
  connect(mAccessory, &PreviewAccessoryPane::accessoryChanged, this, [this] {
    setup();
    pageHitsChanged();
  });
  connect(mAccessory, &PreviewAccessoryPane::thumbnailOrderChanged, this, &PreviewTabController::pageHitsChanged);
  // Excerpts are cut while searching, so a new length means searching again. The false keeps the
  // reader from being taken to the first hit, and an empty field has nothing to repeat.
  connect(mAccessory, &PreviewAccessoryPane::excerptsLengthChanged, this, [this] {
    if (!mAccessory->searchField()->text().isEmpty()) search(mAccessory->searchField()->text(), false);
  });
  PreviewPane* pane = mPreview->getContainerView();
  // The viewer can change after a load was asked for, so the pane and toolbar are matched again
  // when a page really appears.
  connect(pane, &PreviewPane::pageShown, this, [this] { setup(); });
  MorePDFView* pdf = pane->pdfView();
  connect(pdf->findRouting(), &PdfFindRouting::findPanelActionRequested, this,
          &PreviewTabController::customPerformFindPanelAction);
  connect(pdf, &MorePDFView::currentPageChanged, this, [this] { updateToolbarFields(); });
  connect(pdf, &MorePDFView::layoutChanged, this, [this] { updateToolbarFields(); });
  connect(mPreview, &PreviewController::currentOccurrenceChanged, this, [this] {
    if (mToolbar) mToolbar->validateItems();
  });
  setup();
}

// Runs closeTab() while the preview and its occurrences controller still exist; as child objects
// they are destroyed later, by the base class.
PreviewTabController::~PreviewTabController() {
  closeTab();
  delete mToolbar.data();  // the window may hold it
}

PdfOutlineView* PreviewTabController::outlineView() const { return mAccessory->outlineView(); }

PreviewTabToolbar* PreviewTabController::toolbar() const { return mToolbar; }

// The pane or the outline is the receiver of each connection, so Qt drops the connection when that
// widget goes, and the lambdas cannot run on a destroyed pane.
void PreviewTabController::showOccurrencesInPane() {
  PdfOutlineView* outline = outlineView();
  connect(mOccurrences, &PreviewOccurrences::occurrencesCleared, mAccessory, &PreviewAccessoryPane::clearOccurrences);
  connect(mOccurrences, &PreviewOccurrences::occurrenceAdded, mAccessory,
          [this](const QString& excerpt, uint32_t page, double top) { mAccessory->addOccurrence(excerpt, page, top); });
  // A negative index stands for no hit in the list, and the pane is then left as it is.
  connect(mOccurrences, &PreviewOccurrences::currentOccurrenceShown, mAccessory, [this](int index) {
    if (index >= 0) mAccessory->showOccurrence(index);
  });
  connect(mOccurrences, &PreviewOccurrences::outlineHitsReset, outline, &PdfOutlineView::resetHits);
  connect(mOccurrences, &PreviewOccurrences::outlineHitAdded, outline, &PdfOutlineView::addHit);
  connect(mOccurrences, &PreviewOccurrences::outlineHitsCounted, outline, &PdfOutlineView::reloadCounts);
  connect(mOccurrences, &PreviewOccurrences::outlineEntryCleared, outline, &PdfOutlineView::clearHighlightedEntry);
}

// The thumbnails are asked to update only while they are the accessory shown, which spares the
// work for a hidden list.
void PreviewTabController::pageHitsChanged() {
  if (mAccessory->shownAccessory() == PreviewAccessoryPane::kPageThumbnails) emit pageThumbnailsNeedUpdate();
}

// Parts the preview from the occurrences controller and then from the search tab. It can run
// twice, on an explicit close and again from the destructor.
void PreviewTabController::closeTab() {
  if (!mPreview) return;
  mPreview->setOccurrencesController(nullptr);
  mPreview->detachFromSearchTabController();
}

// Sets the words and the field's text but starts nothing; a call to search() has to follow for
// hits to appear.
void PreviewTabController::setSearchString(const QString& searchString, bool asInitialSearchString) {
  mPreview->setSearchString(searchString, asInitialSearchString);
  mAccessory->searchField()->setText(searchString);
}

void PreviewTabController::search() { mPreview->startSearching(); }

void PreviewTabController::search(const QString& text, bool goToFirstOccurrence) {
  // A null string means there is no request. An empty one is not null and goes through, clearing
  // the list and starting a search with whatever term the field makes of it.
  if (text.isNull()) return;
  // The excerpt length, the empty list and the new words must be in place before startSearching(),
  // or the new hits would be cut to the old length or mixed with the previous ones.
  mPreview->searchWords().setExcerptsLengthCursor(mAccessory->excerptsLengthCursor());
  mAccessory->clearOccurrences();
  // The flag is the opposite of the parameter: a search repeated for a new excerpt length passes
  // false, which sets it and leaves the reader's place alone.
  mPreview->hits()->setDontGoToFirstOccurrence(!goToFirstOccurrence);
  mPreview->setSearchString(mAccessory->searchField()->searchTerm(text), false);
  mPreview->startSearching();
}

void PreviewTabController::setPreviewURL(const QUrl& url) {
  mUrl = url;
  // Only a local file is loaded here. Another URL is just remembered, which is enough for shows()
  // to recognise the tab.
  if (url.isLocalFile()) {
    mPath = url.toLocalFile();
    mPreview->previewWithFile(mPath, 0, 0, QString(), false);
  }
  setup();
  emit namesChanged();
}

void PreviewTabController::setPreviewItems(const QList<int>& rows) {
  mRows = rows;
  mPreview->searchWords().setExcerptsLengthCursor(mAccessory->excerptsLengthCursor());
  mPreview->setPreviewItems(rows);
  // Read after the rows are handed over, since the path comes from the preview and would otherwise
  // still be that of the previous document.
  mPath = mPreview->getFilePath();
  setup();
  emit namesChanged();
}

// Keeps the path and both IDs, which shows() later compares to find the tab that already holds a
// document. setup() waits until the viewer or the plain contents have been chosen, because it
// works from the page shown.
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
  setup();
  emit namesChanged();
}

// The first criterion the document fills in decides alone: URL, then rows, then path with both
// IDs. A document with a URL and rows is therefore compared by URL only. Rows must match in number
// and order, and a document with none of these matches no tab.
bool PreviewTabController::shows(const PreviewDocument& document) const {
  if (!document.url.isEmpty()) return mUrl == document.url;
  if (document.rows) return mRows && *mRows == *document.rows;
  if (!document.path.isEmpty())
    return mSourceID == document.sourceID && mDocumentID == document.documentID && mPath == document.path;
  return false;
}

// A given display name wins over the page's own title, and the title over the file name. With
// neither, "/docs/report.pdf" gives "report.pdf".
QString PreviewTabController::tabName() const {
  if (!mDisplayName.isEmpty()) return mDisplayName;
  if (!mPageTitle.isEmpty()) return mPageTitle;
  return QFileInfo(mPath).fileName();
}

void PreviewTabController::setTabName(const QString& path, const QString& displayName) {
  mPath = path;
  mDisplayName = displayName;
  emit namesChanged();
}

// ---- The pane and the toolbar

void PreviewTabController::setup() {
  PreviewPane* pane = mPreview->getContainerView();
  const bool pdf = pane->page() == PreviewPane::kPDF;
  // An outline without entries counts as none, so the pane is not told to offer an empty one.
  mAccessory->setup(pdf, outlineView()->root() && !outlineView()->root()->children().empty());
  // A page that cannot be searched hides the pane without touching mAccessoryHiddenByUser, so the
  // pane returns with the next text, PDF or web page unless the user had closed it.
  showAccessoryPane(Searchable(pane->page()) && !mAccessoryHiddenByUser);
  if (pdf) pane->pdfView()->setDefaultsName("Detached");
  setupToolbar();
  updateToolbarFields();
}

// ---- Find, the pane, Save As

void PreviewTabController::customPerformFindPanelAction(int tag) {
  // The check also guards the index arithmetic below: with the last of three hits selected, "next"
  // stops here instead of asking for index 3.
  if (!validateFindPanelAction(tag)) return;
  const int selected = mAccessory->selectedOccurrence();
  if (tag == kShowFindField) {
    // Without clearing this, the next setup() would hide the pane again under the user's cursor.
    mAccessoryHiddenByUser = false;
    showAccessoryPane(true);
    mAccessory->searchField()->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    mAccessory->searchField()->lineEdit()->selectAll();
  } else if (tag == kFindNext) {
    mOccurrences->goToOccurrence(selected + 1);
  } else if (tag == kFindPrevious) {
    mOccurrences->goToOccurrence(selected - 1);
  }
}

// With five hits, next is allowed from indices 0 to 3 and previous from 1 to 4. With nothing
// selected, index -1, both are refused, and showing the field is allowed at any time.
bool PreviewTabController::validateFindPanelAction(int tag) const {
  const int selected = mAccessory->selectedOccurrence(), count = mAccessory->occurrenceCount();
  switch (tag) {
    case kShowFindField: return true;
    case kFindNext: return selected >= 0 && selected + 1 < count;
    case kFindPrevious: return selected > 0;
    default: return false;
  }
}

void PreviewTabController::toggleTextOnly() {
  if (!mPreview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1)) return;
  // Emptied before the switch, so that an outline announced during the switch is not wiped
  // afterwards.
  outlineView()->setOutline(nullptr, 0);
  mPreview->toggleTextOnly(std::nullopt);
  setup();
}

// Flips the user's wish and leaves the outcome to setup(), so the pane stays away on a page that
// cannot be searched.
void PreviewTabController::toggleAccessoryPane() {
  mAccessoryHiddenByUser = !mAccessoryHiddenByUser;
  setup();
}

void PreviewTabController::showAccessoryPane(bool show) {
  // isHidden() tells whether the pane was hidden explicitly. isVisible() would also be false while
  // the window itself is not yet shown, and would make a shown pane look hidden.
  if (show == !mAccessory->isHidden()) return;
  if (!show) {
    // A placement still waiting from an earlier show would be pointless for a pane about to go.
    mPlaceAccessory.stop();
    // The width the user left it at (a pane never laid out on screen has none yet).
    if (mAccessory->isVisible() && mAccessory->width() >= 100) mAccessoryWidth = mAccessory->width();
    mAccessory->hide();
    return;
  }
  // A pane hidden before the first layout, or hidden since, comes back at its width.
  mAccessory->setPreferredWidth(int(mAccessoryWidth));
  mAccessory->show();
  // Placed once the split view has taken the shown pane in (it gives it its smallest width).
  mPlaceAccessory.start();
}

bool PreviewTabController::accessoryPaneShown() const { return !mAccessory->isHidden(); }

// Returns while the dialog is still open; the chosen path arrives later in saveDocumentAsPath(),
// and cancelling brings no call at all.
void PreviewTabController::saveDocumentAs() {
  if (!canSaveDocumentAs()) return;
  const QFileInfo shown(mPath);
  auto* dialog = new QFileDialog(window(), Tr("Save As"));
  dialog->setObjectName("saveDocumentAsDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontUseNativeDialog);  // the same dialog everywhere, and readable by tests
  dialog->setAccessibleName(Tr("Save As"));
  if (shown.dir().exists()) dialog->setDirectory(shown.dir());
  QStringList filters;
  // A file "report.pdf" offers "PDF Files (*.pdf)" before "All Files (*)"; a name without a suffix
  // offers the latter alone.
  if (!shown.suffix().isEmpty()) filters << Tr("%1 Files (*.%2)").arg(shown.suffix().toUpper(), shown.suffix());
  dialog->setNameFilters(filters << Tr("All Files (*)"));
  dialog->selectFile(shown.fileName());
  connect(dialog, &QFileDialog::fileSelected, this, &PreviewTabController::saveDocumentAsPath);
  dialog->open();  // window-modal, answered by a signal
}

void PreviewTabController::saveDocumentAsPath(const QString& path) {
  // Checked again because the document may have changed while the dialog was open.
  if (!canSaveDocumentAs() || path.isEmpty()) return;
  auto* watcher = new QFutureWatcher<bool>(this);
  // The path is captured by value, since the handler runs after this method has returned. If the
  // controller goes first, its child watcher goes too and the handler never runs, though the copy
  // itself is not cancelled.
  connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
    watcher->deleteLater();
    const bool saved = watcher->result();
    if (saved) {
      // Named by the new file: the window's title and the tab's label follow.
      mDisplayName.clear();
      setTabName(path, QString());
    } else {
      auto* alert = new Alert(window());
      alert->setAttribute(Qt::WA_DeleteOnClose);
      alert->setMessageText(Tr("The document could not be saved as “%1”.").arg(QFileInfo(path).fileName()));
      alert->setInformativeText(Tr("Check that the folder exists and that you may write in it."));
      alert->beginSheetModalForWindow(window(), [](int) {});
    }
    emit documentSaved(path, saved);
  });
  // Set after connecting, so that the end of a very quick copy cannot be missed.
  watcher->setFuture(DocumentCopy::copyFile(mPath, path));
}
