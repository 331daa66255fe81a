// IndexedLocationController: the editor of what one index covers (predefined locations and
// custom folders with their skipped subfolders, item types and invisible-item rules), its
// blacklist and its troublesome files. Hosted by the Files preference pane for the local
// index and by an index's settings pane; the host loads a collection, applies the edits into
// the collection settings and commits them itself (QVSetCollectionSettings).
// Main thread only; engine answers arrive through the shell's idle pump.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "searchcenter/QVTypes.h"
#include "settings/IndexedLocation.h"
#include "settings/IndexedLocationsView.h"
#include "settings/TypeItem.h"
#include "shell/CommandResultListener.h"
#include "toolkit/CheckTable.h"
#include "toolkit/FilesTable.h"

class IndexedLocationPrivileges;
class QAction;
class QTimer;
class QWidget;

class IndexedLocationController : public QObject,
                                  public CommandResultListener,
                                  public FilesTableClient,
                                  public CheckTableClient {
  Q_OBJECT
public:
  explicit IndexedLocationController(QObject* parent = nullptr);
  ~IndexedLocationController() override;

  // The editor's view (owned by the controller until the host reparents it).
  QWidget* view() const;
  // Its widgets, as the builder IndexedLocations() made them.
  const IndexedLocationsView& widgets() const { return mUi; }

  // Starts reading the collection settings; infos is null for the local index.
  void loadCollection(QVCollectionRef collection, const QVSourceInfos* infos);
  // The collection settings have arrived.
  bool loaded() const;
  // The deepest folder holding every enabled location ("/" for none).
  QString commonIndexedFoldersAncestor() const;
  // Writes the edits into the collection settings; the host commits them.
  void applyChangesForCollection(QVCollectionRef collection);
  void didSelectTabView();
  void didUnselectTabView() {}
  // Shows the blacklist sheet.
  void blackListOpen();
  // Stops the timer and leaves the shell's listener tables; the host calls it before it
  // deletes the controller.
  void terminateAndRelease();

  // Shows the troublesome-files sheet and asks the engine for them (at most 100).
  void hogsOpen();
  // The deepest common folder of absolute paths, compared component by component ("/" for
  // none): "/home/a" and "/home/ab" give "/home".
  static QString computeCommonAncestorForPaths(const QStringList& paths);
  // The rows of the troublesome files: the first 100 documents, in the engine's order.
  static QVector<FilesTableItemPtr> hogsRowsForDocuments(const std::vector<QVGarbageDocument>& documents);
  static constexpr int kMaxHogs = 100;

  // CommandResultListener
  void listenCollection(QVCollectionRef collection, uint32_t tag, bool success) override;
  // FilesTableClient
  FilesTableItemPtr filesTableItemWithPath(FilesTable* table, const QString& path) override;
  void filesTableChanged(FilesTable* table) override;
  // CheckTableClient
  std::optional<bool> checkTableAllowValue(CheckTable*, bool, const CheckItem&) override { return std::nullopt; }

private:
  void wireTables();
  void receiveSettings();
  void readBlacklist();
  QVector<FilesTableItemPtr> readLocations(QStringList* enabledPaths);
  void readIgnoredFolders(int32_t position, int32_t count, IndexedLocation& row);
  void writeBlacklist();
  void writeLocations(QStringList* enabledPaths);
  void receiveHogs();

  void tableViewSelectionDidChange();
  void commitCurrentLocation();
  void showLocation(IndexedLocation& row);
  IndexedLocationPtr selectedLocation() const;
  IndexedLocationPtr locationAt(int row) const;
  void locationsAction(int segment);
  void setPath();
  void setPathResult(const QStringList& paths);
  void toggleHidden(QAction* entry);
  void updateEnabledStateOfItemsOfHiddenPopup();
  uint32_t invisibleFlagsOfPopup() const;

  void checkBlacklistChangeCount();
  void checkPrivilegePaths();
  QString localPath(const QString& path) const;

  IndexedLocationsView mUi;
  QPointer<QWidget> mView;
  bool mAllowApplyChanges = false;
  bool mSourceIsLocal = true;
  QVServerSettingsRef mSourceServer = nullptr;  // null while the index is this machine's
  // The row shown in the detail area (kept as the row itself: rows above it may go).
  IndexedLocationPtr mCurrentLocation;
  QVector<CheckItemPtr> mTypeItems;
  QVCollectionRef mCollection = nullptr;
  uint32_t mGetSettingsTag = 0, mGetHogsTag = 0;
  QString mCommonIndexedFoldersAncestor = QStringLiteral("/");
  int32_t mIgnoredFilesNewChangeCount = 0, mIgnoredFilesOldChangeCount = 0;
  IndexedLocationPrivileges* mPrivileges;
};
