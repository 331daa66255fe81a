/*
 * Fills and controls the suggestion list below a tag field. The controller takes either matching
 * tags or no value, puts the rows into the model, fixes the selection and then adjusts the
 * popover's height. Arrow keys arrive through selectNext, which returns the tag for the field to
 * insert, while clicks go through tableViewAction, which calls back into the field. The row index
 * in the view matches the index in the shown tags, and the optional row after them switches to the
 * full list.
 */
#include "toolkit/TagsPopoverController.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "toolkit/TagsManager.h"
#include "toolkit/TagsTokenField.h"
#include "toolkit/ToolkitStrings.h"

// The rows of the popover: badge and name of each shown tag, and the "Show All…" row.
class TagsPopoverModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  // The reset makes the view drop its selection, so a caller has to select a row again afterwards.
  void setRows(const QStringList& tags, bool showAllRow) {
    beginResetModel();
    mTags = tags;
    mShowAllRow = showAllRow;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // Children of a valid index do not exist in a flat table, hence 0.
    return parent.isValid() ? 0 : int(mTags.size()) + (mShowAllRow ? 1 : 0);
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return QVariant();
    // The extra row has no tag behind it. With 7 tags, rows 0 to 6 are tags and row 7 is the extra
    // one, so this test must precede any access to mTags.
    const bool showAll = index.row() >= mTags.size();
    if (index.column() == 0) {
      if (showAll || role != Qt::DecorationRole) return QVariant();
      return TagsManager::colorBadgeForColorIndex(TagsManager::tagsManager()->colorIndexForTag(mTags[index.row()]));
    }
    if (role != Qt::DisplayRole) return QVariant();
    return showAll ? TagsTokenFieldTr::tr("Show All…") : mTags[index.row()];
  }

private:
  QStringList mTags;
  bool mShowAllRow = false;
};

TagsTableView::TagsTableView(QWidget* parent) : MoreTableView(parent) {
  // Keyboard focus has to stay in the field's editor while the list is open.
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->hide();
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setIconSize(QSize(10, 10));
}

// The popover is the parent and the model belongs to the controller, so deleting the popover frees
// them all.
TagsPopoverController::TagsPopoverController(TagsTokenField* field, QFrame* popover)
    : QObject(popover), mTokenField(field), mPopover(popover), mModel(new TagsPopoverModel(this)) {
  const int width = field ? field->width() : 0;
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(1, 1, 1, 1);
  mTableView = new TagsTableView(popover);
  mTableView->setModel(mModel);
  mTableView->setMinimumSize(1, 1);  // the popover may be one row high
  mTableView->verticalHeader()->setDefaultSectionSize(mTableView->fontMetrics().height() + 4);
  mTableView->setColumnWidth(0, 19);
  mTableView->setColumnResizingMask(0, MoreTableView::ColumnNoResizing);
  mTableView->setColumnResizingMask(1, MoreTableView::ColumnAutoresizing);
  mTableView->verticalScrollBar()->setStyleSheet(QString());
  layout->addWidget(mTableView);
  popover->resize(width + 2, 128);
  connect(mTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { tableViewAction(index.row()); });
  // Comes last because it uses the model, the view and the row height set above.
  setTags(std::nullopt);
}

int TagsPopoverController::rowCount() const { return mModel->rowCount(); }

// Offered only for the short default list, since matching results and the full list have nothing
// further to expand to.
bool TagsPopoverController::hasShowAllRow() const {
  return !mShowingMatchingTags && !(mTokenField && mTokenField->showingAllKnownTags());
}

// An empty list and no value differ: an empty list means that the typed text matches nothing and
// shows no tags, while no value goes back to the default list.
void TagsPopoverController::setTags(const std::optional<QStringList>& tags) {
  TagsManager* manager = TagsManager::tagsManager();
  if (tags) {
    mShownTags = *tags;
    mShowingMatchingTags = true;
  } else {
    const bool all = mTokenField && mTokenField->showingAllKnownTags();
    mShownTags = all ? manager->allTags() : manager->finderSidebarTags();
    mShowingMatchingTags = false;
  }
  mModel->setRows(mShownTags, hasShowAllRow());
  // A counter rather than a flag, because selectRow raises and lowers it again inside this
  // section.
  ++mDisableSelectionChangeNotification;
  if (tags && !tags->isEmpty()) selectRow(0);
  else mTableView->clearSelection();
  --mDisableSelectionChangeNotification;
  mTableView->sizeLastColumnToFit();
  adjustHeight();
}

