// PrioritySplitViewDelegate: how the panes of a BetterSplitView share a change of its size:
// group by group, lowest priority number first, spread evenly within a group; no pane
// shrinks below its minimum length; what no pane can give up collapses the first
// collapsible pane. It also keeps the dividers within the minimum lengths. Main thread only.
#pragma once

#include <QMap>
#include <QVector>
#include <vector>

class PrioritySplitViewDelegate {
public:
  void setPriority(int priority, double minimumLength, bool collapsible, int viewIndex);
  // Appends the pane to the group of that priority (a pane may appear more than once).
  void setPriority(int priority, int viewIndex);
  void setMinimumLength(double minimumLength, int viewIndex);
  double minimumLengthForViewAtIndex(int viewIndex) const;
  void setCollapsible(bool collapsible, int viewIndex);
  bool canCollapse(int viewIndex) const;
  void setAllowHidingDivider(bool allow) { mAllowHidingDivider = allow; }
  bool allowHidingDivider() const { return mAllowHidingDivider; }

  // The new lengths of panes now `lengths` long after the split view's length changed by
  // `change`. `collapsedIndex` receives the pane to collapse (-1 for none); `shortfall` what
  // could not be given (0 when all went well).
  std::vector<double> resizeSubviews(std::vector<double> lengths, double change, int* collapsedIndex,
                                     double* shortfall) const;

  // The divider limits: where divider `index` (after pane `index`) may go, given the panes'
  // positions and lengths along the split axis.
  double constrainMinCoordinate(const std::vector<double>& positions, const std::vector<double>& lengths,
                                int index) const;
  double constrainMaxCoordinate(const std::vector<double>& positions, const std::vector<double>& lengths,
                                int index) const;

private:
  QMap<int, double> mLengthsByViewIndex;
  QMap<int, QVector<int>> mViewIndicesByPriority;
  QMap<int, bool> mCollapsibleByViewIndex;
  bool mAllowHidingDivider = false;
};
