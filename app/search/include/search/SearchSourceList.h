// SearchSourceList: the source tree of a search tab (servers and their indexes) built from
// the engine's source changes. An index that owns its check state has a check box; a new
// available index is checked, and an index that disconnects is unchecked and checked again
// when it comes back. Main thread only.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "searchcenter/QVTypes.h"

class SearchSourceList : public QTreeWidget {
  Q_OBJECT
public:
  explicit SearchSourceList(QWidget* parent = nullptr);

  // One change read from the engine (removed: the source went away).
  void sourceChanged(QVSourceRef source, bool removed);
  // The checked sources, servers and indexes, in list order.
  std::vector<QVSourceRef> checkedSources() const;
  // Checks every unchecked index that is available; answers whether one was checked.
  bool checkEveryAvailableIndex();
  QTreeWidgetItem* itemForSource(QVSourceRef source) const;
  // How many indexes are launching now.
  int launchingCount() const;

  // The status line text of launching indexes: null when none launches and none failed.
  static QString launchingText(int32_t launching, int32_t failed);

private:
  void refreshItem(QTreeWidgetItem* item, QVSourceRef source);
  // A check box the user clicked: a stopped or failed index is offered to start instead.
  void userChangedCheck(QTreeWidgetItem* item);

  bool mUpdating = false;
};
