/*
 * Runs the index management window, with a tree of sources on the left and a pane for the selected
 * one on the right. Engine events arrive in sourceNotificationCallback, which updates the
 * SettingItem tree through the outline model; selection changes arrive in
 * outlineViewSelectionDidChange, which ends the old pane and makes the next. Both then go through
 * getSelectedServerSettings and updateRemoveButton, which keep the selected source, its server,
 * the request tag and the enabled flags in step. Closing has two stages: windowWillClose applies
 * pending edits and sets mClosing, then a queued terminateAndRelease unregisters the controller
 * and schedules its deletion.
 */
#include "settings/SettingsController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "IndexManagementSupport.h"
#include "LibraryFolderAdvice.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/IndexManagementActions.h"
#include "settings/SettingItem.h"
#include "settings/SettingPane.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsControllerNotifier.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "shell/ShellWindows.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/FileContextual.h"
#include "toolkit/WindowFrameAutosave.h"

namespace {
SettingsController* sUniqueSettingsController = nullptr;

QString Admin(const char* key) { return QCoreApplication::translate("Admin", key); }

QPushButton* Button(const QString& title, const QString& accessibleName, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setAccessibleName(accessibleName);
  return button;
}

// Opening creates the controller on demand, while closing asks for an existing one, so a close
// request with no controller does nothing instead of building a window just to shut it.
class ShellIndexManagementOpener : public IndexManagementOpener {
public:
  void openIndexManagement() override {
    if (SettingsController* controller = SettingsController::getSettings(true)) controller->open();
  }
  void closeIndexManagement() override {
    if (SettingsController* controller = SettingsController::getSettings(false)) controller->close(false);
  }
};
}  // namespace

// Can return null even with create set: the constructor registers with the search center, so no
// controller is made while sSearchCenterRef is null.
SettingsController* SettingsController::getSettings(bool create) {
  if (!sUniqueSettingsController && create && sSearchCenterRef) sUniqueSettingsController = new SettingsController;
  return sUniqueSettingsController;
}

void SettingsController::installOpener() {
  IndexManagementOpener::install(std::make_unique<ShellIndexManagementOpener>());
}

// The order matters. The notifier drops events for controllers it does not list, so the listener
// is added before the engine registration. The actions object exists before buildWindow connects
// buttons to it, and the window exists before the selection is read from its table.
SettingsController::SettingsController() {
  LibraryFolderAdvice::reset();  // the folder advice may be given again
  SettingsControllerNotifier::shared().addListener(this);
  mRootItem = std::make_unique<SettingItem>(nullptr, SettingItem::kUnknown);
  mModel = new SettingsOutlineModel(mRootItem.get(), this, this);
  mActions = new IndexManagementActions(*this);
  buildWindow();
  // Cells read their values from the engine when painted, so a periodic refresh is enough to show
  // progress that comes without a source event.
  mRefreshSrcTimer = new QTimer(this);
  mRefreshSrcTimer->setInterval(kRefreshInterval);
  connect(mRefreshSrcTimer, &QTimer::timeout, this, &SettingsController::refreshSrcTimer);
  mRefreshSrcTimer->start();
  QVRegisterSourceNotification(sSearchCenterRef, &SettingsControllerNotifier::settingsSourceNotificationCallback,
                               this);
  // Nothing is selected yet, so this puts up the pane for the empty selection and leaves adding
  // disabled.
  getSelectedServerSettings();
  updateRemoveButton();
}

// Repeats part of terminateAndRelease for a controller destroyed without it; removing a listener
// twice has no effect. The window has no parent and is deleted here by hand, after the pane whose
// view it holds.
SettingsController::~SettingsController() {
  SettingsControllerNotifier::shared().removeListener(this);
  if (sUniqueSettingsController == this) sUniqueSettingsController = nullptr;
  mCurrentSettingPane.reset();
  delete mWnd;
}

