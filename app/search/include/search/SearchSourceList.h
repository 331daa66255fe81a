// SearchSourceList: the source list of a search tab: the tree of SearchSourceItem nodes
// (servers and their indexes) kept in step with the engine's source changes, shown as an
// outline with a check box per row. Indexes own their check state; a server's follows its
// children (all checked: checked; some: mixed). A stopped or failed index is never checked
// directly: the user is offered to start (or rebuild) it and the check follows once it runs.
// The auto-select list names sources to check as soon as they are available: those of a
// saved search, a checked index that went away, a server or stopped index the user checked,
// and the first indexes that arrive while nothing is checked. Main thread only.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "search/SearchSourceItem.h"
#include "searchcenter/QVTypes.h"

class QAction;

class SearchSourceList : public QTreeWidget {
  Q_OBJECT
public:
  // One source of a saved search.
  struct SavedSource {
    int32_t indexNumber = 0;
    int32_t kind = 0;
    std::string name;
  };
  // One entry of the auto-select list.
  struct RestoreSrc {
    int32_t indexNumber = 0;
    int32_t kind = 0;
    std::string name;
    bool selectSelf = false;
    bool selectChildren = false;
  };
  // What the engine counts over all sources after a batch of changes.
  struct SourceCounts {
    int32_t launching = 0;
    int32_t running = 0;
    int32_t failed = 0;
  };

  explicit SearchSourceList(QWidget* parent = nullptr);
  ~SearchSourceList() override;

  // Reads every pending change of the registration `context` and applies it; answers the
  // engine's counts afterwards.
  SourceCounts readSourceChanges(QVSearchCenterRef center, void* context);

  // The nodes from the root, each before its children: servers (kind 1) and/or indexes
  // (kind 2), only the checked ones (state exactly 1) with onlyChecked.
  std::vector<SearchSourceItem*> flattenedSourceItemList(bool servers, bool collections, bool onlyChecked) const;
  // The checked indexes in list order (what a search adds: the engine searches indexes only).
  std::vector<QVSourceRef> checkedSources() const;
  // Checks every unchecked available index (the "No index selected" offer); answers whether
  // one was checked.
  bool checkEveryAvailableIndex();
  SearchSourceItem* rootItem() const { return mRoot.get(); }
  SearchSourceItem* nodeForSource(QVSourceRef source) const;
  QTreeWidgetItem* itemForSource(QVSourceRef source) const;
  // How many indexes are launching now.
  int launchingCount() const;
  bool atLeastOneSourceStoresContents() const { return mAtLeastOneSourceStoresContents; }

  // ---- Check states
  void setState(int32_t state, bool explicitly, SearchSourceItem* node, bool ignoringUnavailable);
  void updateStateOfSourceAndAncestors(SearchSourceItem* node);
  // The check box of a row was clicked: checked or mixed becomes unchecked, else checked.
  void clickSourceCheckbox(SearchSourceItem* node);
  void unselectAllSearchSources(SearchSourceItem* node);

  // ---- Auto-select list
  const std::vector<RestoreSrc>& autoselectSearchSources() const { return mRestoreSearchSources; }
  void setAutoselectSearchSources(const std::vector<SavedSource>& sources);
  void addAutoselectSearchSources(int32_t indexNumber, int32_t kind, const std::string& name, bool selectSelf,
                                  bool selectChildren);
  bool isInAutoselectSearchSources(int32_t indexNumber, int32_t kind, const std::string& name, bool selectSelf,
                                   bool selectChildren) const;
  void autoSelectSearchSources(SearchSourceItem* node);

  // ---- Commands on the selected source (nothing without one)
  void removeSource();
  void disconnectSource();
  void resetLogin();
  // Whether each command applies to the selected source now.
  bool canRemoveSource() const;
  bool canDisconnectSource() const;
  bool canResetLogin() const;
  QAction* removeAction() const { return mRemoveAction; }
  QAction* disconnectAction() const { return mDisconnectAction; }
  QAction* resetLoginAction() const { return mResetLoginAction; }
  QAction* addSourceAction() const { return mAddSourceAction; }
  // Enables the commands for the selected row (the contextual menu calls it as it opens).
  void validateCommands();

  // Shows the nodes again: new rows, names, availability colours and check states.
  void reloadData();

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  QTreeWidgetItem* rowForNode(SearchSourceItem* node) const;
  QTreeWidgetItem* makeRow(SearchSourceItem* node);
  void forgetRows(SearchSourceItem* node);
  void refreshRow(SearchSourceItem* node, QTreeWidgetItem* row);
  SearchSourceItem* selectedNode() const;
  void applyChange(QVSourceRef source, bool removed, bool firstSource,
                   std::vector<SearchSourceItem*>& parentsToExpand);
  void userChangedCheck(QTreeWidgetItem* row);

  std::unique_ptr<SearchSourceItem> mRoot;
  std::unordered_map<SearchSourceItem*, QTreeWidgetItem*> mRows;
  std::vector<RestoreSrc> mRestoreSearchSources;
  bool mAtLeastOneSourceStoresContents = false;
  bool mUpdating = false;
  QAction* mRemoveAction = nullptr;
  QAction* mDisconnectAction = nullptr;
  QAction* mResetLoginAction = nullptr;
  QAction* mAddSourceAction = nullptr;
};
