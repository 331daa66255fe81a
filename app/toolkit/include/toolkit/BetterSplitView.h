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
  // The user-defaults key of a name.
  static QString defaultsKey(const QString& name) { return QStringLiteral("BetterSplitView ") + name; }

Q_SIGNALS:
  void paneCollapsed(int index);
  void paneExpanded(int index);

protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class BetterSplitViewHandle;
  int axisLength() const;
  std::vector<double> paneLengths() const;
  void applyLengths(const std::vector<double>& lengths, int collapsedIndex);
  void noteCollapseChanges(const std::vector<bool>& before);
  std::vector<bool> collapsedPanes() const;

  PrioritySplitViewDelegate mPriorityDelegate;
  QString mAutosaveName;
  std::vector<double> mLastLengths;
  std::vector<double> mPendingRestore;  // stored lengths waiting for the first layout
  double mPendingRestoreTotal = 0;
  QTimer mSaveTimer;
};