void SettingsController::buildWindow() {
  auto* window = new QMainWindow;  // a window to the desktop and to screen readers
  mWnd = window;
  mWnd->setObjectName("Admin");
  mWnd->setWindowTitle(Admin("Indexes"));
  // The window is a plain QMainWindow, so its close and deactivate events are picked up by
  // eventFilter rather than by overrides.
  mWnd->installEventFilter(this);
  auto* central = new QWidget(window);
  window->setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  mSplitView = new BetterSplitView(Qt::Horizontal, central);
  layout->addWidget(mSplitView);

  auto* left = new QWidget(mSplitView);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(8, 8, 4, 8);
  mItemsTable = new QTreeView(left);
  mItemsTable->setObjectName("ItemsTable");
  mItemsTable->setAccessibleName(Admin("Servers and indexes"));
  mItemsTable->setModel(mModel);
  mItemsTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mItemsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mItemsTable->setDragEnabled(true);
  mItemsTable->setAcceptDrops(true);
  mItemsTable->setDropIndicatorShown(true);
  mItemsTable->setDragDropMode(QAbstractItemView::DragDrop);
  // After a drop that counts as a move, a Qt item view tries to remove the dragged rows itself.
  // Copy as the default avoids that, as moveIndex and the model already do the move.
  mItemsTable->setDefaultDropAction(Qt::CopyAction);
  mItemsTable->setContextMenuPolicy(Qt::CustomContextMenu);
  mItemsTable->header()->setStretchLastSection(false);
  mItemsTable->header()->setSectionResizeMode(SettingsOutlineModel::kName, QHeaderView::Stretch);
  mItemsTable->setColumnWidth(SettingsOutlineModel::kStatus, 110);
  mItemsTable->setColumnWidth(SettingsOutlineModel::kActivity, 140);
  leftLayout->addWidget(mItemsTable);
  auto* buttons = new QHBoxLayout;
  mNewButton = Button(Admin("New Index…"), Admin("New Index"), left);
  mOpenButton = Button(Admin("Add Index…"), Admin("Add Existing Index"), left);
  mCloseButton = Button(Admin("Close Index"), Admin("Close Index"), left);
  mDeleteButton = Button(Admin("Delete Index…"), Admin("Delete Index"), left);
  for (QPushButton* b : {mNewButton, mOpenButton, mCloseButton, mDeleteButton}) buttons->addWidget(b);
  buttons->addStretch(1);
  leftLayout->addLayout(buttons);
  connect(mNewButton, &QPushButton::clicked, mActions, &IndexManagementActions::newCollection);
  connect(mOpenButton, &QPushButton::clicked, mActions, &IndexManagementActions::openCollection);
  connect(mCloseButton, &QPushButton::clicked, mActions, &IndexManagementActions::closeCollection);
  connect(mDeleteButton, &QPushButton::clicked, mActions, &IndexManagementActions::deleteCollection);

  mContainerView = new QWidget(mSplitView);
  mContainerView->setObjectName("ContainerView");
  auto* containerLayout = new QVBoxLayout(mContainerView);
  containerLayout->setContentsMargins(0, 0, 0, 0);
  mSplitView->addWidget(left);
  mSplitView->addWidget(mContainerView);
  mSplitView->priorityDelegate().setPriority(1, 180, false, 0);
  mSplitView->priorityDelegate().setPriority(0, 672, false, 1);
  left->setMinimumWidth(180);
  mContainerView->setMinimumWidth(672);
  mSplitView->setStretchFactor(1, 1);
  mSplitView->setBetterAutosaveName("ManageIndicesSplit");

  // Without a restored frame the window gets a default size and is centred. The resize comes first
  // because the move uses the window's rect: on an available area of 1920 by 1080 at the origin
  // the centres are (959, 539) and (599, 349), so the window goes to (360, 190).
  if (!WindowFrameAutosave::setFrameAutosaveName(mWnd, "Admin")) {
    mWnd->resize(1200, 700);
    if (QScreen* screen = QGuiApplication::primaryScreen())
      mWnd->move(screen->availableGeometry().center() - mWnd->rect().center());
  }
  mSplitView->setSizes({480, 720});

  // The view gets its selection model from setModel, so this connection has to come after that
  // call; setting another model later would leave it attached to the old selection.
  connect(mItemsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SettingsController::outlineViewSelectionDidChange);
  connect(mItemsTable, &QTreeView::doubleClicked, this, &SettingsController::doubleClickItem);
  connect(mItemsTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex clicked = mItemsTable->indexAt(pos);
    // The menu's actions and enabled states concern the selection, so the row under the pointer is
    // selected before the menu is filled. A click on the empty area keeps the current selection.
    if (clicked.isValid()) selectItem(mModel->itemForIndex(clicked));
    QMenu menu(mItemsTable);
    populateContextualMenu(&menu);
    menu.exec(mItemsTable->viewport()->mapToGlobal(pos));
  });
}

