/*
 * Shows servers and indexes as a tree of checkboxes and tells a search which indexes are checked.
 * The SearchSourceItem nodes hold the check states; reloadData draws the rows from them, and mRows
 * links the two. Source changes arrive through readSourceChanges, clicks through userChangedCheck.
 * Sources that should be checked but can't be yet wait in mRestoreSearchSources, which
 * autoSelectSearchSources works off as they become available. After a change the ancestors are
 * recomputed before the rows are redrawn, and mUpdating keeps the redraw from being taken for a
 * click.
 */
#include "search/SearchSourceList.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPalette>
#include <QStyle>

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"
#include "shell/ServerDialogs.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
enum Role { SourceRole = Qt::UserRole };

QString Tr(const char* context, const char* english) { return QCoreApplication::translate(context, english); }

QVSourceInfos InfosOf(QVSourceRef source) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  return infos;
}

// An entry stands for a source of the same kind with the same name, or with the same index
// number (a renamed index). Servers have no index number (-1) and match by name only.
bool Matches(const SearchSourceList::RestoreSrc& entry, int32_t indexNumber, int32_t kind, const std::string& name) {
  if (entry.kind != kind) return false;
  return entry.name == name || (indexNumber >= 0 && entry.indexNumber == indexNumber);
}

// A state other than checked or mixed shows as an empty box.
Qt::CheckState QtState(int32_t state) {
  if (state == SearchSourceItem::kChecked) return Qt::Checked;
  if (state == SearchSourceItem::kMixed) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

// A guard that holds a flag for one scope and gives back its previous value.
struct FlagScope {
  bool& flag;
  bool previous;
  explicit FlagScope(bool& f) : flag(f), previous(f) { flag = true; }
  ~FlagScope() { flag = previous; }
};
}  // namespace

SearchSourceList::SearchSourceList(QWidget* parent)
    : QTreeWidget(parent), mRoot(std::make_unique<SearchSourceItem>(nullptr, nullptr)) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setObjectName("sourceList");
  setAccessibleName(Tr("SearchPanelController", "Indexes to search"));
  setFocusPolicy(Qt::NoFocus);  // the sources never take the keyboard from the query field
  // Qt sends itemChanged for changes made by code as well as for clicks, so the redraws in
  // reloadData are screened out by mUpdating.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int) {
    if (!mUpdating) userChangedCheck(row);
  });
  mAddSourceAction = new QAction(Tr("SearchPanelController", "Connect to Server…"), this);
  connect(mAddSourceAction, &QAction::triggered, this, [] {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->serverDialogs().connectServer();
  });
  mRemoveAction = new QAction(Tr("SearchPanelController", "Remove Server"), this);
  connect(mRemoveAction, &QAction::triggered, this, &SearchSourceList::removeSource);
  mDisconnectAction = new QAction(Tr("SearchPanelController", "Disconnect"), this);
  connect(mDisconnectAction, &QAction::triggered, this, &SearchSourceList::disconnectSource);
  mResetLoginAction = new QAction(Tr("SearchPanelController", "Reset Login…"), this);
  connect(mResetLoginAction, &QAction::triggered, this, &SearchSourceList::resetLogin);
  connect(this, &QTreeWidget::itemSelectionChanged, this, &SearchSourceList::validateCommands);
  // Comes last because it uses the three actions created above.
  validateCommands();
}

SearchSourceList::~SearchSourceList() = default;

// ---- the tree and its rows

SearchSourceItem* SearchSourceList::nodeForSource(QVSourceRef source) const {
  // The root node has a null source, so looking up null in the tree would return the root instead
  // of nothing.
  return source ? mRoot->findItemWithSearchSourceRef(source) : nullptr;
}

QTreeWidgetItem* SearchSourceList::rowForNode(SearchSourceItem* node) const {
  // The root has no row and gives null, which makeRow takes as the sign to add at the top level.
  auto it = mRows.find(node);
  return it == mRows.end() ? nullptr : it->second;
}

QTreeWidgetItem* SearchSourceList::itemForSource(QVSourceRef source) const { return rowForNode(nodeForSource(source)); }

