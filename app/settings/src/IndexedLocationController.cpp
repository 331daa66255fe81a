/*
 * Edits what an index covers: its locations, the folders ignored in them, and the ignored files.
 * loadCollection only sends a request; the answer comes back through listenCollection, whose tag
 * tells settings from the list of hogs, and receiveSettings then fills the tables. Edits stay in
 * the table rows until applyChangesForCollection writes them to the engine. Writing is barred
 * between a load and its answer, because the tables still hold the previous rows then. Rows for
 * predefined locations remember their engine positions, and the write depends on these.
 */
#include "settings/IndexedLocationController.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QDialog>
#include <QTimer>
#include <QMenu>
#include <QToolButton>

#include "IndexedLocationPrivileges.h"
#include "SettingsStrings.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/BlacklistTable.h"
#include "settings/HogsTable.h"
#include "settings/RemoteFilesTable.h"
#include "shell/SearchCenterController.h"
#include "toolkit/FilesTableColumns.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
QString FromUTF8(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

IndexedLocationController::IndexedLocationController(QObject* parent)
    : QObject(parent),
      mUi(IndexedLocations()),
      mView(mUi.view),
      mPrivileges(new IndexedLocationPrivileges(this)) {
  connect(mPrivileges, &IndexedLocationPrivileges::checkDue, this, &IndexedLocationController::checkPrivilegePaths);
  // A host that deletes the view with its own widgets ends the editor's work with it.
  connect(mView, &QObject::destroyed, this, &IndexedLocationController::terminateAndRelease);
  wireTables();
}

// The shell may be gone already at exit, hence the test. The view is deleted here only while it
// has no parent; otherwise Qt deletes it together with that parent.
IndexedLocationController::~IndexedLocationController() {
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->removeCollectionListener(this);
  if (mView && !mView->parent()) delete mView.data();
}

// One-time set-up of the tables: who answers for them, what each accepts, and which signals lead
// where. Options are read into a copy, changed and set again, so changing the copy alone has no
// effect.
void IndexedLocationController::wireTables() {
  for (uint32_t type : TypeItem::offeredTypes()) mTypeItems.append(TypeItem::itemChecked(true, type));
  mUi.mTypesTable->setClient(this);
  mUi.mTypesTable->setItems(mTypeItems);

  RemoteFilesTable* locations = mUi.mLocationsTable;
  locations->setClient(this);
  FilesTableOptions locationOptions = locations->options();
  locationOptions.acceptAliases = true;
  locationOptions.acceptDiskImages = true;
  locationOptions.usePreviewForIcons = true;
  locations->setOptions(locationOptions);
  locations->columns().setShowCheckboxes(true);
  // Ticking a location changes which folders are indexed, so their access has to be checked again.
  connect(locations, &FilesTable::checkboxToggled, this, [this] { mPrivileges->scheduleCheck(); });
  locations->setAddRemoveButtons(mUi.mLocationsSegments->segment(IndexedLocationsView::kAddSegment),
                                 mUi.mLocationsSegments->segment(IndexedLocationsView::kRemoveSegment));
  connect(mUi.mLocationsSegments, &SegmentedControlWithMenu::segmentClicked, this,
          &IndexedLocationController::locationsAction);
  connect(locations->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &IndexedLocationController::tableViewSelectionDidChange);

  mUi.mIgnoredFoldersTable->setClient(this);
  BlacklistTable* blacklist = mUi.mBlackListTable;
  FilesTableOptions blacklistOptions = blacklist->options();
  blacklistOptions.acceptFiles = true;
  blacklistOptions.acceptPackages = true;
  blacklistOptions.acceptFolders = false;
  blacklist->setOptions(blacklistOptions);
  blacklist->columns().setShowStatusIcons(true);
  // This table only displays the engine's answer: it accepts no files, folders or packages, cannot
  // be edited, and keeps a path that occurs twice.
  HogsTable* hogs = mUi.mHogsTable;
  FilesTableOptions hogsOptions = hogs->options();
  hogsOptions.acceptFiles = false;
  hogsOptions.acceptFolders = false;
  hogsOptions.acceptPackages = false;
  hogsOptions.allowsDuplicates = true;
  hogsOptions.editable = false;
  hogs->setOptions(hogsOptions);
  hogs->columns().setShowRanks(true);

  connect(mUi.mChooseButton, &QPushButton::clicked, this, &IndexedLocationController::setPath);
  connect(mUi.mIndexHiddenPopupButton->menu(), &QMenu::triggered, this, &IndexedLocationController::toggleHidden);
  connect(mUi.mBlackListOK, &QPushButton::clicked, mUi.mBlackListSheet, &QDialog::accept);
  connect(mUi.mHogsOK, &QPushButton::clicked, mUi.mHogsSheet, &QDialog::accept);
  tableViewSelectionDidChange();
}

QWidget* IndexedLocationController::view() const { return mView; }
// True from the arrival of the settings until the next loadCollection.
bool IndexedLocationController::loaded() const { return mAllowApplyChanges; }
QString IndexedLocationController::commonIndexedFoldersAncestor() const { return mCommonIndexedFoldersAncestor; }

// Starts loading and returns before the settings are there. Without infos the collection is taken
// as this machine's own index. Calling it again replaces the earlier request: its tag no longer
// matches, so a late answer is not read as settings.
void IndexedLocationController::loadCollection(QVCollectionRef collection, const QVSourceInfos* infos) {
  // Lowered first: until the answer comes, the tables show the previous collection's rows, which
  // must not be written into this one.
  mAllowApplyChanges = false;
  QString sourceName;
  if (infos) {
    sourceName = SearchCenterController::localizedSourceName(infos->name);
    mSourceIsLocal = infos->local != 0;
    // Null for a local index, so a null server is what tells the tables and the privilege check
    // that paths are on this machine.
    mSourceServer = mSourceIsLocal ? nullptr : infos->serverSettings;
  } else {
    sourceName = SearchCenterController::localizedSourceName(kQVLocalIndexName);
    mSourceIsLocal = true;
    mSourceServer = nullptr;
  }
  // The casts give the list one element type, which the loop needs in order to deduce it from
  // tables of different classes.
  for (RemoteFilesTable* table :
       {mUi.mLocationsTable, mUi.mIgnoredFoldersTable, static_cast<RemoteFilesTable*>(mUi.mBlackListTable),
        static_cast<RemoteFilesTable*>(mUi.mHogsTable)})
    table->setRemoteServer(mSourceServer);
  mCurrentLocation.reset();
  mUi.mSpinningIndicator->setVisible(true);
  mGetSettingsTag = QVGetCollectionSettings(collection);
  SearchCenterController::sharedInstance()->setCollectionListener(this, collection, mGetSettingsTag);
  mCollection = collection;
  mPrivileges->watch(collection, sourceName, mSourceServer);
}

void IndexedLocationController::listenCollection(QVCollectionRef collection, uint32_t tag, bool success) {
  // Drops an answer for a collection that has since been replaced, or one that arrives after the
  // view was deleted.
  if (collection != mCollection || !mView) return;
  // A failed settings answer does not open the editor for writing. The hogs answer is passed on
  // without looking at success, so that its spinner stops in either case.
  if (tag == mGetSettingsTag && success)
    receiveSettings();
  else if (tag == mGetHogsTag)
    receiveHogs();
}

// Fills the editor from the settings that have arrived. Rows are read completely before the table
// gets them, and the common ancestor is worked out from the enabled locations alone.
void IndexedLocationController::receiveSettings() {
  mUi.mSpinningIndicator->setVisible(false);
  mAllowApplyChanges = true;
  readBlacklist();
  QStringList enabledPaths;
  const QVector<FilesTableItemPtr> rows = readLocations(&enabledPaths);
  mCommonIndexedFoldersAncestor = computeCommonAncestorForPaths(enabledPaths);
  // The table's rows are about to be replaced, so the row in hand is let go before that.
  mCurrentLocation.reset();
  mUi.mLocationsTable->setItems(rows);
  tableViewSelectionDidChange();  // the reload dropped the selection
  checkPrivilegePaths();
}

// Merges the engine's two lists into one table: files ignored automatically, which get a status
// icon, then those added by hand, which get none. writeBlacklist uses that icon to sort them back
// into their lists.
void IndexedLocationController::readBlacklist() {
  int32_t count = 0;
  QVCollectionSettingsCountIgnoredFiles(mCollection, &count, &mIgnoredFilesNewChangeCount,
                                        &mIgnoredFilesOldChangeCount);
  checkBlacklistChangeCount();
  QVector<FilesTableItemPtr> rows;
  for (int32_t i = 0; i < count; ++i) {
    const char* path = nullptr;
    if (!QVCollectionSettingsGetIgnoredFile(mCollection, i, &path)) break;
    rows.append(FilesTableItem::itemWithPath(FromUTF8(path), BlacklistTable::automaticMark()));
  }
  const int32_t manual = QVCollectionSettingsCountManualIgnoredFiles(mCollection);
  for (int32_t i = 0; i < manual; ++i) {
    const char* path = nullptr;
    if (!QVCollectionSettingsGetManualIgnoredFile(mCollection, i, &path)) break;
    rows.append(FilesTableItem::itemWithPath(FromUTF8(path)));
  }
  mUi.mBlackListTable->setItems(rows);
}

// Turns the engine's flat list of locations into table rows. Positions with the same definition ID
// share a row: if 0 and 2 have one ID, the row's mLocationIndexes is [0, 2] and its path and
// options are those of position 0. A position without an ID becomes a custom folder row of its
// own. Paths of enabled positions go to enabledPaths, one for each position.
QVector<FilesTableItemPtr> IndexedLocationController::readLocations(QStringList* enabledPaths) {
  QVector<FilesTableItemPtr> rows{
      IndexedLocation::separatorWithTitle(CollectionSettingsTr::tr("Predefined locations:"))};
  bool customMade = false;
  const int32_t count = QVCollectionSettingsCountIndexedLocations(mCollection);
  for (int32_t position = 0; position < count; ++position) {
    bool enabled = false, onlyNames = false;
    const char *defID = nullptr, *label = nullptr, *comments = nullptr, *icon = nullptr, *path = nullptr;
    int32_t ignoredCount = 0, fileTypes = 0, invisibleFlags = 0;
    if (!QVCollectionSettingsIndexedLocationGetInfo(mCollection, position, &enabled, &defID, &label, &comments, &icon,
                                                    &path, &ignoredCount, &fileTypes, &invisibleFlags, &onlyNames))
      continue;
    const QString locationPath = FromUTF8(path);
    if (enabled) enabledPaths->append(localPath(locationPath));
    const auto whatIsIndexed = [&](IndexedLocation& row) {
      row.mFileTypes = uint32_t(fileTypes);
      row.mIndexInvisibleFlags = uint32_t(invisibleFlags);
      row.mOnlyIndexFilenameWhenIndexingContent = onlyNames;
    };
    const QByteArray id(defID ? defID : "");
    if (id.isEmpty()) {
      // The heading goes in before the first custom folder. When there is none, the line after the
      // loop adds it, so the section is there in either case.
      if (!customMade) rows.append(IndexedLocation::separatorWithTitle(CollectionSettingsTr::tr("Custom folders:")));
      customMade = true;
      IndexedLocationPtr row = IndexedLocation::indexedLocationWithPath(locationPath);
      row->mSelected = enabled;
      readIgnoredFolders(position, ignoredCount, *row);
      whatIsIndexed(*row);
      rows.append(row);
      continue;
    }
    IndexedLocation* existing = nullptr;
    for (const FilesTableItemPtr& item : rows) {
      // The cast holds because every row in this list is built as an IndexedLocation. Headings
      // carry an ID too, so they are passed over explicitly.
      auto* location = static_cast<IndexedLocation*>(item.get());
      if (!location->mIsSeparator && location->mQVDefID.toUtf8() == id) existing = location;
    }
    if (!existing) {
      // A definition's icon names a file here (there is no application registry to look a
      // bundle identifier up in); a leading "~" is the home folder.
      const QString iconPath = localPath(FromUTF8(icon));
      // A missing or empty label becomes a null string, not an empty one;
      // IndexedLocation::signature tells the two apart.
      const QString labelText = label && *label ? FromUTF8(label) : QString();
      IndexedLocationPtr row =
          IndexedLocation::indexedLocationWithQVDefID(QString::fromUtf8(id), FromUTF8(comments), locationPath,
                                                      labelText, iconPath.isEmpty() ? QString() : iconPath, enabled);
      whatIsIndexed(*row);
      row->mRemovable = false;
      rows.append(row);
      // The pointer stays good after the vector grows, since the vector holds shared pointers and
      // the row itself does not move.
      existing = row.get();
    }
    existing->mLocationIndexes.append(position);
  }
  if (!customMade) rows.append(IndexedLocation::separatorWithTitle(CollectionSettingsTr::tr("Custom folders:")));
  return rows;
}

// A folder that cannot be read is left out and the rest are still taken.
void IndexedLocationController::readIgnoredFolders(int32_t position, int32_t count, IndexedLocation& row) {
  for (int32_t i = 0; i < count; ++i) {
    const char* path = nullptr;
    if (QVCollectionSettingsIndexedLocationGetIgnoredFolder(mCollection, position, i, &path))
      row.mIgnoredFolders.append(FromUTF8(path));
  }
}

// Finds the deepest folder containing all the paths, comparing whole components. "/data/ab" and
// "/data/abc" give "/data", not "/data/ab". One path gives itself, and no paths give "/". Paths
// must be absolute, as the first character is dropped as the leading slash.
QString IndexedLocationController::computeCommonAncestorForPaths(const QStringList& paths) {
  QStringList candidate;
  for (int i = 0; i < paths.size(); ++i) {
    const QStringList components = paths[i].mid(1).split(u'/');
    if (i == 0) {
      candidate = components;
      continue;
    }
    // Cut to the shorter length first, so that components[k] below stays in range.
    if (candidate.size() > components.size()) candidate = candidate.mid(0, components.size());
    // Runs from the end to the front, cutting at each difference, so the one nearest the root
    // decides. With [Users, a, Docs] and [Users, b, Docs], k = 2 matches, k = 1 cuts the list to
    // [Users], and k = 0 matches.
    for (int k = int(candidate.size()) - 1; k >= 0; --k)
      if (candidate[k] != components[k]) candidate = candidate.mid(0, k);
  }
  return QStringLiteral("/") + candidate.join(u'/');
}

// Writes the edits to the engine, and does nothing until the settings have arrived. The collection
// passed in becomes the current one, so later answers are matched against it.
void IndexedLocationController::applyChangesForCollection(QVCollectionRef collection) {
  if (!mAllowApplyChanges) return;
  mCollection = collection;
  if (mUi.mLocationsTable->selectedRowIndexes().size() == 1) tableViewSelectionDidChange();
  QStringList enabledPaths;
  writeBlacklist();
  writeLocations(&enabledPaths);
  mCommonIndexedFoldersAncestor = computeCommonAncestorForPaths(enabledPaths);
}

// Skipped when the list was not edited. Otherwise both engine lists are emptied and built again
// from the table, in its order.
void IndexedLocationController::writeBlacklist() {
  BlacklistTable* table = mUi.mBlackListTable;
  if (!table->hasFileListChanged()) return;
  int32_t automatic = 0;
  QVCollectionSettingsCountIgnoredFiles(mCollection, &automatic, nullptr, nullptr);
  QVCollectionSettingsRemoveIgnoredFiles(mCollection, 0, automatic);
  const int32_t manual = QVCollectionSettingsCountManualIgnoredFiles(mCollection);
  QVCollectionSettingsRemoveManualIgnoredFiles(mCollection, 0, manual);
  for (const FilesTableItemPtr& row : table->getItems()) {
    const QByteArray path = row->mPath.toUtf8();
    // A row with a status icon came from the automatic list and goes back there; a row without one
    // was added by hand.
    if (!row->mStatusIcon.isNull())
      QVCollectionSettingsAddIgnoredFile(mCollection, path.constData());
    else
      QVCollectionSettingsAddManualIgnoredFile(mCollection, path.constData());
  }
  // Cleared after the write, so that the next apply does not rebuild unchanged lists.
  table->setFileListChanged(false);
}

// Writes predefined rows back to the positions they came from and custom folders to the positions
// after them, then trims what is left. With predefined positions 0 to 2 and a count of 5, keeping
// one custom folder writes position 3 and removes 4. Three custom folders write 3 and 4 and append
// 5. Predefined rows must come first in the table, because they settle where the custom ones
// begin.
void IndexedLocationController::writeLocations(QStringList* enabledPaths) {
  int32_t count = QVCollectionSettingsCountIndexedLocations(mCollection);
  int32_t next = 0;
  for (const FilesTableItemPtr& item : mUi.mLocationsTable->getItems()) {
    auto& row = static_cast<IndexedLocation&>(*item);
    if (row.mIsSeparator) continue;
    if (!row.isCustomFolder()) {
      for (int32_t k : row.mLocationIndexes) {
        // Ends up one past the highest predefined position, where the first custom folder goes.
        next = std::max(next, k + 1);
        QVCollectionSettingsIndexedLocationSetEnabled(mCollection, k, row.mSelected, int32_t(row.mFileTypes),
                                                      int32_t(row.mIndexInvisibleFlags),
                                                      row.mOnlyIndexFilenameWhenIndexingContent);
        const char* path = nullptr;
        // The path is read from the engine because a row has a single path while its positions may
        // have different ones.
        if (row.mSelected &&
            QVCollectionSettingsIndexedLocationGetInfo(mCollection, k, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       &path, nullptr, nullptr, nullptr, nullptr))
          enabledPaths->append(localPath(FromUTF8(path)));
      }
      continue;
    }
    // Every custom row past the old end appends a position of its own.
    if (next >= count) QVCollectionSettingsAddIndexedLocation(mCollection);
    QVCollectionSettingsIndexedLocationSetInfo(mCollection, next, row.mSelected, row.mPath.toUtf8().constData(),
                                               int32_t(row.mFileTypes), int32_t(row.mIndexInvisibleFlags),
                                               row.mOnlyIndexFilenameWhenIndexingContent);
    if (row.mSelected) enabledPaths->append(localPath(row.mPath));
    std::vector<std::string> folders;
    for (const QString& folder : row.mIgnoredFolders) folders.push_back(folder.toStdString());
    // Replaces the whole list, so that a position reused by another folder does not keep the
    // ignored folders of the one before.
    QVCollectionSettingsIndexedLocationSetIgnoredFolders(mCollection, next, folders);
    ++next;
  }
  while (count > next) QVCollectionSettingsRemoveIndexedLocation(mCollection, --count);
}

void IndexedLocationController::blackListOpen() { mUi.mBlackListSheet->open(); }

// Opens the sheet empty and asks the engine for the documents; the rows come later through
// listenCollection. Without a collection the sheet simply stays empty. Opening it again makes a
// new tag, so the answer to the earlier request is passed over.
void IndexedLocationController::hogsOpen() {
  mUi.mHogsTable->setItems({});
  mUi.mHogsSheet->open();
  if (!mCollection) return;
  mUi.mHogsSpinner->setVisible(true);
  mGetHogsTag = QVRequestGarbageDocuments(mCollection, kMaxHogs);
  SearchCenterController::sharedInstance()->setCollectionListener(this, mCollection, mGetHogsTag);
}

// Keeps the order it is given and stops at kMaxHogs rows, even if more documents were handed in.
QVector<FilesTableItemPtr> IndexedLocationController::hogsRowsForDocuments(
    const std::vector<QVGarbageDocument>& documents) {
  QVector<FilesTableItemPtr> rows;
  for (const QVGarbageDocument& document : documents) {
    if (rows.size() == kMaxHogs) break;
    rows.append(FilesTableItem::itemWithPath(QString::fromStdString(document.path), document.rank));
  }
  return rows;
}

// The spinner stops even when no documents can be fetched; the table then stays empty, as hogsOpen
// left it.
void IndexedLocationController::receiveHogs() {
  mUi.mHogsSpinner->setVisible(false);
  std::vector<QVGarbageDocument> documents;
  if (QVGetGarbageDocuments(mCollection, &documents)) mUi.mHogsTable->setItems(hogsRowsForDocuments(documents));
}

void IndexedLocationController::didSelectTabView() { checkBlacklistChangeCount(); }

// Ends the privilege checks and the wait for engine answers. It also runs when the view is
// destroyed, so it must not touch the view's widgets.
void IndexedLocationController::terminateAndRelease() {
  mPrivileges->stop();
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->removeCollectionListener(this);
}

// Supplies the row for a path added to the locations table, which needs an IndexedLocation because
// the other methods cast its rows to that type. The new folder starts ticked, as
// indexedLocationWithPath makes it. Other tables get null.
FilesTableItemPtr IndexedLocationController::filesTableItemWithPath(FilesTable* table, const QString& path) {
  if (table != mUi.mLocationsTable) return nullptr;
  IndexedLocationPtr row = IndexedLocation::indexedLocationWithPath(path);
  row->mFileTypes = IndexedLocation::kUserFolderFileTypes;
  return row;
}

void IndexedLocationController::filesTableChanged(FilesTable* table) {
  if (table == mUi.mLocationsTable) mPrivileges->scheduleCheck();
}

// Expands the home folder only for a local index, since "~" on another machine is not this user's
// home. With the home "/home/u", "~/Docs" becomes "/home/u/Docs": mid(1) drops the tilde and keeps
// the slash. A form such as "~bob/Docs" is left as it is.
QString IndexedLocationController::localPath(const QString& path) const {
  if (!mSourceIsLocal) return path;
  if (path == u"~") return QDir::homePath();
  if (path.startsWith(QStringLiteral("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}
