// SharingTabController: the sharing tab of an index's settings pane: the sharing switch and
// its password, the users table (one row per user of the server, ticked when the index's
// grants hold the user), and the file-sharing integration with its set-up from the machine's
// file sharing (Samba's user shares, or the server's own suggestion for an index on another
// machine). Owned by the pane; main thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <optional>

#include "toolkit/CheckTable.h"

class IndexedLocationController;
class IndexPaneContext;
struct IndexHandles;
struct SettingsCollectionView;

class SharingTabController : public QObject, public CheckTableClient {
  Q_OBJECT
public:
  // What the masked password field holds when a sharing password is stored (never the
  // password). Whether the user typed a new one is the field's modified flag, not its text.
  static constexpr const char* kStoredPasswordPlaceholder = "QV^%$@#?§&";

  // The widgets, the context and the locations editor must outlive the controller.
  SharingTabController(const SettingsCollectionView& ui, const IndexPaneContext& context,
                       const IndexedLocationController* locations, QObject* parent = nullptr);

  // Shows the index's sharing from its server's settings; writes it back into them (the
  // caller saves them). Both throw HierarchicalException when the server's settings went.
  void load(const IndexHandles& h);
  void apply(const IndexHandles& h);
  // The tab came to the front, or the settings arrived while it was: the integration is set
  // up again when it is on.
  void tabShown();

  void shareIndex();
  void updateButtonsStatus();
  void toggleFileSharingIntegration();
  // Fills the integration from the machine's file sharing; answers whether a suggestion came.
  bool autoSetupFileSharingIntegration();
  void setSharedFolderPath(const QString& path);
  void sharingSetSharedFolder();
  // Applying takes the index from unticked users; a grant is given on the server itself, so
  // a user without one cannot be ticked here.
  std::optional<bool> checkTableAllowValue(CheckTable* table, bool proposed, const CheckItem& item) override;

private:
  void loadUsers(const IndexHandles& h);
  void applyUsers(const IndexHandles& h);

  const SettingsCollectionView& mUi;
  const IndexPaneContext& mContext;
  const IndexedLocationController* mLocations;
  // The suggestion the user last declined, with the values then shown (seven texts).
  QStringList mFileSharingIntegrationLastReplaceDialog;
  QVector<CheckItemPtr> mUserList;
  QSet<uint32_t> mGrantedUsers;  // the grants as the server's settings hold them
};