// The parent's row must already exist, or the new row lands at the top level. The check state
// drawn here is provisional until reloadData copies the node's.
QTreeWidgetItem* SearchSourceList::makeRow(SearchSourceItem* node) {
  QTreeWidgetItem* parentRow = rowForNode(node->parent());
  auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(this);
  // The way back from a row to its node: userChangedCheck and selectedNode read this pointer and
  // look it up in the tree.
  row->setData(0, SourceRole, QVariant::fromValue<void*>(node->source()));
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, Qt::Unchecked);
  mRows[node] = row;
  return row;
}

// Takes the node and its descendants out of mRows. This must happen while the nodes still exist
// and before the row is deleted, since Qt deletes the child rows with it and reloadData would
// otherwise walk over dead pointers.
void SearchSourceList::forgetRows(SearchSourceItem* node) {
  mRows.erase(node);
  for (const auto& child : node->children()) forgetRows(child.get());
}

// Writes to the row and so sends itemChanged; the caller must have mUpdating set, as reloadData
// does.
void SearchSourceList::refreshRow(SearchSourceItem* node, QTreeWidgetItem* row) {
  const QVSourceInfos infos = InfosOf(node->source());
  row->setText(0, SearchCenterController::localizedSourceName(infos.name));
  row->setIcon(0, style()->standardIcon(infos.kind == kQVSourceKindServer ? QStyle::SP_ComputerIcon
                                                                           : QStyle::SP_DriveHDIcon));
  QPalette::ColorGroup group = QPalette::Active;
  if (infos.availability == kQVAvailabilityConnecting) group = QPalette::Disabled;
  QColor colour = palette().color(group, QPalette::Text);
  // Comes after the palette colour and replaces it: connecting sources look disabled, unconnected
  // ones grey, the others normal.
  if (infos.availability == kQVAvailabilityNotConnected) colour = QColor(Qt::gray);
  row->setForeground(0, colour);
  row->setCheckState(0, QtState(node->checkState()));
}

void SearchSourceList::reloadData() {
  // Restores the previous value at the end, so a redraw within another guarded scope doesn't lift
  // the guard too early.
  FlagScope updating(mUpdating);
  for (const auto& [node, row] : mRows) refreshRow(node, row);
}

void SearchSourceList::validateCommands() {
  mRemoveAction->setEnabled(canRemoveSource());
  mDisconnectAction->setEnabled(canDisconnectSource());
  mResetLoginAction->setEnabled(canResetLogin());
}

// ---- source changes

SearchSourceList::SourceCounts SearchSourceList::readSourceChanges(QVSearchCenterRef center, void* context) {
  SourceCounts counts;
  if (!center) return counts;
  // The first indexes to arrive while nothing is checked are checked once available.
  const bool firstSource = mRestoreSearchSources.empty() && flattenedSourceItemList(true, true, true).empty();
  std::vector<SearchSourceItem*> parentsToExpand;
  bool changed = false;
  for (;;) {
    QVSourceRef source = nullptr;
    uint8_t removed = 0;
    QVGetSourceChange(center, context, &source, &removed);
    if (!source) break;
    applyChange(source, removed != 0, firstSource, parentsToExpand);
    changed = true;
  }
  QVGetSyntheticSourceInfo(center, nullptr, &counts.launching, &counts.running, &counts.failed, nullptr);
  if (!changed) return counts;
  // Needed here as well, because the auto-selection below, which also redraws, is skipped when
  // nothing is waiting.
  reloadData();
  // Expanding waits until the batch is in, when the new parents have their child rows.
  for (SearchSourceItem* parent : parentsToExpand)
    if (QTreeWidgetItem* row = rowForNode(parent)) row->setExpanded(true);
  if (topLevelItemCount() > 0) topLevelItem(0)->setExpanded(true);
  if (!mRestoreSearchSources.empty()) autoSelectSearchSources(mRoot.get());
  validateCommands();
  return counts;
}

