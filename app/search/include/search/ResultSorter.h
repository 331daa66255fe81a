// ResultSorter: the order of a tab's results. The engine sorts (QVRefineSearch); this keeps
// what the user chose: the sort column while results are ranked ("sortColumn") and while they
// are not ("sortColumnUnranked"), each column's direction ("columnsSortOrder v2"), and the
// date kind ("sortingUsesDateKind"). A header click on the current sort column reverses it,
// on another column sorts by that column in its remembered direction; the composite list's
// "Sort by" pop-up does the same by its items' tags (10 + criterion: a column, 20 ascending,
// 21 descending). When the results turn from ranked to unranked or back, they are sorted
// again by the column kept for that state. Every sort empties the selection, scrolls to the
// top and hands the preview no rows. Owned by its tab; main thread only.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QHeaderView;
class QToolButton;
class SearchTab;

class ResultSorter : public QObject {
  Q_OBJECT
public:
  // Engine sort criteria of the sortable columns.
  enum Criterion : uint32_t { kByRank = 0, kByDate = 1, kBySize = 2, kByName = 3, kByLocation = 4 };
  // Tags of the sort pop-up's items.
  enum PopupTag { kColumnTagBase = 10, kAscendingTag = 20, kDescendingTag = 21 };

  // Reads the stored choices; attach() then shows them.
  explicit ResultSorter(SearchTab* tab);

  // Shows the stored order on the multi-column table's header (clicks sort from then on) and
  // builds the sort pop-ups of the composite list and the thumbnail grid; no sort is asked
  // of the engine.
  void attach(QHeaderView* header);
  QToolButton* compositeSortButton() const { return mSortButtons[0]; }
  QToolButton* thumbnailsSortButton() const { return mSortButtons[1]; }

  // The sort column for the current ranked state, its criterion and direction.
  QString sortedColumnID() const;
  uint32_t sortCriterion() const;
  bool sortDescending() const;
  uint32_t activeDateKind() const { return mActiveDateKind; }
  // The dates the results show and sort by: 0 modification, 1 creation (stored in
  // "sortingUsesDateKind"); the engine sorts again.
  void setActiveDateKind(uint32_t kind);
  // "Creation Date" while the results show creation dates, else "Date".
  QString activeDateName() const;
  bool resultsAreRanked() const { return mResultsAreRanked; }
  // The stored direction of a column (a column without one reads ascending).
  bool descendingForColumn(const QString& columnID) const { return mColumnsSortOrder.value(columnID, false); }

  // A click on the multi-column table's header.
  void columnClicked(int column);
  // An item of the sort pop-up was chosen.
  void compositeSort(int tag);
  // Sorts by a column; with `now` the engine sorts and the result view shows the new order.
  void sortByColumnID(const QString& columnID, bool descending, bool now);
  // The results' ranked state as the engine last counted it; a change sorts again.
  void setResultsAreRanked(bool ranked);
  // Marks the pop-ups' items of the current column and direction and titles the pop-ups.
  void updateSortPopups();

signals:
  // The results turned ranked or unranked (the "rank" column shows only while ranked).
  void rankedChanged(bool ranked);

private:
  QToolButton* buildSortPopup(const char* name);
  void updateSortPopup(QToolButton* button);

  SearchTab* mTab;
  QHeaderView* mHeader = nullptr;
  QToolButton* mSortButtons[2] = {nullptr, nullptr};
  QMap<QString, bool> mColumnsSortOrder;
  QMap<QString, uint32_t> mColumnsSortCriterion;
  QString mRankedSortedColumnID, mUnrankedSortedColumnID;
  uint32_t mActiveDateKind = 0;
  bool mResultsAreRanked = true;
  QString mCompositeSortButtonFormat;
};
