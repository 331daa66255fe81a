/*
 * Builds the preview's sidebar: search field and progress on top, a PDF outline or page thumbnails
 * above the list of occurrences, and the excerpt controls below. The user's choices are written to
 * the defaults, and setup reads the PDF ones back, so a choice has to be stored before setup runs.
 * Rows of mList and entries of mPlaces share one index, which is what lets a hit's page and height
 * decide whether its row is bold. Changes made by code are kept from looking like the user's
 * through mSettingList.
 */
#include "preview/PreviewAccessoryPane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "preview/PdfOutlineView.h"
#include "preview/PdfPageThumbnailsPane.h"
#include "preview/PreviewSearchField.h"
#include "preview/SearchWordsButton.h"
#include "search/SearchTabAppearance.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

constexpr int kSliderSteps = 100;  // the length cursor 0…1 in hundredths
constexpr int kRowPadding = 4;

UserDefaults& Defaults() { return UserDefaults::standardUserDefaults(); }
}  // namespace

PreviewAccessoryPane::PreviewAccessoryPane(QWidget* parent) : QWidget(parent) {
  Defaults().registerDefaults({{"previewExcerptsLengthCursor", CPropertyList::Real(0.25)},
                               {"previewExcerptsLines", CPropertyList::Integer(1)}});
  // Stored values are brought into range before use: the cursor into 0 to 1, the line count to 0
  // or more, where 0 stands for the whole excerpt.
  mExcerptsLengthCursor = std::clamp(Defaults().doubleForKey("previewExcerptsLengthCursor"), 0.0, 1.0);
  mExcerptsLines = int(std::max<int64_t>(0, Defaults().integerForKey("previewExcerptsLines")));

  mSearchField = new PreviewSearchField(this);
  mWords = new SearchWordsButton(this);
  mProgress = new QProgressBar(this);
  mProgress->setAccessibleName(Tr("Search Progress"));
  mProgress->setMaximumHeight(6);
  mProgress->setTextVisible(false);
  mProgress->hide();

  // The PDF's controls: what the container shows, and the thumbnails' order.
  mPdfControls = new QWidget(this);
  mShow = new QComboBox(mPdfControls);
  mShow->setAccessibleName(Tr("Sidebar Shows"));
  mShow->setToolTip(Tr("Sidebar Shows"));
  mShow->addItem(Tr("Occurrences Only"), int(kOccurrencesOnly));
  mShow->addItem(Tr("Page Thumbnails"), int(kPageThumbnails));
  mShow->addItem(Tr("Outline"), int(kOutline));
  // activated is emitted for the user's choices only, so validateMenus can set the index without
  // coming back here.
  connect(mShow, &QComboBox::activated, this, [this](int index) { changeAccessory(mShow->itemData(index).toInt()); });
  mSort = new QToolButton(mPdfControls);
  mSort->setText(Tr("Pages"));
  mSort->setAccessibleName(Tr("Page Thumbnails Order"));
  mSort->setToolTip(Tr("Page Thumbnails Order"));
  mSort->setPopupMode(QToolButton::InstantPopup);
  auto* sortMenu = new QMenu(mSort);
  const std::pair<int, const char*> kOrders[] = {
      {kPageOrder, QT_TRANSLATE_NOOP("PreviewController", "In Page Order")},
      {kMostHitsFirst, QT_TRANSLATE_NOOP("PreviewController", "Most Hits First")},
      {0, nullptr},
      {kHidePagesWithoutHits, QT_TRANSLATE_NOOP("PreviewController", "Hide Pages Without Hits")}};
  for (const auto& [tag, title] : kOrders) {
    if (!title) {
      sortMenu->addSeparator();
      continue;
    }
    QAction* entry = sortMenu->addAction(Tr(title));
    entry->setCheckable(true);
    entry->setData(tag);
    connect(entry, &QAction::triggered, this, [this, tag = tag] { sortThumbnails(tag); });
  }
  mSort->setMenu(sortMenu);
  auto* pdfRow = new QHBoxLayout(mPdfControls);
  pdfRow->setContentsMargins(0, 0, 0, 0);
  pdfRow->addWidget(mShow, 1);
  pdfRow->addWidget(mSort);

  mContainer = new QStackedWidget(this);
  mOutline = new PdfOutlineView(mContainer);
  mPageThumbnails = new PdfPageThumbnailsPane(mContainer);
  mPageThumbnails->orderButton()->hide();  // the pane's own order pop-up is the one in charge
  mContainer->addWidget(mOutline);
  mContainer->addWidget(mPageThumbnails);

  mList = new QListWidget(this);
  mList->setAccessibleName(Tr("Occurrences"));
  mList->setWordWrap(true);
  mList->setTextElideMode(Qt::ElideRight);
  mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mList->setResizeMode(QListView::Adjust);
  connect(mList, &QListWidget::currentRowChanged, this, [this](int row) {
    // Only a row picked by the user is announced. Filling, clearing or selecting from code raises
    // mSettingList, and row -1 means that nothing is current.
    if (!mSettingList && row >= 0) emit occurrenceChosen(row);
  });

  mSplit = new BetterSplitView(Qt::Vertical, this);
  mSplit->addWidget(mContainer);
  mSplit->addWidget(mList);
  mSplit->priorityDelegate().setPriority(1, 32, true, 0);
  mSplit->priorityDelegate().setPriority(1, 32, false, 1);
  mSplit->setCollapsible(0, true);
  mSplit->setCollapsible(1, false);
  mSplit->setBetterAutosaveName("TOCOccurrencesSplitview");

  // The excerpts: lines per row and length.
  mLines = new QComboBox(this);
  mLines->setAccessibleName(Tr("Excerpt Lines"));
  mLines->setToolTip(Tr("Excerpt Lines"));
  mLines->addItem(Tr("1 Line"), 1);
  for (int lines : {2, 3, 4}) mLines->addItem(Tr("%1 Lines").arg(lines), lines);
  mLines->addItem(Tr("Whole Excerpt"), 0);
  connect(mLines, &QComboBox::activated, this,
          [this](int index) { changeExcerptsLines(mLines->itemData(index).toInt()); });
  mLength = new QSlider(Qt::Horizontal, this);
  mLength->setAccessibleName(Tr("Excerpt Length"));
  mLength->setToolTip(Tr("Excerpt Length"));
  mLength->setRange(0, kSliderSteps);
  // The half rounds to the nearest step: a cursor of 0.29 may multiply to just under 29, and plain
  // truncation would then give 28.
  mLength->setValue(int(mExcerptsLengthCursor * kSliderSteps + 0.5));
  connect(mLength, &QSlider::sliderReleased, this, [this] {
    mExcerptsLengthCursor = double(mLength->value()) / kSliderSteps;
    Defaults().setDouble("previewExcerptsLengthCursor", mExcerptsLengthCursor);
    emit excerptsLengthChanged(mExcerptsLengthCursor);
  });
  // Keys, wheel and clicks on the groove change the value without a release of the handle, so they
  // are handled here; sliderReleased covers the drags.
  connect(mLength, &QSlider::valueChanged, this, [this](int value) {
    if (mLength->isSliderDown()) return;  // a drag is taken when it ends
    const double cursor = double(value) / kSliderSteps;
    // An unchanged cursor is neither stored nor announced again, which spares the receivers
    // needless work.
    if (cursor == mExcerptsLengthCursor) return;
    mExcerptsLengthCursor = cursor;
    Defaults().setDouble("previewExcerptsLengthCursor", cursor);
    emit excerptsLengthChanged(cursor);
  });
  auto* excerptRow = new QHBoxLayout;
  excerptRow->setContentsMargins(0, 0, 0, 0);
  excerptRow->addWidget(mLines);
  excerptRow->addWidget(mLength, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->addWidget(mSearchField, 1);
  searchRow->addWidget(mWords);
  layout->addLayout(searchRow);
  layout->addWidget(mProgress);
  layout->addWidget(mPdfControls);
  layout->addWidget(mSplit, 1);
  layout->addLayout(excerptRow);
  // The lists take the sidebar's font size ("SidebarFontSize"), now and when it changes.
  NotificationCenter::defaultCenter().observe("FontSizeChanged", this, [this](QObject*) { updateFonts(); });
  updateFonts();
  // Starts as for a document that is no PDF; the pane's owner calls setup again once it knows the
  // document.
  setup(false, false);
}

void PreviewAccessoryPane::updateFonts() {
  // Rows carry fonts of their own, so setting the list's font does not reach them. They are
  // rebuilt one by one, with their bold state worked out afresh, and the heights follow last
  // because they are measured from the list's font.
  const QFont font = SearchTabAppearance::currentFonts().sidebarFont;
  mList->setFont(font);
  mOutline->setFont(font);
  for (int i = 0; i < mList->count(); ++i) {
    QFont rowFont = font;
    rowFont.setBold(occurrenceIsBold(i));
    mList->item(i)->setFont(rowFont);
  }
  updateRowHeights();
}

QSize PreviewAccessoryPane::sizeHint() const { return {mPreferredWidth, QWidget::sizeHint().height()}; }

// Brings the pane in line with the document and the stored choices. It reads the choices from the
// defaults again on each call, so members changed without being stored are overwritten here. The
// registered values count only while the user has stored none.
void PreviewAccessoryPane::setup(bool pdf, bool hasOutline) {
  Defaults().registerDefaults({{"accessoryView", CPropertyList::Integer(kOutline)},
                               {"thumbnailsHideWithNoHit", CPropertyList::Bool(true)},
                               {"thumbnailsSortByHit", CPropertyList::Bool(false)}});
  const int stored = int(Defaults().integerForKey("accessoryView"));
  // A stored number that is neither thumbnails nor outline falls back to occurrences only.
  mTag = stored == kPageThumbnails || stored == kOutline ? stored : kOccurrencesOnly;
  mHidePagesWithNoHit = Defaults().boolForKey("thumbnailsHideWithNoHit");
  mSortPagesByHit = Defaults().boolForKey("thumbnailsSortByHit");
  mPdf = pdf;
  mHasOutline = hasOutline;
  // Taken after mTag, mPdf and mHasOutline are set, since shownAccessory works from these three.
  const int shown = shownAccessory();
  mPdfControls->setVisible(pdf);
  mSort->setVisible(shown == kPageThumbnails);
  if (shown == kOutline) {
    mContainer->setCurrentWidget(mOutline);
    mOutline->show();
  } else if (shown == kPageThumbnails) {
    mContainer->setCurrentWidget(mPageThumbnails);
  }
  mContainer->setVisible(shown != kOccurrencesOnly);
  // The divider goes with the container.
  mSplit->priorityDelegate().setAllowHidingDivider(shown == kOccurrencesOnly);
  // With the container hidden, a handle of width 0 leaves no gap above the list.
  mSplit->setHandleWidth(shown == kOccurrencesOnly ? 0 : 5);
  validateMenus();
}

// Separates what is shown from what was chosen. With the outline chosen, a PDF without one shows
// occurrences only, yet mTag keeps the choice, so the next PDF that has an outline shows it again.
int PreviewAccessoryPane::shownAccessory() const {
  if (!mPdf) return kOccurrencesOnly;
  if (mTag == kOutline && !mHasOutline) return kOccurrencesOnly;  // no outline to show
  return mTag;
}

void PreviewAccessoryPane::changeAccessory(int tag) {
  // The choice is stored first because setup reads it from there. mTag still holds the old one at
  // that point, so the comparison below sees the real change and picking the same view again emits
  // nothing.
  Defaults().setInteger("accessoryView", tag);
  const int before = shownAccessory();
  setup(mPdf, mHasOutline);
  if (shownAccessory() != before) emit accessoryChanged(shownAccessory());
}

void PreviewAccessoryPane::changeExcerptsLines(int lines) {
  mExcerptsLines = std::max(0, lines);
  Defaults().setInteger("previewExcerptsLines", mExcerptsLines);
  // Only the heights change with the line count; the excerpts' text stays as it is.
  updateRowHeights();
  validateMenus();
}

void PreviewAccessoryPane::sortThumbnails(int tag) {
  // The two orders exclude each other, while hiding pages is a switch of its own that works with
  // either order.
  if (tag == kPageOrder) mSortPagesByHit = false;
  else if (tag == kMostHitsFirst) mSortPagesByHit = true;
  else if (tag == kHidePagesWithoutHits) mHidePagesWithNoHit = !mHidePagesWithNoHit;
  Defaults().setBool("thumbnailsSortByHit", mSortPagesByHit);
  Defaults().setBool("thumbnailsHideWithNoHit", mHidePagesWithNoHit);
  validateMenus();
  emit thumbnailOrderChanged();
}

void PreviewAccessoryPane::validateMenus() {
  const int shown = shownAccessory();
  mShow->setCurrentIndex(mShow->findData(shown));
  // The outline is offered only when the document has one.
  if (auto* model = qobject_cast<QStandardItemModel*>(mShow->model()))
    if (QStandardItem* outline = model->item(mShow->findData(int(kOutline)))) outline->setEnabled(mHasOutline);
  for (QAction* entry : mSort->menu()->actions()) {
    const int tag = entry->data().toInt();
    entry->setChecked((tag == kPageOrder && !mSortPagesByHit) || (tag == kMostHitsFirst && mSortPagesByHit) ||
                      (tag == kHidePagesWithoutHits && mHidePagesWithNoHit));
  }
  // findData gives -1 for a count that is not on offer, such as 7, and the maximum turns that into
  // the first entry.
  mLines->setCurrentIndex(std::max(0, mLines->findData(mExcerptsLines)));
  // One line a row: no grid between rows, and the whole excerpt in its tooltip.
  mList->setAlternatingRowColors(mExcerptsLines != 1);
}

void PreviewAccessoryPane::clearOccurrences() {
  // Clearing the list changes its current row, which must not be announced as a choice. mPlaces is
  // emptied along with it, or new rows would be paired with old places.
  mSettingList = true;
  mList->clear();
  mPlaces.clear();
  mSettingList = false;
}

namespace {
bool InRange(const PreviewAccessoryPane::Range& range, int64_t page, double y) {
  // The range includes its start and excludes its end, so a hit on the border of two adjoining
  // ranges belongs to the later one. From page 2, y 100 to page 3, y 50, a hit at (2, 100) is
  // inside and one at (3, 50) is not. A negative toPage leaves the range open to the end.
  const bool afterStart = page > range.fromPage || (page == range.fromPage && y >= range.fromY);
  const bool beforeEnd = range.toPage < 0 || page < range.toPage || (page == range.toPage && y < range.toY);
  return afterStart && beforeEnd;
}
}  // namespace

bool PreviewAccessoryPane::occurrenceIsBold(int index) const {
  // The index is checked against mPlaces before use; without a range, no row is bold.
  return mBoldRange && index >= 0 && size_t(index) < mPlaces.size() &&
         InRange(*mBoldRange, mPlaces[size_t(index)].first, mPlaces[size_t(index)].second);
}

void PreviewAccessoryPane::setBoldRange(std::optional<Range> range) {
  mBoldRange = range;
  // Rows outside the new range are set back to normal weight in the same pass, so an earlier range
  // leaves nothing bold. An empty optional clears the marking and does not scroll.
  int first = -1;
  for (int i = 0; i < mList->count(); ++i) {
    const bool bold = occurrenceIsBold(i);
    QFont font = mList->font();
    font.setBold(bold);
    mList->item(i)->setFont(font);  // the row's own font, so that a later size change keeps it
    if (bold && first < 0) first = i;
  }
  // The first hit of the range at the top: past it to the end first, then back to it.
  if (first >= 0) {
    mList->scrollToBottom();
    mList->scrollToItem(mList->item(first), QAbstractItemView::PositionAtTop);
  }
}

void PreviewAccessoryPane::addOccurrence(const QString& excerpt, int64_t page, double y) {
  // Constructing the item with mList as its parent already appends it. The place must be added
  // before occurrenceIsBold is asked about this last row, because that looks it up in mPlaces.
  auto* row = new QListWidgetItem(excerpt.simplified(), mList);
  row->setToolTip(excerpt.simplified());
  mPlaces.emplace_back(page, y);
  if (occurrenceIsBold(mList->count() - 1)) {
    QFont font = mList->font();
    font.setBold(true);
    row->setFont(font);
  }
  // With one line per row the heights are equal, so later rows copy the first row's size instead
  // of measuring the whole list again for each hit. In the other modes, and for the first row,
  // sizes are worked out anew.
  if (mExcerptsLines != 1 || mList->count() == 1) updateRowHeights();
  else row->setSizeHint(mList->item(0)->sizeHint());
}

int PreviewAccessoryPane::occurrenceCount() const { return mList->count(); }

int PreviewAccessoryPane::selectedOccurrence() const { return mList->currentRow(); }

void PreviewAccessoryPane::showOccurrence(int index) {
  // The caller already knows which occurrence it is showing, so the selection is made without
  // emitting occurrenceChosen. An index without a row, such as -1, selects nothing and skips the
  // scrolling.
  mSettingList = true;
  mList->setCurrentRow(index);
  if (QListWidgetItem* row = mList->item(index)) mList->scrollToItem(row);
  mSettingList = false;
}

void PreviewAccessoryPane::updateRowHeights() {
  const QFontMetrics metrics(mList->font());
  // The floor of 40 keeps the width usable for wrapping while the viewport is still tiny. A
  // viewport of 200 gives 200 - 2 * 4 = 192.
  const int width = std::max(40, mList->viewport()->width() - 2 * kRowPadding);
  for (int i = 0; i < mList->count(); ++i) {
    QListWidgetItem* row = mList->item(i);
    // Two lines at a spacing of 17 make 34, and the padding brings the row to 38. For the whole
    // excerpt the text is wrapped into the width within a very tall rectangle, and the height it
    // really takes is used.
    const int height = mExcerptsLines > 0
                           ? mExcerptsLines * metrics.lineSpacing()
                           : metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, row->text()).height();
    row->setSizeHint(QSize(width, height + kRowPadding));
  }
}
