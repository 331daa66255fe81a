/*
 * Holds the three views of one result list, a multi-column table, a compact list and a thumbnail
 * grid, in a stack that shows one at a time. showView switches between them and carries the
 * selected rows and the scroll position across. The table stays on the model, while the other two
 * get it only while shown. Each view has a VisibleRowsRequester, and only the current one is given
 * an excerpt length. mCurrentResultTable, set by showView, decides which one that is.
 */
#include "search/ResultViewStack.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QLocale>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "search/CompositeCell.h"
#include "search/CompositeLayoutTag.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "search/MatchesTableDelegate.h"
#include "search/SearchTabAppearance.h"
#include "search/VisibleRowsRequester.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/RelevanceCell.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
QString TrPanel(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// The page is bare and without a parent; its layout receives the view later and the stack takes
// ownership.
QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return page;
}

// The rows of a view in its visible rectangle (first, last), or (-1, -1).
std::pair<int, int> VisibleRows(QAbstractItemView* view) {
  if (!view || !view->model() || view->model()->rowCount() == 0) return {-1, -1};
  const QRect visible = view->viewport()->rect();
  const QModelIndex first = view->indexAt(visible.topLeft() + QPoint(1, 1));
  const QModelIndex last = view->indexAt(visible.bottomLeft() + QPoint(1, -1));
  if (!first.isValid()) return {-1, -1};
  // No row at the bottom edge means the list ends above it, so the last row of the model counts.
  return {first.row(), last.isValid() ? last.row() : view->model()->rowCount() - 1};
}
}  // namespace

ResultViewStack::ResultViewStack(MatchesModel* matches, QObject* parent) : QObject(parent), mMatches(matches) {
  buildMultiColumnTable();
  buildCompositeList();
  buildThumbnailGrid();
  mStack = new QStackedWidget;
  mStack->setObjectName("resultStack");
  // The order of these calls gives the pages their indexes, which must equal kMultiColumnTable,
  // kCompositeTable and kThumbnailsTable, since widget() and setCurrentIndex() are called with
  // those constants.
  mStack->addWidget(Page("multiColumnResultTableContainer"));
  mStack->addWidget(Page("compositeResultTableContainer"));
  mStack->addWidget(Page("thumbnailsResultTableContainer"));
  // Whichever view shows the rows, a person hears the same name for it.
  const std::pair<int, QAbstractItemView*> pages[] = {{kMultiColumnTable, mMultiColumnResultTable},
                                                      {kCompositeTable, mCompositeResultTable},
                                                      {kThumbnailsTable, mThumbnailsResultTable}};
  for (const auto& [page, view] : pages) {
    view->setAccessibleName(TrPanel("Search results"));
    mStack->widget(page)->layout()->addWidget(view);
  }
}

void ResultViewStack::buildMultiColumnTable() {
  mMultiColumnResultTable = new MatchesTable;
  mMultiColumnResultTable->setObjectName("resultTable");
  // Set once and kept, unlike the other two views, which showView connects and disconnects.
  mMultiColumnResultTable->setModel(mMatches);
  mMultiColumnResultTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mMultiColumnResultTable->verticalHeader()->hide();
  mMultiColumnResultTable->setShowGrid(false);
  mMultiColumnResultTable->setAlternatingRowColors(true);
  mMultiColumnResultTable->setWordWrap(false);
  mMultiColumnResultTable->setTextElideMode(Qt::ElideMiddle);
  mMultiColumnResultTable->setItemDelegate(new MatchesTableDelegate(mMultiColumnResultTable));
  mMultiColumnResultTable->setItemDelegateForColumn(MatchesModel::RankColumn, new RelevanceCell(mMultiColumnResultTable));
  // Name, excerpt and location share the table's width in these proportions as it changes;
  // relevance, size and date keep the width their contents need.
  mMultiColumnResultTable->setColumnAutoresizingStyle(MoreTableView::UniformColumnAutoresizing);
  for (int column : {MatchesModel::RankColumn, MatchesModel::SizeColumn, MatchesModel::DateColumn})
    mMultiColumnResultTable->setColumnResizingMask(column, MoreTableView::ColumnUserResizing);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::NameColumn, 220);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::RankColumn, 70);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::ExcerptColumn, 320);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::LocationColumn, 110);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::DateColumn, 130);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::SizeColumn, 80);
  mColumnChooser = new MatchesColumnChooser(mMultiColumnResultTable);
  mMultiColumnRequester = new VisibleRowsRequester(mMultiColumnResultTable, mMatches);
}

