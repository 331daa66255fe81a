// SelectedResultsGrid: what a preview shows for several result rows: their count ("3 items
// selected") over a thumbnail sheet of those rows alone, in ascending order, read from the
// search tab's results model (its paths, names and tag colours). The sheet asks the results
// for the infos of the rows it is about to draw, row by row; nothing else is requested. The
// grid does not own the results model. Owned by its parent; main thread only.
#pragma once

#include <QList>
#include <QWidget>

class MatchesModel;
class QLabel;
class QuickLookThumbnailSheetView;
class SelectedRowsModel;

class SelectedResultsGrid : public QWidget {
  Q_OBJECT
public:
  explicit SelectedResultsGrid(QWidget* parent = nullptr);

  // The rows of `matches` to show (any order; null matches: the count alone).
  void setItems(const QList<int>& rows, MatchesModel* matches);

  QLabel* countLabel() const { return mCount; }
  QuickLookThumbnailSheetView* sheet() const { return mSheet; }

private:
  void requestInfos(int first, int last);

  QLabel* mCount;
  QuickLookThumbnailSheetView* mSheet;
  SelectedRowsModel* mRows;
};
