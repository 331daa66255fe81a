// RemoteBrowserColumnView: the columns of a server file browser side by side in a
// horizontal scroller, one list per listed folder (the counterpart of a column browser).
// Selecting in a column clears the columns to its right; Right and Left move between
// columns; a double click on an enabled row asks for the confirm. The view shows what
// RemoteBrowserColumns holds and keeps the selection; it fetches nothing itself.
// Main thread only.
#pragma once

#include <QList>
#include <QScrollArea>
#include <vector>

#include "RemoteBrowserChoice.h"

class QHBoxLayout;
class QListView;
class RemoteBrowserColumnModel;
class RemoteBrowserColumns;

class RemoteBrowserColumnView : public QScrollArea {
  Q_OBJECT
public:
  // `choice` must outlive the view.
  explicit RemoteBrowserColumnView(const RemoteBrowserChoice& choice, QWidget* parent = nullptr);

  // Shows one list per column of `columns` (a column already shown keeps its selection).
  void showColumns(const RemoteBrowserColumns& columns);
  int columnCount() const { return mShown; }
  // The selected row of column c, -1 for none.
  int selectedRow(int column) const;
  std::vector<int> selectedRows() const;
  // The rightmost column with a selected row, -1 for none.
  int selectedColumn() const;
  // Selects the row in the column and clears the columns to its right (no signal); the row
  // already selected changes nothing.
  void selectRow(int row, int column);
  // The list of column c (for focus and tests); null past the shown columns.
  QListView* columnList(int column) const;

Q_SIGNALS:
  // The user changed the selection of that column.
  void selectionChanged(int column);
  // A double click on an enabled row.
  void activated();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QListView* makeColumnList();
  void clearColumnsAfter(int column);
  void onUserSelection(int column);
  void focusColumn(int column);

  const RemoteBrowserChoice& mChoice;
  QWidget* mStrip;
  QHBoxLayout* mLayout;
  QList<QListView*> mLists;
  QList<RemoteBrowserColumnModel*> mModels;
  int mShown = 0;
  bool mSelecting = false;
};