void ResultViewStack::buildCompositeList() {
  mCompositeResultTable = new QListView;
  mCompositeCell = new CompositeCell(mCompositeResultTable);
  mCompositeResultTable->setObjectName("compositeResultTable");
  mCompositeResultTable->setItemDelegate(mCompositeCell);
  mCompositeResultTable->setAlternatingRowColors(false);  // the grid lines part the rows
  mCompositeLayoutTag = new CompositeLayoutTag(mCompositeResultTable, mCompositeCell, this);
  mCompositeRequester = new VisibleRowsRequester(mCompositeResultTable, mMatches);
  // The list then measures one row and uses that size for all, so every row has to have the same
  // height.
  mCompositeResultTable->setUniformItemSizes(true);
  mCompositeResultTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void ResultViewStack::buildThumbnailGrid() {
  mThumbnailsResultTable = new QuickLookThumbnailSheetView;
  mThumbnailsResultTable->setObjectName("thumbnailsResultTable");
  mThumbnailsResultTable->setRoles({MatchesModel::PathRole, MatchesModel::IsFolderRole, Qt::DisplayRole, MatchesModel::TagColorsRole});
  // The grid asks for the rows it is about to draw or pass near, once per draw.
  connect(mThumbnailsResultTable, &QuickLookThumbnailSheetView::rowsWanted, mMatches,
          [this](int first, int last) { mMatches->requestInfos(first, last); });
  mThumbnailsRequester = new VisibleRowsRequester(mThumbnailsResultTable, mMatches);

  // Has no parent until addControlsTo puts it in a layout, and showing it before that would open a
  // window of its own.
  mThumbnailSlider = new QSlider(Qt::Horizontal);
  mThumbnailSlider->setObjectName("thumbnailSlider");
  mThumbnailSlider->setAccessibleName(TrPanel("Thumbnail size"));
  mThumbnailSlider->setMaximumWidth(140);
  mThumbnailsResultTable->zoom()->attachSlider(mThumbnailSlider);
}

QWidget* ResultViewStack::widget() const { return mStack; }

void ResultViewStack::addControlsTo(QHBoxLayout* row) {
  row->addWidget(mThumbnailSlider);
  // The view control: its tags are the views.
  mViewControl = new QButtonGroup(this);
  const std::pair<QStyle::StandardPixmap, const char*> views[] = {
      {QStyle::SP_FileDialogDetailedView, QT_TRANSLATE_NOOP("SearchPanelController", "Multi-column table")},
      {QStyle::SP_FileDialogListView, QT_TRANSLATE_NOOP("SearchPanelController", "Compact table")},
      {QStyle::SP_FileDialogContentsView, QT_TRANSLATE_NOOP("SearchPanelController", "Thumbnails")},
  };
  // The tag is both the index into views and the number showView receives, so the array follows
  // the order of the view constants.
  for (int tag = 0; tag < 3; ++tag) {
    auto* button = new QToolButton;
    button->setObjectName(QString("resultViewButton%1").arg(tag));
    button->setIcon(QApplication::style()->standardIcon(views[tag].first));
    button->setToolTip(TrPanel(views[tag].second));
    button->setAccessibleName(button->toolTip());
    button->setCheckable(true);
    button->setAutoRaise(true);
    mViewControl->addButton(button, tag);
    row->addWidget(button);
  }
  // A view is chosen when its button comes on, by a click or by a screen reader's toggle
  // (which checks the button without clicking it); showView's own checking chooses nothing.
  connect(mViewControl, &QButtonGroup::idToggled, this, [this](int view, bool on) {
    // The group is exclusive, so a switch toggles two buttons, one off and one on; only the one
    // coming on reports a choice.
    if (on && !mShowingView) emit viewChosen(view);
  });
  // The arrangement of the compact rows, shown with the compact list.
  row->addWidget(mCompositeLayoutTag->button());
}

// Controls and button are brought up to date even when the view stays the same; the rest runs only
// on a real change. Selection and first visible row are read from the old view before its model is
// taken away, and put into the new one after it has the model and a layout.
void ResultViewStack::showView(int asked) {
  // Kept as asked, even for a number that names no view; excerptWidth goes by it.
  mAskedView = asked;
  QAbstractItemView* view = mCurrentResultTable;
  switch (asked) {
    case kThumbnailsTable: view = mThumbnailsResultTable; break;
    case kCompositeTable: view = mCompositeResultTable; break;
    case kMultiColumnTable: view = mMultiColumnResultTable; break;
    default: break;  // keeps the current choice
  }
  // A first call with an unknown number falls back to the table.
  if (!view) view = mMultiColumnResultTable;
  mThumbnailSlider->setVisible(view == mThumbnailsResultTable);
  mCompositeLayoutTag->button()->setVisible(view == mCompositeResultTable);
  const int shown = view == mThumbnailsResultTable ? kThumbnailsTable : view == mCompositeResultTable ? kCompositeTable : kMultiColumnTable;
  if (mViewControl)
    if (QAbstractButton* button = mViewControl->button(shown)) {
      // setChecked emits idToggled before it returns, so the flag has to be up only for this one
      // call.
      mShowingView = true;
      button->setChecked(true);
      mShowingView = false;
    }
  if (view == mCurrentResultTable) return;
  QAbstractItemView* old = mCurrentResultTable;
  QList<int> selectedRows;
  int firstVisible = -1;
  if (old && old->selectionModel()) {
    // A table gives one index per column of a selected row, so the row numbers are collected
    // without repeats.
    for (const QModelIndex& index : old->selectionModel()->selectedIndexes())
      if (!selectedRows.contains(index.row())) selectedRows << index.row();
    firstVisible = VisibleRows(old).first;
  }
  // Only the table and the view shown follow the model: a hidden list would lay out every
  // row of each new result list for nothing.
  if (old && old != mMultiColumnResultTable) old->setModel(nullptr);
  // setModel gives the view a new selection model, so connections to its former one do not carry
  // over.
  if (view != mMultiColumnResultTable) view->setModel(mMatches);
  mCurrentResultTable = view;
  // Hands the excerpt length to the requester of the new view and 0 to the others, which is why
  // mCurrentResultTable is set first.
  setExcerptWords(mExcerptWords);
  mStack->setCurrentIndex(shown);
  // Laid out now, so that scrollTo below works with the positions of the rows.
  view->doItemsLayout();
  if (firstVisible >= 0) {
    const QModelIndex first = mMatches->index(firstVisible, 0);
    view->scrollTo(first, QAbstractItemView::PositionAtTop);
  }
  if (view->selectionModel()) {
    QItemSelection selection;
    for (int row : selectedRows)
      selection.select(mMatches->index(row, 0), mMatches->index(row, mMatches->columnCount() - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
}

VisibleRowsRequester* ResultViewStack::currentRowsRequester() const {
  if (mCurrentResultTable == mCompositeResultTable) return mCompositeRequester;
  if (mCurrentResultTable == mThumbnailsResultTable) return mThumbnailsRequester;
  return mMultiColumnRequester;
}

// Thumbnails have none, the compact list has them if its arrangement leaves lines for them, and
// the table if the column is visible.
bool ResultViewStack::currentViewShowsExcerpts() const {
  if (mCurrentResultTable == mCompositeResultTable) return mCompositeLayoutTag->excerptLines() > 0;
  if (mCurrentResultTable == mMultiColumnResultTable) return !mMultiColumnResultTable->isColumnHidden(MatchesModel::ExcerptColumn);
  return false;
}

// The length is remembered so that showView can apply it again. Requesters that show no excerpts
// get 0. Whether excerpts are shown is tested during the call, so a column hidden or lines changed
// afterwards count only from the next call.
void ResultViewStack::setExcerptWords(int words) {
  mExcerptWords = words;
  for (VisibleRowsRequester* requester : {mMultiColumnRequester, mCompositeRequester, mThumbnailsRequester})
    requester->setExcerptWords(requester == currentRowsRequester() && currentViewShowsExcerpts() ? words : 0);
}

// The room for an excerpt in pixels, with its font: the column's width if the table was asked for,
// else the compact list's line width times its number of lines, so 400 pixels on 2 lines give 800.
// A hidden column returns 0 and leaves font as it was.
double ResultViewStack::excerptWidth(const SearchTabFonts& fonts, QFont* font) const {
  if (mAskedView == kMultiColumnTable) {
    if (mMultiColumnResultTable->isColumnHidden(MatchesModel::ExcerptColumn)) return 0;
    *font = fonts.mainFont;
    return mMultiColumnResultTable->columnWidth(MatchesModel::ExcerptColumn);
  }
  *font = fonts.excerptFont;
  const QRectF frame(0, 0, mCompositeResultTable->viewport()->width(), mCompositeCell->rowHeight());
  return mCompositeCell->rectsForFrame(frame).excerpt.width() * mCompositeLayoutTag->excerptLines();
}

void ResultViewStack::applyFonts(const SearchTabFonts& fonts) {
  mMultiColumnResultTable->setFont(fonts.mainFont);
  QHeaderView* rows = mMultiColumnResultTable->verticalHeader();
  rows->setFont(fonts.mainFont);
  // At most the row height itself: a height of 6 gives 6, a height of 20 gives 8.
  rows->setMinimumSectionSize(std::min(fonts.multiColumnRowHeight, 8));
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fonts.multiColumnRowHeight);
  // The date column as wide as a long date of this locale.
  const QString longDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::DateColumn,
                                          QFontMetrics(fonts.mainFont).horizontalAdvance(longDate) + 16);
  // The relevance column as wide as its title.
  const QString relevance = mMatches->headerData(MatchesModel::RankColumn, Qt::Horizontal, Qt::DisplayRole).toString();
  // At least 70: a title 40 pixels wide needs 64 and gets 70, one of 60 gets 84.
  mMultiColumnResultTable->setColumnWidth(
      MatchesModel::RankColumn, std::max(70, QFontMetrics(mMultiColumnResultTable->horizontalHeader()->font()).horizontalAdvance(relevance) + 24));
  mCompositeResultTable->setFont(fonts.mainFont);
  mCompositeCell->setFonts(fonts.mainFont, fonts.excerptFont, fonts.excerptBoldFont);
  mCompositeLayoutTag->setLineHeights(fonts.mainFontLineHeight, fonts.excerptFontLineHeight);
  mCompositeLayoutTag->applyStoredTag();
  mThumbnailsResultTable->setFont(fonts.excerptFont);
  mCompositeResultTable->doItemsLayout();
  mThumbnailsResultTable->adjustSize();
}

void ResultViewStack::setExcerptColors(const QColor& base, const QColor& bold) {
  // Passed to the compact list's cell only; the table and the grid are not affected.
  mCompositeCell->setExcerptColors(base, bold);
}