void SettingsController::populateContextualMenu(QMenu* menu) {
  SettingItem* item = selectedItem();
  QVSourceInfos infos;
  // When this is false infos holds nothing read from the engine, so each later use of infos or of
  // item's source is guarded by it.
  const bool known = item && ReadSourceInfos(item->source(), &infos);
  auto add = [&](const QString& title, bool enabled, auto receiver, auto action) {
    QAction* entry = menu->addAction(title, receiver, action);
    entry->setEnabled(enabled);
  };
  add(Admin("New Index…"), mAddCollectionEnabled, mActions, &IndexManagementActions::newCollection);
  add(Admin("Add Index…"), mAddCollectionEnabled, mActions, &IndexManagementActions::openCollection);
  menu->addSeparator();
  add(Admin("Close Index"), mRemoveCollectionEnabled, mActions, &IndexManagementActions::closeCollection);
  add(Admin("Delete Index…"), mRemoveCollectionEnabled, mActions, &IndexManagementActions::deleteCollection);
  menu->addSeparator();
  add(Admin("Remove Server"), mRemoveSourceEnabled, mActions, &IndexManagementActions::removeServer);
  bool hasLogin = false;
  // A failing login query leaves the entry disabled instead of preventing the whole menu from
  // opening.
  try {
    hasLogin = known && QVHasSourcePersistentLogin(item->source());
  } catch (const HierarchicalException&) {
  }
  add(Admin("Forget Login"), hasLogin, mActions, &IndexManagementActions::resetLogin);
  add(Admin("Show in Folder"), known && infos.local && infos.kind == kQVSourceKindIndex,
      this, &SettingsController::doubleClickItem);
}

void SettingsController::open() {
  mWnd->show();
  mWnd->raise();
  mWnd->activateWindow();
}

// Both branches end in windowWillClose: the first through the Close event seen by eventFilter, the
// second directly, for a window that is hidden and need not be closed.
void SettingsController::close(bool perform) {
  if (perform || mWnd->isVisible()) mWnd->close();
  else windowWillClose();
}

bool SettingsController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mWnd) {
    // The filter runs before the window handles the event, so edits are applied while the window
    // is still up. Losing activation passes false to the pane's applyChanges, whereas closing and
    // selection changes pass true.
    if (event->type() == QEvent::Close) windowWillClose();
    else if (event->type() == QEvent::WindowDeactivate) applyChanges(false, false);
  }
  return QObject::eventFilter(watched, event);
}

SettingItem* SettingsController::selectedItem() const {
  const QModelIndexList rows = mItemsTable->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : mModel->itemForIndex(rows.first());
}

QVSourceRef SettingsController::selectedSource() const {
  SettingItem* item = selectedItem();
  return item ? item->source() : nullptr;
}

SettingItem* SettingsController::itemForSource(QVSourceRef source) const {
  return source ? mRootItem->findItemWithSearchSourceRef(source) : nullptr;
}