// Brings the tree in line with one reported source: removes it, adds it, or updates the one
// already listed. Rows aren't redrawn here for a mere update; readSourceChanges does that after
// the batch.
void SearchSourceList::applyChange(QVSourceRef source, bool removed, bool firstSource,
                                   std::vector<SearchSourceItem*>& parentsToExpand) {
  const QVSourceInfos infos = InfosOf(source);
  SearchSourceItem* parentNode = infos.parentSource ? mRoot->findItemWithSearchSourceRef(infos.parentSource) : mRoot.get();
  if (!parentNode) parentNode = mRoot.get();  // a parent not listed: shown at the top
  SearchSourceItem* node = parentNode->findItemWithSearchSourceRef(source);
  if (removed) {
    if (!node || node == mRoot.get()) return;
    // The node is about to be deleted, and readSourceChanges would still look it up in this list
    // after the loop.
    std::erase(parentsToExpand, node);
    QTreeWidgetItem* row = rowForNode(node);
    // The order matters: the map entries go while the nodes can still be walked, then the row with
    // its child rows, and last the node, which removeFromParent deletes.
    forgetRows(node);
    delete row;
    node->removeFromParent();
    return;
  }
  // Stays set once a source has stored contents, even if that source is removed later.
  if (infos.storesContents) mAtLeastOneSourceStoresContents = true;
  if (!node) {
    node = new SearchSourceItem(source, parentNode);
    makeRow(node);
    if (std::find(parentsToExpand.begin(), parentsToExpand.end(), parentNode) == parentsToExpand.end())
      parentsToExpand.push_back(parentNode);
    // Added directly, because addAutoselectSearchSources would walk the tree at once, in the
    // middle of the batch. The walk follows at the end of readSourceChanges.
    if (infos.ownsCheckState && firstSource)
      mRestoreSearchSources.push_back({infos.indexNumber, infos.kind, infos.name ? infos.name : "", true, false});
  }
  if (infos.ownsCheckState && infos.availability != kQVAvailabilityAvailable) {
    // Gone while checked: remembered, and checked again once it is back.
    if (node->checkState() == SearchSourceItem::kChecked)
      addAutoselectSearchSources(infos.indexNumber, infos.kind, infos.name ? infos.name : "", true, false);
    // Not explicit, so that setState leaves the entry just remembered in the list; an explicit
    // uncheck would erase it.
    setState(SearchSourceItem::kUnchecked, false, node, false);
  }
  updateStateOfSourceAndAncestors(node);
  if (parentNode->source()) {
    const QVSourceInfos parent = InfosOf(parentNode->source());
    // If the user checked the whole server, its indexes are to be checked as they arrive. Only the
    // server's selectChildren flag is asked for here; each index then gets an entry of its own
    // with selectSelf.
    if (isInAutoselectSearchSources(parent.indexNumber, parent.kind, parent.name ? parent.name : "", false, true))
      addAutoselectSearchSources(infos.indexNumber, infos.kind, infos.name ? infos.name : "", true, false);
  }
}

// ---- auto-select list

void SearchSourceList::addAutoselectSearchSources(int32_t indexNumber, int32_t kind, const std::string& name,
                                                  bool selectSelf, bool selectChildren) {
  for (RestoreSrc& entry : mRestoreSearchSources) {
    if (!Matches(entry, indexNumber, kind, name)) continue;
    // An existing entry only gains flags and never loses them here, so one source keeps one entry.
    // It also ends the call without a walk of the tree.
    if (selectSelf) entry.selectSelf = true;
    if (selectChildren) entry.selectChildren = true;
    return;
  }
  mRestoreSearchSources.push_back({indexNumber, kind, name, selectSelf, selectChildren});
  // A source that is already available is checked at once instead of at the next source change.
  autoSelectSearchSources(mRoot.get());
}

bool SearchSourceList::isInAutoselectSearchSources(int32_t indexNumber, int32_t kind, const std::string& name,
                                                   bool selectSelf, bool selectChildren) const {
  for (const RestoreSrc& entry : mRestoreSearchSources) {
    if (!Matches(entry, indexNumber, kind, name)) continue;
    // The first matching entry decides; later ones aren't looked at.
    return (selectSelf && entry.selectSelf) || (selectChildren && entry.selectChildren);
  }
  return false;
}

// Replaces the whole selection by a saved one. The old checks go first, then what is available now
// is checked, and the rest stays in the list until it appears.
void SearchSourceList::setAutoselectSearchSources(const std::vector<SavedSource>& sources) {
  unselectAllSearchSources(mRoot.get());
  mRestoreSearchSources.clear();
  for (const SavedSource& s : sources) mRestoreSearchSources.push_back({s.indexNumber, s.kind, s.name, true, false});
  autoSelectSearchSources(mRoot.get());
}

