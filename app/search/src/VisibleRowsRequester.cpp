#include "search/VisibleRowsRequester.h"

#include <QAbstractItemView>
#include <QEvent>

#include "search/MatchesModel.h"

VisibleRowsRequester::VisibleRowsRequester(QAbstractItemView* view, MatchesModel* model)
    : QObject(view), mView(view), mModel(model) {
  mView->viewport()->installEventFilter(this);
  // A new result list (or rows added or moved) makes every range new again; a change of the
  // rows' data (their infos arriving) does not, or each arrival would ask once more.
  connect(mModel, &QAbstractItemModel::modelReset, this, [this] { forget(); });
  connect(mModel, &QAbstractItemModel::rowsInserted, this, [this] { forget(); });
  connect(mModel, &QAbstractItemModel::rowsRemoved, this, [this] { forget(); });
  connect(mModel, &QAbstractItemModel::layoutChanged, this, [this] { forget(); });
}

void VisibleRowsRequester::setExcerptWords(int words) {
  if (words == mExcerptWords) return;
  mExcerptWords = words;
  mExcerptsAsked = false;
  mView->viewport()->update();
}

std::pair<int, int> VisibleRowsRequester::visibleRows() const {
  if (mView->model() != mModel || mModel->rowCount() == 0) return {-1, -1};
  const QRect visible = mView->viewport()->rect();
  if (visible.isEmpty()) return {-1, -1};
  const QModelIndex first = mView->indexAt(visible.topLeft() + QPoint(1, 1));
  if (!first.isValid()) return {-1, -1};
  // The last row: the lowest one met along the bottom edge (a grid's last line may be short),
  // else the last row of all when the rows end above the bottom.
  int last = -1;
  for (const int x : {1, visible.width() / 2, visible.width() - 2}) {
    const QModelIndex at = mView->indexAt(QPoint(x, visible.bottom() - 1));
    if (at.isValid()) last = std::max(last, at.row());
  }
  if (last < 0) last = mModel->rowCount() - 1;
  return {first.row(), std::max(first.row(), last)};
}

void VisibleRowsRequester::requestVisibleRows() {
  const std::pair<int, int> rows = visibleRows();
  if (rows.first < 0) return;
  const bool excerptsDue = !mExcerptsAsked;
  if (rows == mLastRequested && !excerptsDue) return;
  // Excerpts: the first range after a change asks them with their length; the engine then
  // adds the excerpts of the rows of each later range to their infos. A length of 0 tells
  // the engine to add none.
  if (excerptsDue) {
    mModel->requestExcerpts(rows.first, rows.second, mExcerptWords);
    mExcerptsAsked = true;
  }
  mLastRequested = rows;
  mModel->requestInfos(rows.first, rows.second);
}

bool VisibleRowsRequester::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mView->viewport() && event->type() == QEvent::Paint) requestVisibleRows();
  return QObject::eventFilter(watched, event);
}