void SettingsController::selectItem(SettingItem* item) {
  const QModelIndex index = mModel->indexForItem(item);
  if (!index.isValid()) {
    mItemsTable->selectionModel()->clearSelection();
    return;
  }
  // Whole rows are selected because selectedItem relies on selectedRows, which leaves out rows
  // with some columns unselected. The current index follows so that keyboard navigation continues
  // from the same row.
  mItemsTable->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  mItemsTable->setCurrentIndex(index);
}

// Expects the name without its extension, which is appended after the engine has joined folder and
// name.
QString SettingsController::pathnameFromPath(const QString& folder, const QString& name) const {
  const char* joined = nullptr;
  QVConcatPathAndFilename(sSearchCenterRef, folder.toUtf8().constData(), name.toUtf8().constData(), &joined);
  return QString::fromUtf8(joined ? joined : "") + kPackageExtension;
}

// A server source carries its own settings handle, while an index has none and uses its parent's.
// The search goes one level up, and the result is null when the source or that parent cannot be
// read.
QVServerSettingsRef SettingsController::getServerForSource(QVSourceRef source) {
  QVSourceInfos infos;
  if (!ReadSourceInfos(source, &infos)) return nullptr;
  if (infos.serverSettings) return infos.serverSettings;
  QVSourceInfos parentInfos;
  if (!ReadSourceInfos(infos.parentSource, &parentInfos)) return nullptr;
  return parentInfos.serverSettings;
}

void SettingsController::applyChanges(bool apply, bool) {
  if (mCurrentSettingPane) mCurrentSettingPane->applyChanges(apply);
}

// ---- Engine events

void SettingsController::sourceNotificationCallback() {
  // One call drains all pending changes, so a later notification may find nothing left; changed
  // then stays false and the tree and selection are not touched. Once closing has begun, events
  // are ignored.
  if (!sSearchCenterRef || mClosing) return;
  bool changed = false;
  // The node to select after the loop, set when adoptNewSource claims a source. Selecting waits
  // until the queue is empty because a later change in the same pass may remove the node again.
  SettingItem* newNode = nullptr;
  QList<SettingItem*> toExpand;
  try {
    for (;;) {
      QVSourceRef source = nullptr;
      uint8_t removed = 0;
      QVGetSourceChange(sSearchCenterRef, this, &source, &removed);
      if (!source) break;
      QVSourceInfos infos;
      const bool known = ReadSourceInfos(source, &infos);
      // A source that can no longer be read is treated like a reported removal, as there is
      // nothing left to show for it.
      if (removed || !known) {
        changed = true;
        SettingItem* node = itemForSource(source);
        if (!node) continue;
        // Both newNode and toExpand are used after the loop, so the node about to be removed is
        // taken out of them first.
        if (node == newNode) newNode = nullptr;
        toExpand.removeAll(node);
        // The search covers the removed node's subtree, so removing a server also ends the pane of
        // one of its indexes. Clearing the selection runs outlineViewSelectionDidChange at once,
        // before the item goes.
        if (mCurrentSettingPane && mCurrentSettingPane->item() &&
            node->findItemWithSearchSourceRef(mCurrentSettingPane->item()->source()))
          mItemsTable->selectionModel()->clearSelection();  // ends the pane first
        mModel->removeItem(node);
        continue;
      }
      SettingItem* parentNode = infos.parentSource ? itemForSource(infos.parentSource) : mRootItem.get();
      if (!parentNode) continue;  // listed with a later event, once its server is
      // A source that is already listed keeps its node, so repeated events for it update the row
      // and do not add a second one.
      SettingItem* node = parentNode->findItemWithSearchSourceRef(source);
      if (!node) {
        node = mModel->appendItem(parentNode, source, SettingItem::kUnknown);
        if (!toExpand.contains(parentNode)) toExpand << parentNode;
        if (mActions->adoptNewSource(source, infos)) newNode = node;
      }
      // A running source is connected without waiting for the user to select it, unless its
      // attempt state is already above 1.
      if (infos.runState == kQVRunStateRunning && infos.availability == kQVAvailabilityNotConnected &&
          infos.connectionAttemptState <= 1)
        QVConnectSource(source, 1, false);
      // New nodes start as kUnknown. The outline model looks at this tag to decide what can be
      // dragged, so an index becomes draggable from here on.
      if (infos.kind == kQVSourceKindServer || infos.kind == kQVSourceKindIndex) node->setTag(infos.kind);
      changed = true;
      mActions->sourceChanged(source, infos);
    }
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("sourceNotificationCallback");
  }
  if (changed) {
    // The choice goes in order: a newly adopted source, the current selection, then the first
    // available top-level source. With nothing selected and two servers of which just the second
    // is available, the second gets selected. This also runs after an exception, so changes taken
    // in before the failure still appear.
    SettingItem* toSelect = newNode ? newNode : selectedItem();
    mModel->refresh();
    for (SettingItem* parent : toExpand) mItemsTable->expand(mModel->indexForItem(parent));
    if (!toSelect) {
      for (int i = 0; i < mRootItem->childCount() && !toSelect; ++i) {
        QVSourceInfos infos;
        if (ReadSourceInfos(mRootItem->child(i)->source(), &infos) && infos.availability == kQVAvailabilityAvailable)
          toSelect = mRootItem->child(i);
      }
    }
    if (toSelect && toSelect != selectedItem()) selectItem(toSelect);
  }
  if (mCurrentSettingPane) mCurrentSettingPane->updateStatus();
  updateRemoveButton();
  getSelectedServerSettings();
}