void SearchSourceList::unselectAllSearchSources(SearchSourceItem* node) {
  if (!node) return;
  // Sets the node directly, without the pending-list handling of setState.
  if (node->source()) node->setCheckState(SearchSourceItem::kUnchecked);
  for (const auto& child : node->children()) unselectAllSearchSources(child.get());
  // The rows are redrawn once, when the walk that began at the root is complete.
  if (node == mRoot.get()) reloadData();
}

// Walks the subtree and applies the waiting entries to the nodes they match. An index is checked
// only when available and its entry is then used up; a server that isn't connected gets a
// connection attempt first.
void SearchSourceList::autoSelectSearchSources(SearchSourceItem* node) {
  if (!node) return;
  if (node != mRoot.get() && node->source()) {
    const QVSourceInfos infos = InfosOf(node->source());
    const std::string name = infos.name ? infos.name : "";
    // The index moves on only when the entry stays. After an erase the next entry has moved to the
    // same place: with A, B, C and A erased, position 0 now holds B.
    for (size_t i = 0; i < mRestoreSearchSources.size();) {
      RestoreSrc& entry = mRestoreSearchSources[i];
      const bool available = infos.availability == kQVAvailabilityAvailable;
      if (!Matches(entry, infos.indexNumber, infos.kind, name) || !entry.selectSelf ||
          (infos.kind != kQVSourceKindServer && !available)) {
        ++i;
        continue;
      }
      if (infos.kind == kQVSourceKindServer && infos.availability == kQVAvailabilityNotConnected) {
        // Cleared before connecting, so that later walks pass over this entry and don't start
        // another attempt.
        entry.selectSelf = false;
        QVConnectSource(node->source(), 0, false);
      } else {
        node->setCheckState(SearchSourceItem::kChecked);
      }
      // An index is finished once checked, a server only once it has children; until then its
      // entry is kept.
      const bool done = infos.kind == kQVSourceKindIndex || (infos.kind == kQVSourceKindServer && !node->children().empty());
      if (done) mRestoreSearchSources.erase(mRestoreSearchSources.begin() + std::ptrdiff_t(i));
      else ++i;
      updateStateOfSourceAndAncestors(node);
      if (QTreeWidgetItem* row = rowForNode(node)) row->setExpanded(true);
    }
  }
  // The children of a node may change while it is walked (a connection that fails at once).
  for (size_t i = 0; i < node->children().size(); ++i) autoSelectSearchSources(node->children()[i].get());
  if (node == mRoot.get()) reloadData();
}

// ---- check states

void SearchSourceList::setState(int32_t state, bool explicitly, SearchSourceItem* node, bool ignoringUnavailable) {
  if (!node) return;
  bool childrenIgnoreUnavailable = false;
  if (QVSourceRef source = node->source()) {
    QVUpdateSourceStatus(source);
    const QVSourceInfos infos = InfosOf(source);
    const std::string name = infos.name ? infos.name : "";
    // When the user unchecks a source that is still waiting, its entry is withdrawn, or the source
    // would check itself again on becoming available.
    if (state == SearchSourceItem::kUnchecked && explicitly)
      std::erase_if(mRestoreSearchSources,
                    [&](const RestoreSrc& e) { return e.selectSelf && Matches(e, infos.indexNumber, infos.kind, name); });
    if (state == SearchSourceItem::kChecked) {
      childrenIgnoreUnavailable = true;
      // An index that isn't running isn't checked here. If the user starts it, it gets an entry in
      // the waiting list and autoSelectSearchSources checks it once it is available.
      if (infos.kind == kQVSourceKindIndex && infos.runState != kQVRunStateRunning) {
        const QString display = SearchCenterController::localizedSourceName(infos.name);
        int answer = 0;
        bool rebuild = false;
        if (infos.runState == kQVRunStateFailed) {
          answer = ModernRunAlertPanel(
              Tr("Setting", "The “%1” index previously failed to start. Do you want to rebuild it?").arg(display),
              QString(), Tr("Setting", "Start"), Tr("Setting", "Rebuild"), LocalizableTr::tr("Cancel"));
          // The panel returns 1 for the first button, 0 for the second and -1 for the third: here
          // Start, Rebuild and Cancel.
          rebuild = answer == 0;
        } else {
          answer = ModernRunAlertPanel(Tr("SearchPanelController", "The index “%1” is stopped").arg(display),
                                       QString(), Tr("Setting", "Start"), LocalizableTr::tr("Cancel"));
          if (answer == 0) answer = -1;  // the second button is Cancel here
        }
        if (answer != -1) {
          addAutoselectSearchSources(infos.indexNumber, infos.kind, name, true, false);
          QVLaunchSource(source, rebuild, 0, nullptr);
        }
      } else if (infos.kind == kQVSourceKindServer) {
        node->setCheckState(SearchSourceItem::kChecked);
        // Entered before connecting, so that applyChange finds the entry when the server's indexes
        // arrive.
        addAutoselectSearchSources(infos.indexNumber, kQVSourceKindServer, name, false, true);
        QVConnectSource(source, 0, false);
      } else if (infos.kind == kQVSourceKindIndex) {
        // An unavailable index is passed over when its server was checked, but checked and
        // connected when it was clicked itself.
        if (!ignoringUnavailable || infos.availability == kQVAvailabilityAvailable) {
          node->setCheckState(SearchSourceItem::kChecked);
          QVConnectSource(source, 0, false);
        }
      }
    } else {
      node->setCheckState(state);
    }
  }
  // The size is read again at each step because connecting or launching may change the children
  // during the walk.
  for (size_t i = 0; i < node->children().size(); ++i) {
    SearchSourceItem* child = node->children()[i].get();
    // Below a source being checked, unavailable indexes are passed over; when unchecking they are
    // included.
    setState(state, explicitly, child, state == SearchSourceItem::kChecked ? childrenIgnoreUnavailable : false);
  }
}

