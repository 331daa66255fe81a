// BetterSplitView: a splitter whose panes share size changes by priority (its
// PrioritySplitViewDelegate) and that remembers its pane lengths in the user default
// "BetterSplitView <name>": an array of reals, the splitter's own length along its axis
// then each pane's length. A stored array of another length than the panes need is
// ignored. Main thread only.
#pragma once

#include <QSplitter>
#include <QTimer>
#include <vector>

#include "toolkit/PrioritySplitViewDelegate.h"

class BetterSplitView : public QSplitter {
  Q_OBJECT
public:
  explicit BetterSplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
  ~BetterSplitView() override;

  PrioritySplitViewDelegate& priorityDelegate() { return mPriorityDelegate; }
  // Restores the stored lengths (first call only) and saves them after every change.
  void setBetterAutosaveName(const QString& name);
  QString betterAutosaveName() const { return mAutosaveName; }
  // Stores the lengths now (changes are otherwise stored half a second after they stop).
  void savePositions();
  // Puts divider `index` (after pane `index`) `position` points from the split view's start,
  // the two panes beside it sharing the rest, within their minimum lengths. Before the view has
  // been laid out at a length (hidden, or not sized yet), it is placed at the first layout,
  // which then keeps it rather than sharing out the change of length.
  void setPosition(double position, int index);
  // Whether a divider waits for the first layout to be placed.
  bool hasPendingPosition() const { return !mPendingPositions.empty(); }
  // The user-defaults key of a name.
  static QString defaultsKey(const QString& name) { return QStringLiteral("BetterSplitView ") + name; }

Q_SIGNALS:
  void paneCollapsed(int index);
  void paneExpanded(int index);
  // The panes took new lengths: the view was resized, a divider dragged or placed.
  void panesResized();

protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class BetterSplitViewHandle;
  int axisLength() const;
  std::vector<double> paneLengths() const;
  void applyLengths(const std::vector<double>& lengths, int collapsedIndex);
  bool laidOut() const;
  void applyPendingPositions();
  void noteCollapseChanges(const std::vector<bool>& before);
  std::vector<bool> collapsedPanes() const;

  PrioritySplitViewDelegate mPriorityDelegate;
  QString mAutosaveName;
  std::vector<double> mLastLengths;
  std::vector<double> mPendingRestore;  // stored lengths waiting for the first layout
  double mPendingRestoreTotal = 0;
  std::vector<std::pair<int, double>> mPendingPositions;  // divider, position
  QTimer mSaveTimer;
};