void SettingsController::listenServer(QVServerSettingsRef server, uint32_t tag) {
  // Accepts the answer to the latest request alone. If server A was asked with tag 5 and the
  // selection then moved to server B with tag 6, the late answer 5 fails this test and adding
  // stays disabled until 6 arrives.
  if (tag == mGetServerSettingsTag && server == mSelectedServer) {
    mSelectedServerSettingsReceived = true;
    mAddCollectionEnabled = true;
    SettingItem* item = selectedItem();
    QVSourceInfos infos;
    // An index pane was first loaded before these settings arrived, so it is loaded again now that
    // they can be read.
    if (item && mCurrentSettingPane && ReadSourceInfos(item->source(), &infos) && infos.kind == kQVSourceKindIndex)
      mCurrentSettingPane->load();
  }
  if (mCurrentSettingPane) mCurrentSettingPane->updateStatus();
  updateRemoveButton();
}

// ---- Selection and panes

void SettingsController::outlineViewSelectionDidChange() {
  // Applying edits or ending a pane may alter the selection again; such nested changes are
  // ignored, so a pane is not torn down twice.
  if (mChangingSelection) return;
  mChangingSelection = true;
  // mSelectedSource still names the previous selection here. If its server can no longer be found,
  // the stored handle is dropped before the old pane applies its edits.
  if (!getServerForSource(mSelectedSource)) mSelectedServer = nullptr;
  applyChanges(true, true);
  if (mCurrentSettingPane) {
    mCurrentSettingPane->terminateAndRelease();
    mCurrentSettingPane.reset();
  }
  // With the old pane gone, this also makes the pane for the new selection and puts its view in
  // place.
  getSelectedServerSettings();
  if (SettingItem* item = selectedItem()) {
    mItemsTable->expand(mModel->indexForItem(item));
    QVSourceInfos infos;
    try {
      if (item->source() && ReadSourceInfos(item->source(), &infos)) {
        QVUpdateSourceStatus(item->source());
        // A server is connected whatever its run state, an index just when it is running.
        if (infos.kind == kQVSourceKindServer ||
            (infos.kind == kQVSourceKindIndex && infos.runState == kQVRunStateRunning))
          QVConnectSource(item->source(), 1, false);
      }
    } catch (const HierarchicalException&) {
      ReportIndexManagementEngineError("outlineViewSelectionDidChange");
    }
    if (mSelectedServer && !mCurrentSettingPane) makePaneIfNeeded();
  } else {
    getSelectedServerSettings();
  }
  switchToSubview();
  updateRemoveButton();
  mChangingSelection = false;
}