// Goes from the node up to the root and derives the state of each source that doesn't own one from
// its direct children. Going upwards matters, since a parent reads what was just set below it.
void SearchSourceList::updateStateOfSourceAndAncestors(SearchSourceItem* node) {
  for (SearchSourceItem* n = node; n; n = n->parent()) {
    if (!n->source() || InfosOf(n->source()).ownsCheckState) continue;
    int checked = 0, partly = 0;
    for (const auto& child : n->children()) {
      if (child->checkState() == SearchSourceItem::kChecked) ++checked;
      else if (child->checkState() == SearchSourceItem::kMixed) ++partly;
    }
    const size_t count = n->children().size();
    // Of three children, three checked give checked, two give mixed, and a single mixed one also
    // gives mixed. With none checked or mixed, or without children, the result is unchecked.
    if (count > 0 && size_t(checked) == count) n->setCheckState(SearchSourceItem::kChecked);
    else if (checked + partly > 0) n->setCheckState(SearchSourceItem::kMixed);
    else n->setCheckState(SearchSourceItem::kUnchecked);
  }
}

void SearchSourceList::clickSourceCheckbox(SearchSourceItem* node) {
  if (!node || !node->source()) return;
  // A mixed box counts as on, so a click on it clears the whole branch.
  const bool on = node->checkState() == SearchSourceItem::kChecked || node->checkState() == SearchSourceItem::kMixed;
  setState(on ? SearchSourceItem::kUnchecked : SearchSourceItem::kChecked, true, node, false);
  updateStateOfSourceAndAncestors(node);
  // Redraws from the nodes, so if the user cancelled the start panel the box Qt has just ticked is
  // empty again.
  reloadData();
}

void SearchSourceList::userChangedCheck(QTreeWidgetItem* row) {
  SearchSourceItem* node = nodeForSource(static_cast<QVSourceRef>(row->data(0, SourceRole).value<void*>()));
  if (!node) return;
  // The box shows the node again whatever Qt made of the click (a click never makes "mixed").
  if (QtState(node->checkState()) == row->checkState(0)) return;
  clickSourceCheckbox(node);
}

// ---- reading the tree

std::vector<SearchSourceItem*> SearchSourceList::flattenedSourceItemList(bool servers, bool collections,
                                                                         bool onlyChecked) const {
  std::vector<SearchSourceItem*> list;
  // A std::function, because the lambda calls itself. A parent is listed before its children, and
  // the root is passed over as it has no source.
  std::function<void(SearchSourceItem*)> add = [&](SearchSourceItem* node) {
    if (node->source()) {
      const int32_t kind = InfosOf(node->source()).kind;
      if (((servers && kind == kQVSourceKindServer) || (collections && kind == kQVSourceKindIndex)) &&
          (!onlyChecked || node->checkState() == SearchSourceItem::kChecked))
        list.push_back(node);
    }
    for (const auto& child : node->children()) add(child.get());
  };
  add(mRoot.get());
  return list;
}

