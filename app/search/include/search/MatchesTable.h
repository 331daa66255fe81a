// MatchesTable: the multi-column list of a tab's results, one row per match. Beside a table's
// own behaviour it turns gestures into the tab's actions (MatchesGestures: double click,
// middle click, Return/Enter, Space, the context menu the tab fills), drags the selected
// rows' files, shows the hover thumbnail popover (ThumbnailPopoverTracker), says which rows it
// is about to draw so that their infos can be fetched, and redraws only the visible part of
// a range whose infos arrived. It takes the keyboard only while it has rows. Main thread only.
#pragma once

#include <utility>

#include "toolkit/MoreTableView.h"

class MatchesGestures;
class QMenu;
class ThumbnailPopoverTracker;

class MatchesTable : public MoreTableView {
  Q_OBJECT
public:
  explicit MatchesTable(QWidget* parent = nullptr);

  MatchesGestures* gestures() const { return mGestures; }
  ThumbnailPopoverTracker* popoverTracker() const { return mPopoverTracker; }
  QMenu* contextualMenu() const;

  void setModel(QAbstractItemModel* model) override;
  // Redraws the visible rows of first..last (inclusive), only `column` when it is one of the
  // table's columns; the popover row's data may just have come.
  void reloadDataForRows(int first, int last, int column = -1);

signals:
  // The rows first..last (inclusive) are about to be drawn.
  void rowsAboutToBeDrawn(int first, int last);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::pair<int, int> visibleRows() const;
  void updateFocusPolicy();

  MatchesGestures* mGestures;
  ThumbnailPopoverTracker* mPopoverTracker;
};