void TagsPopoverController::adjustHeight() {
  // One row is the smallest height, even for an empty list. With rows 20 high, 10 rows take 200
  // and 30 rows are capped at int(20 * 20.6) = 412, where the cut-off last row hints at scrolling.
  // The layout margins and the frame are added on top.
  const int rows = std::max(1, rowCount());
  const int rowHeight = mTableView->verticalHeader()->defaultSectionSize();
  const int height = rows * rowHeight;
  const int cap = int(rowHeight * 20.6);
  mPopover->resize(mPopover->width(), std::min(height, cap) + 2 + 2 * mPopover->frameWidth());
}

void TagsPopoverController::selectRow(int row) {
  ++mDisableSelectionChangeNotification;
  mTableView->selectRow(row);
  mTableView->scrollTo(mModel->index(row, 1));
  --mDisableSelectionChangeNotification;
}

// Moves the highlight by one and returns the tag there, or no value when there is nothing to move
// to. With no row selected, down begins at the first tag and up at the last. The extra row cannot
// be reached this way.
std::optional<QString> TagsPopoverController::selectNext(int delta) {
  const QModelIndexList selected = mTableView->selectionModel()->selectedRows();
  const int n = int(mShownTags.size());
  int row;
  if (!selected.isEmpty()) {
    const int r = selected.first().row();
    // Moving down from the last default tag opens the full list. If 10 tags were shown and row 9
    // was selected, the target is row 10 of the longer list.
    if (delta == 1 && r == n - 1 && mTokenField && !mTokenField->showingAllKnownTags() && !mShowingMatchingTags) {
      mTokenField->setShowingAllKnownTags(true);
      setTags(std::nullopt);
    }
    row = r + delta;
    // Tests the current size instead of n, which is outdated once the list has been expanded.
    if (row < 0 || row >= mShownTags.size()) return std::nullopt;
  } else if (delta == -1) {
    if (n == 0) return std::nullopt;
    row = n - 1;
  } else if (delta == 1) {
    if (n == 0) return std::nullopt;
    row = 0;
  } else {
    return std::nullopt;
  }
  selectRow(row);
  return mShownTags[row];
}

QString TagsPopoverController::selectedTag() const {
  const QModelIndexList selected = mTableView->selectionModel()->selectedRows();
  // The extra row is not a tag, so it yields a null string just like no selection.
  if (selected.isEmpty() || selected.first().row() >= mShownTags.size()) return QString();
  return mShownTags[selected.first().row()];
}

void TagsPopoverController::tableViewAction(int row) {
  if (mDisableSelectionChangeNotification > 0 || !mTokenField) return;
  if (row >= mShownTags.size()) {
    // The flag has to be set first, because setTags asks the field which list to show. The popover
    // stays open with the longer list.
    mTokenField->setShowingAllKnownTags(true);
    setTags(std::nullopt);
    return;
  }
  if (row < 0) return;
  // Puts the clicked name into the editor before committing, since a commit with an empty editor
  // adds nothing.
  mTokenField->replaceCurrentTokenWith(mShownTags[row]);
  mTokenField->commitCurrentToken();
}

void TagsPopoverController::placeUnderField() {
  if (!mTokenField) return;
  const QPoint below = mTokenField->mapToGlobal(QPoint(0, mTokenField->height()));
  // The popover is 2 wider than the field and starts 1 to its left, so its border lies just
  // outside the field's edges. A field 200 wide gets a popover 202 wide.
  mPopover->resize(mTokenField->width() + 2, mPopover->height());
  mPopover->move(below.x() - 1, below.y());
}