std::vector<QVSourceRef> SearchSourceList::checkedSources() const {
  std::vector<QVSourceRef> sources;
  // The engine searches indexes: a server's box only follows its indexes' boxes.
  for (SearchSourceItem* node : flattenedSourceItemList(false, true, true)) sources.push_back(node->source());
  return sources;
}

// Checks what can be searched right now, without panels or connections, unlike setState. Returns
// true only if something was newly checked, which tells performSearch whether another setup makes
// sense.
bool SearchSourceList::checkEveryAvailableIndex() {
  bool checked = false;
  for (SearchSourceItem* node : flattenedSourceItemList(true, true, false)) {
    if (node->checkState() == SearchSourceItem::kChecked) continue;
    const QVSourceInfos infos = InfosOf(node->source());
    // Sources whose state follows their children are skipped here; updateStateOfSourceAndAncestors
    // sets them.
    if (!infos.ownsCheckState || infos.availability != kQVAvailabilityAvailable) continue;
    node->setCheckState(SearchSourceItem::kChecked);
    updateStateOfSourceAndAncestors(node);
    checked = true;
  }
  if (checked) reloadData();
  return checked;
}

int SearchSourceList::launchingCount() const {
  int count = 0;
  for (SearchSourceItem* node : flattenedSourceItemList(false, true, false))
    if (InfosOf(node->source()).runState == kQVRunStateLaunching) ++count;
  return count;
}

// ---- commands

SearchSourceItem* SearchSourceList::selectedNode() const {
  const QList<QTreeWidgetItem*> rows = selectedItems();
  if (rows.isEmpty()) return nullptr;
  // Looked up in the tree rather than trusted from the row, so a source no longer listed gives
  // null.
  return nodeForSource(static_cast<QVSourceRef>(rows.front()->data(0, SourceRole).value<void*>()));
}

bool SearchSourceList::canRemoveSource() const {
  SearchSourceItem* node = selectedNode();
  return node && InfosOf(node->source()).removable;
}

bool SearchSourceList::canDisconnectSource() const {
  SearchSourceItem* node = selectedNode();
  return node && InfosOf(node->source()).availability == kQVAvailabilityAvailable;
}

bool SearchSourceList::canResetLogin() const {
  SearchSourceItem* node = selectedNode();
  return node && QVHasSourcePersistentLogin(node->source());
}

void SearchSourceList::removeSource() {
  // Tested again, as the source may have changed since the action was enabled. The row itself goes
  // when readSourceChanges reports the removal.
  if (canRemoveSource()) QVRemoveSource(selectedNode()->source());
}

void SearchSourceList::disconnectSource() {
  if (canDisconnectSource()) QVDisconnectSource(selectedNode()->source(), 1);
}

void SearchSourceList::resetLogin() {
  if (!canResetLogin()) return;
  // Taken before the panel opens, so that the reset applies to the source named in the question
  // even if the selection changes meanwhile.
  QVSourceRef source = selectedNode()->source();
  const QString name = SearchCenterController::localizedSourceName(InfosOf(source).name);
  const int answer = ModernRunAlertPanel(
      Tr("SearchPanelController", "Do you want to clear the saved login and password for the server “%1”?").arg(name),
      Tr("SearchPanelController", "You will be prompted again the next time you connect."),
      Tr("SearchPanelController", "Clear"), LocalizableTr::tr("Cancel"));
  if (answer == 1) QVSetSourceLogin(source, "", "", "", false);
}

void SearchSourceList::contextMenuEvent(QContextMenuEvent* event) {
  // The clicked row becomes the only selected one, so that the commands act on it.
  if (QTreeWidgetItem* row = itemAt(event->pos())) setCurrentItem(row);
  // Needed even after selecting the row: if it was already selected no signal comes, though its
  // availability may have changed. A click beside the rows keeps the old selection.
  validateCommands();
  QMenu menu(this);
  menu.addAction(mAddSourceAction);
  menu.addSeparator();
  menu.addAction(mDisconnectAction);
  menu.addAction(mResetLoginAction);
  menu.addAction(mRemoveAction);
  menu.exec(event->globalPos());
}
