/*
 * Keeps list views side by side, one per column of a RemoteBrowserColumns, and reports the user's
 * selection. A selection goes through onUserSelection, which clears the lists to the right and
 * emits selectionChanged; the dialog then updates the columns and calls showColumns. Lists are
 * made on demand and hidden rather than deleted, so mShown, not the number of lists, says how many
 * count. mSelecting is set while the view itself changes selections, so that these emit nothing.
 */
#include "RemoteBrowserColumnView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include "OpenableArrowDelegate.h"
#include "RemoteBrowserColumnModel.h"
#include "RemoteBrowserColumns.h"
#include "RemoteBrowserStrings.h"

namespace {
constexpr int kColumnWidth = 210;

// Trailing separators go first, so "/srv/data/" gives "data"; a lone "/" is kept, as stripping it
// would leave no name.
QString ColumnName(const BrowserColumn& column) {
  if (column.path.empty()) return RemoteBrowserTr::tr("Top Level");
  std::string path = column.path;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const size_t slash = path.find_last_of("/\\");
  return QString::fromUtf8(slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1));
}
}  // namespace

RemoteBrowserColumnView::RemoteBrowserColumnView(const RemoteBrowserChoice& choice, QWidget* parent)
    : QScrollArea(parent), mChoice(choice), mStrip(new QWidget), mLayout(new QHBoxLayout(mStrip)) {
  setAccessibleName(RemoteBrowserTr::tr("Folders"));
  mLayout->setContentsMargins(0, 0, 0, 0);
  mLayout->setSpacing(1);
  // Stays last, since lists are inserted at their column index in front of it; it takes up the
  // spare width at the right.
  mLayout->addStretch(1);
  setWidget(mStrip);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
}

QListView* RemoteBrowserColumnView::makeColumnList() {
  // The selection handler below captures this index; it stays right because lists are never
  // removed or reordered.
  const int column = int(mLists.size());
  auto* list = new QListView(mStrip);
  auto* model = new RemoteBrowserColumnModel(mChoice, list);
  list->setModel(model);
  list->setItemDelegate(new OpenableArrowDelegate(list));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformItemSizes(true);
  list->setIconSize(QSize(16, 16));
  list->setTextElideMode(Qt::ElideMiddle);
  list->setFixedWidth(kColumnWidth);
  list->installEventFilter(this);
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, column] {
    if (!mSelecting) onUserSelection(column);
  });
  connect(list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.flags() & Qt::ItemIsEnabled) Q_EMIT activated();
  });
  mLayout->insertWidget(column, list);
  mLists << list;
  mModels << model;
  return list;
}

void RemoteBrowserColumnView::showColumns(const RemoteBrowserColumns& columns) {
  // Lists that are hidden lose their selection here; without the flag that would be reported as
  // the user's doing and start another update.
  mSelecting = true;
  while (mLists.size() < columns.count()) makeColumnList();
  const int before = mShown;
  for (int c = 0; c < mLists.size(); ++c) {
    if (c < columns.count()) {
      mModels[c]->setColumn(columns.column(c));
      mLists[c]->setAccessibleName(ColumnName(columns.column(c)));
      mLists[c]->show();
    } else {
      mLists[c]->hide();
      mLists[c]->clearSelection();
      mModels[c]->clear();
    }
  }
  mShown = columns.count();
  mSelecting = false;
  if (mShown > before && mShown > 0) {
    // Once the strip has its new width, the new column comes into sight.
    QListView* last = mLists[mShown - 1];
    QTimer::singleShot(0, this, [this, last] { ensureWidgetVisible(last, 0, 0); });
  }
}

int RemoteBrowserColumnView::selectedRow(int column) const {
  if (column < 0 || column >= mShown) return -1;
  const QModelIndexList rows = mLists[column]->selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

std::vector<int> RemoteBrowserColumnView::selectedRows() const {
  std::vector<int> rows;
  for (int c = 0; c < mShown; ++c) rows.push_back(selectedRow(c));
  return rows;
}

int RemoteBrowserColumnView::selectedColumn() const {
  for (int c = mShown - 1; c >= 0; --c) {
    if (selectedRow(c) >= 0) return c;
  }
  return -1;
}

void RemoteBrowserColumnView::selectRow(int row, int column) {
  // Selecting the row already selected keeps the columns to its right as they are.
  if (column < 0 || column >= mShown || selectedRow(column) == row) return;
  mSelecting = true;
  QListView* list = mLists[column];
  const QModelIndex index = list->model()->index(row, 0);
  list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list->scrollTo(index);
  clearColumnsAfter(column);
  mSelecting = false;
}

QListView* RemoteBrowserColumnView::columnList(int column) const {
  return column >= 0 && column < mShown ? mLists[column] : nullptr;
}

void RemoteBrowserColumnView::clearColumnsAfter(int column) {
  // Put back rather than set to false: selectRow calls this with the flag already up and lowers it
  // itself.
  const bool selecting = mSelecting;
  mSelecting = true;
  for (int c = column + 1; c < mLists.size(); ++c) mLists[c]->clearSelection();
  mSelecting = selecting;
}

void RemoteBrowserColumnView::onUserSelection(int column) {
  clearColumnsAfter(column);
  Q_EMIT selectionChanged(column);
}

void RemoteBrowserColumnView::focusColumn(int column) {
  if (QListView* list = columnList(column)) list->setFocus(Qt::OtherFocusReason);
}

bool RemoteBrowserColumnView::eventFilter(QObject* watched, QEvent* event) {
  // Other events must reach the base class, which watches the strip to follow its size.
  if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
  // The cast pointer is only compared; an object that is no column list gives -1.
  const int column = int(mLists.indexOf(static_cast<QListView*>(watched)));
  if (column < 0) return QScrollArea::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Right && key->modifiers() == Qt::NoModifier) {
    // Into the folder selected here: its first row.
    QListView* next = columnList(column + 1);
    if (selectedRow(column) >= 0 && next && next->model()->rowCount() > 0) {
      focusColumn(column + 1);
      // A row still selected there is kept. Otherwise selecting row 0 counts as the user's choice:
      // selectionChanged goes out, and a folder in that row gets listed in turn.
      if (selectedRow(column + 1) < 0) {
        next->selectionModel()->setCurrentIndex(next->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
      }
    }
    // Taken even when there is nowhere to go, so that the list does not act on the key itself.
    return true;
  }
  if (key->key() == Qt::Key_Left && key->modifiers() == Qt::NoModifier) {
    // Back to the folder that holds this column.
    if (column > 0) {
      // If a row was selected, this emits selectionChanged and the columns past this one go away;
      // the row in column - 1 stays selected and is the rightmost selection again.
      mLists[column]->clearSelection();
      focusColumn(column - 1);
    }
    return true;
  }
  return QScrollArea::eventFilter(watched, event);
}