void SettingsController::getSelectedServerSettings() {
  QVSourceRef source = selectedSource();
  QVServerSettingsRef server = getServerForSource(source);
  // Flags are reset on a real change of server or source and otherwise kept, because this also
  // runs after engine events, when the selection is usually the same. Adding stays off until
  // listenServer sees the new server's settings.
  if (server != mSelectedServer) {
    mSelectedServer = server;
    mAddCollectionEnabled = false;
    mSelectedServerSettingsReceived = false;
  }
  if (source != mSelectedSource) {
    mSelectedSource = source;
    mRemoveCollectionEnabled = false;
  }
  if (!server) {
    mGetServerSettingsTag = 0;
  } else {
    try {
      // Each call makes a new request and stores its tag, so answers to earlier requests no longer
      // match in listenServer. Tag 0 is stored when there is no request to wait for.
      mGetServerSettingsTag = QVGetServerSettings(server);
      if (SearchCenterController* shell = SearchCenterController::sharedInstance())
        shell->setServerListener(this, server, mGetServerSettingsTag);
    } catch (const HierarchicalException&) {
      mGetServerSettingsTag = 0;  // a remote server's settings are not reachable
    }
  }
  if (!mCurrentSettingPane) {
    makePaneIfNeeded();
    switchToSubview();
  }
}

void SettingsController::makePaneIfNeeded() {
  // Clearing the selection during closing would otherwise make a fresh pane for the empty
  // selection; mClosing prevents that.
  if (mCurrentSettingPane || mClosing) return;
  mCurrentSettingPane = SettingPane::newWithItem(selectedItem(), this);
  mCurrentSettingPane->load();
}

void SettingsController::switchToSubview() {
  QWidget* subview = mCurrentSettingPane ? mCurrentSettingPane->subview() : nullptr;
  if (subview == mCurrentSubview) return;
  if (mCurrentSubview) {
    mContainerView->layout()->removeWidget(mCurrentSubview);
    mCurrentSubview->hide();
    // Without a parent the old view is no longer destroyed along with the container.
    mCurrentSubview->setParent(nullptr);
  }
  if (subview) {
    subview->setParent(mContainerView);
    subview->resize(mContainerView->size());
    mContainerView->layout()->addWidget(subview);
    // Qt hides a widget when its parent changes, so the view has to be shown again. The layout is
    // reloaded afterwards, when the view has its place and size.
    subview->show();
    mCurrentSettingPane->reloadLayout();
  }
  mCurrentSubview = subview;
}

void SettingsController::updateRemoveButton() {
  QVSourceInfos infos;
  SettingItem* item = selectedItem();
  if (item && ReadSourceInfos(item->source(), &infos)) {
    // Closing and deleting are offered for an index in one of these three run states; in other
    // states both stay off. The context menu uses the same flags as the buttons.
    mRemoveCollectionEnabled = infos.kind == kQVSourceKindIndex &&
                               (infos.runState == kQVRunStateNotRunning || infos.runState == kQVRunStateRunning ||
                                infos.runState == kQVRunStateFailed);
    mRemoveSourceEnabled = infos.removable != 0;
  } else {
    mRemoveCollectionEnabled = mRemoveSourceEnabled = false;
  }
  mNewButton->setEnabled(mAddCollectionEnabled);
  mOpenButton->setEnabled(mAddCollectionEnabled);
  mCloseButton->setEnabled(mRemoveCollectionEnabled);
  mDeleteButton->setEnabled(mRemoveCollectionEnabled);
}

void SettingsController::refreshSrcTimer() {
  if (sSearchCenterRef) mModel->refresh();
}

void SettingsController::doubleClickItem() {
  const QString location = localIndexLocation(selectedItem());
  if (!location.isEmpty()) RevealInFinder(location);
}

// ---- Drags and drops

QString SettingsController::localIndexLocation(SettingItem* item) {
  QVSourceInfos infos;
  // An empty result means there is no folder to show: double-clicking then does nothing, and a
  // drag carries no file URL.
  if (!item || !ReadSourceInfos(item->source(), &infos) || !infos.local || infos.kind != kQVSourceKindIndex) return {};
  QVServerSettingsRef server = getServerForSource(item->source());
  if (!server) return {};
  try {
    const char *name = nullptr, *location = nullptr;
    if (!QVServerSettingsGetCollectionNameAndLocation(server, infos.indexNumber, &name, &location) || !location ||
        !name)
      return {};
    // The server settings hold the package's folder and name.
    return pathnameFromPath(QString::fromUtf8(location), QString::fromUtf8(name));
  } catch (const HierarchicalException&) {
    return {};  // the server's settings were not read yet
  }
}

bool SettingsController::moveIndex(SettingItem* item, int childIndex) {
  QVSourceInfos infos;
  QVServerSettingsRef server = getServerForSource(item->source());
  if (!server || !ReadSourceInfos(item->source(), &infos)) return false;
  const int from = item->row();
  const int count = item->parent()->childCount();
  // The stored position is where the index ends up (the engine takes it out first), kept
  // within the server's indexes.
  const int to = std::clamp(childIndex > from ? childIndex - 1 : childIndex, 0, count - 1);
  // A drop right before or right after the item changes nothing: for row 1, positions 1 and 2 both
  // give 1.
  if (to == from) return false;
  try {
    // The engine stores the order before the tree changes, so a failure leaves the rows as they
    // were.
    QVServerSettingsSetCollectionPositionIndex(server, infos.indexNumber, to);
    QVSaveServerSettings(server);
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("moveIndex");
    return false;
  }
  // moveItem takes the raw drop position and converts it itself. Moving row 1 of four to position
  // 3 gives 2 here and again there; passing 2 would be converted to 1 and nothing would move.
  return mModel->moveItem(item, childIndex);
}

bool SettingsController::addIndexPackages(const QStringList& paths) {
  // Packages go to the selected server, so a drop without one is refused. True means that the
  // paths were handed on, not that each index was added.
  if (!mSelectedServer) return false;
  for (const QString& path : paths) {
    QString folder, name;
    SplitPackagePath(path, kPackageExtension, &folder, &name);
    mActions->newCollectionWithPath(folder, name, false, true);
  }
  return true;
}

// ---- Closing

void SettingsController::windowWillClose() {
  if (mClosing) return;
  mClosing = true;  // no pane is made again from here on
  mWnd->setFocus();  // ends an edit in progress
  // Clearing an existing selection triggers the handler that applies and ends the pane. With
  // nothing selected no such signal comes, so the pane for the empty selection is ended directly.
  if (selectedItem()) {
    mItemsTable->selectionModel()->clearSelection();  // applies the pane's edits and ends it
  } else if (mCurrentSettingPane) {
    mCurrentSettingPane->applyChanges(true);
    mCurrentSettingPane->terminateAndRelease();
    mCurrentSettingPane.reset();
  }
  // Runs from the event loop, because this method may be inside the window's own close event,
  // which still needs the window.
  QTimer::singleShot(0, this, &SettingsController::terminateAndRelease);
}

void SettingsController::terminateAndRelease() {
  mRefreshSrcTimer->stop();
  if (mCurrentSettingPane) {
    mCurrentSettingPane->terminateAndRelease();
    mCurrentSettingPane.reset();
  }
  // The view lets go of the model while both still exist.
  mItemsTable->setModel(nullptr);
  if (sSearchCenterRef) QVUnregisterSourceNotification(sSearchCenterRef, this);
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->removeServerListener(this);
  // Events already queued for this controller are dropped from here on, since the notifier checks
  // its list before calling.
  SettingsControllerNotifier::shared().removeListener(this);
  // Cleared before the signal, so a receiver of closed() that asks for the settings gets a new
  // controller instead of this one. Deletion is deferred, which keeps this object valid while
  // receivers run.
  if (sUniqueSettingsController == this) sUniqueSettingsController = nullptr;
  emit closed();
  deleteLater();
}
