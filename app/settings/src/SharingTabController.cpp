/*
 * Moves the sharing settings of one index between the engine's handles and the widgets of the
 * sharing tab. load() fills the widgets and the user table from the handles, and apply() writes
 * them back, so edits stay in the widgets until then. In between, clicks and tabShown() go through
 * autoSetupFileSharingIntegration(), which looks for a file share holding the indexed folders and
 * fills in or proposes its folder, volume and URL. mUserList and mGrantedUsers, rebuilt by
 * loadUsers(), are what applyUsers() and checkTableAllowValue() later decide from, so a load must
 * come before both.
 */
#include "settings/SharingTabController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "IndexPaneContext.h"
#include "searchcenter/QVCollections.h"
#include "settings/GenericPathControl.h"
#include "settings/IndexedLocationController.h"
#include "settings/SettingsCollectionView.h"
#include "settings/SettingsController.h"
#include "settings/UserItem.h"
#include "settings/UserShares.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Sharing() and Setting() look up different translation tables, so a text moved from one to the
// other loses its translation and shows in English.
QString Sharing(const char* key) { return QCoreApplication::translate("Setting - FileSharing", key); }
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString OK() { return LocalizableTr::tr("OK"); }
// The engine may leave a text pointer null, and the callers here treat that the same as an empty
// text.
QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

SharingTabController::SharingTabController(const SettingsCollectionView& ui, const IndexPaneContext& context,
                                           const IndexedLocationController* locations, QObject* parent)
    : QObject(parent), mUi(ui), mContext(context), mLocations(locations) {
  // QCheckBox::clicked is emitted for the user's clicks and not for setChecked(), so load() can
  // tick the boxes without starting the automatic setup or its alerts.
  connect(mUi.sharingSharedChk, &QCheckBox::clicked, this, &SharingTabController::shareIndex);
  connect(mUi.sharingSharedFolderChk, &QCheckBox::clicked, this, &SharingTabController::toggleFileSharingIntegration);
  connect(mUi.sharingSharedFolderPathBtn, &QPushButton::clicked, this, &SharingTabController::sharingSetSharedFolder);
}

// The widgets are filled first and updateButtonsStatus() comes last, because it derives the
// enabled states from the ticks set here.
void SharingTabController::load(const IndexHandles& h) {
  bool shared = false, sharedToo = false, hasPassword = false;
  const char *folderPath = nullptr, *folderName = nullptr, *folderURL = nullptr;
  QVServerSettingsGetCollectionSharing(h.server, h.infos.indexNumber, &shared, &sharedToo, &hasPassword, &folderPath,
                                       &folderName, &folderURL);
  mUi.sharingSharedChk->setEnabled(true);
  // The engine keeps two flags and the box is ticked when both are set. apply() writes the box's
  // state to both, so an index with just one of them set is shown as not shared and is stored that
  // way by the next apply.
  mUi.sharingSharedChk->setChecked(shared && sharedToo);
  // The placeholder shows that a password exists without showing its text. Setting it also resets
  // the field's modified flag, which apply() relies on to leave the stored password alone.
  mUi.sharingAnonymousPasswordFld->setText(hasPassword ? QString::fromUtf8(kStoredPasswordPlaceholder) : QString());
  // No separate setting stands behind this box: a stored folder path that is not empty means that
  // the integration is on.
  mUi.sharingSharedFolderChk->setChecked(!Utf8(folderPath).isEmpty());
  setSharedFolderPath(Utf8(folderPath));
  mUi.sharingSharedFolderNameFld->setText(Utf8(folderName));
  mUi.sharingSharedFolderURLFld->setText(Utf8(folderURL));
  loadUsers(h);
  updateButtonsStatus();
}

void SharingTabController::apply(const IndexHandles& h) {
  // The integration is switched off by storing empty texts. The fields have to be emptied before
  // the call below reads them, otherwise the old path would be stored and load() would tick the
  // box again.
  if (!mUi.sharingSharedFolderChk->isChecked()) {
    mContext.showPath(mUi.sharingSharedFolderPathPath, QString());
    mUi.sharingSharedFolderNameFld->clear();
    mUi.sharingSharedFolderURLFld->clear();
  }
  const bool shared = mUi.sharingSharedChk->isChecked();
  const QString password = mUi.sharingAnonymousPasswordFld->text();
  // Edited by the user since the settings were shown (setText clears the flag): a typed text
  // equal to the placeholder is a new password all the same.
  const bool passwordChanged = mUi.sharingAnonymousPasswordFld->isModified();
  // An untouched password goes out as an empty text with passwordChanged false, so the placeholder
  // itself is never sent unless the user edited the field. The toUtf8() temporaries live until the
  // end of this statement, which keeps their pointers valid for the call.
  QVServerSettingsSetCollectionSharing(h.server, h.infos.indexNumber, shared, shared, passwordChanged,
                                       passwordChanged ? password.toUtf8().constData() : "",
                                       mContext.pathOf(mUi.sharingSharedFolderPathPath).toUtf8().constData(),
                                       mUi.sharingSharedFolderNameFld->text().toUtf8().constData(),
                                       mUi.sharingSharedFolderURLFld->text().toUtf8().constData());
  // Without this, a second apply would report the same password as changed again.
  mUi.sharingAnonymousPasswordFld->setModified(false);
  // Only the grants of unticked users go (a ticked user keeps the one the server holds).
  applyUsers(h);
}

// Looks for a suggestion again each time the tab appears with both boxes ticked, since the indexed
// folders or the shares may have changed meanwhile.
void SharingTabController::tabShown() {
  if (mUi.sharingSharedChk->isChecked() && mUi.sharingSharedFolderChk->isChecked()) autoSetupFileSharingIntegration();
}

// The states are nested: the folder fields need both ticks, while the password, the users and the
// folder box need just the first. Unticking the first box greys out the rest but keeps their
// contents and ticks.
void SharingTabController::updateButtonsStatus() {
  const bool shared = mUi.sharingSharedChk->isChecked();
  const bool folder = shared && mUi.sharingSharedFolderChk->isChecked();
  mUi.sharingAnonymousPasswordFld->setEnabled(shared);
  mUi.sharingUsersTable->setEnabled(shared);
  mUi.sharingSharedFolderChk->setEnabled(shared);
  mUi.sharingSharedFolderPathBtn->setEnabled(folder);
  mUi.sharingSharedFolderNameFld->setEnabled(folder);
  mUi.sharingSharedFolderURLFld->setEnabled(folder);
}

void SharingTabController::shareIndex() {
  updateButtonsStatus();
  const bool on = mUi.sharingSharedChk->isChecked();
  if (on && mUi.sharingAnonymousPasswordFld->isVisible()) mUi.sharingAnonymousPasswordFld->setFocus();
  // setChecked() does not emit clicked, so the toggle handler is called by hand to enable the
  // folder fields. It runs the automatic setup a second time, which stays quiet when the fields
  // now match the suggestion or when the same proposal was just declined.
  if (on && autoSetupFileSharingIntegration()) {
    mUi.sharingSharedFolderChk->setChecked(true);
    toggleFileSharingIntegration();
  }
}

void SharingTabController::toggleFileSharingIntegration() {
  updateButtonsStatus();
  if (mUi.sharingSharedFolderChk->isChecked()) autoSetupFileSharingIntegration();
}

// Returns true when a suggestion was found, even if the user then keeps the custom values, and
// false when there is none or the data is not loaded yet. shareIndex() ticks the folder box on the
// strength of that result.
bool SharingTabController::autoSetupFileSharingIntegration() {
  // Before the settings and the locations have arrived, the fields and the common ancestor say
  // nothing reliable, so this leaves without an alert.
  if (!mContext.settingsReceived() || !mLocations->loaded()) return false;
  const QString shown = mContext.pathOf(mUi.sharingSharedFolderPathPath);
  // Values count as the user's own when both folder and volume name are filled in. A URL alone
  // does not, and is overwritten without a question.
  const bool custom = !shown.isEmpty() && !mUi.sharingSharedFolderNameFld->text().isEmpty();
  const QString ancestor = mLocations->commonIndexedFoldersAncestor();
  std::optional<UserShares::Suggestion> suggestion;
  if (!ancestor.isEmpty()) {
    // The shares of this machine can be listed directly, but those of a remote server are known to
    // that server alone, so it is asked. A HierarchicalException from the request ends up as "no
    // suggestion", like a plain refusal.
    if (!mContext.remote()) {
      suggestion = UserShares::suggestForFolder(ancestor);
    } else if (QVServerSettingsRef server = mContext.controller()->selectedServer()) {
      const char *folder = nullptr, *volume = nullptr, *url = nullptr;
      try {
        if (QVServerSuggestFileSharingIntegration(server, ancestor.toUtf8().constData(), &folder, &volume, &url,
                                                  SettingsController::kServerTimeout))
          suggestion = UserShares::Suggestion{QString::fromUtf8(folder ? folder : ""),
                                              QString::fromUtf8(volume ? volume : ""), QString::fromUtf8(url ? url : "")};
      } catch (const HierarchicalException&) {
      }
    }
  }
  if (!suggestion) {
    AlertAccessoryViews::runIgnorableAlertPanel(
        Sharing("Please make sure to share the indexed folders with Samba (file sharing), then configure integration "
                "here."),
        Sharing("If you don’t, Quorval Pro clients will only display the plain text content of found files."), OK(),
        QString(), QString(), QString());
    return false;
  }
  const QString volume = mUi.sharingSharedFolderNameFld->text();
  const QString url = mUi.sharingSharedFolderURLFld->text();
  // Nothing would change, so neither the alert nor the question is shown.
  if (shown == suggestion->folder && volume == suggestion->volume && url == suggestion->url) return true;
  // Used further down only where a suggestion is known to exist. The texts in shown, volume and
  // url are copies taken earlier, so filling the fields does not alter them.
  auto apply = [&] {
    setSharedFolderPath(suggestion->folder);
    mUi.sharingSharedFolderNameFld->setText(suggestion->volume);
    mUi.sharingSharedFolderURLFld->setText(suggestion->url);
  };
  if (!custom) {
    apply();
    AlertAccessoryViews::runIgnorableAlertPanel(
        Sharing("Please verify that these File Sharing integration settings are correct."),
        Sharing("If they are not, Quorval Pro clients will only display the plain text content of found files."), OK(),
        QString(), QString(), QString());
    return true;
  }
  // Identifies the question by the ancestor, the three suggested values and the three current
  // ones. After "Keep custom settings" the same seven texts are not asked about again, but a
  // change in one of them, such as an edited URL, brings the question back.
  const QStringList dialog = {ancestor, suggestion->folder, suggestion->volume, suggestion->url, shown, volume, url};
  if (dialog == mFileSharingIntegrationLastReplaceDialog) return true;
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      Sharing("Do you wish to configure File Sharing integration using the following suggested settings?"),
      TextFormat::fill(Sharing("Important! Please verify that these File Sharing integration settings are correct, "
                               "otherwise Quorval Pro clients will only display the plain text content of found "
                               "files:\nShared folder: %@\nVolume name: %@\nURL: %@"),
                       {suggestion->folder, suggestion->volume, suggestion->url}),
      Sharing("Change settings"), Sharing("Keep custom settings"), QString(), QString(), Alert::SecondButton);
  if (answer == Alert::FirstButton) apply();
  else if (answer == Alert::SecondButton) mFileSharingIntegrationLastReplaceDialog = dialog;
  return true;
}

// Shows a local path through the context and a remote one as a generic path, since a server's
// folder need not exist on this machine.
void SharingTabController::setSharedFolderPath(const QString& path) {
  if (!mContext.remote()) {
    mContext.showPath(mUi.sharingSharedFolderPathPath, path);
    return;
  }
  QVServerSettingsRef server = mContext.controller()->selectedServer();
  const char* displayName = nullptr;
  try {
    // A bare "/" tells the user little, so the server is asked for a name to display in its place
    // while the stored path stays "/". If the check fails or throws, the plain path is shown.
    if (path == "/" && server &&
        QVServerCheckPath(server, "/", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &displayName, SettingsController::kServerTimeout)) {
      mUi.sharingSharedFolderPathPath->setGenericPath("/", QString::fromUtf8(displayName ? displayName : "/"));
      return;
    }
  } catch (const HierarchicalException&) {
  }
  mUi.sharingSharedFolderPathPath->setGenericPath(path);
}

void SharingTabController::sharingSetSharedFolder() {
  // A remote server's folders cannot be browsed through the protocol: local folders only.
  if (mContext.remote()) return;
  QFileDialog panel(mContext.dialogParent(), QCoreApplication::translate("Admin", "Choose"), mContext.pathOf(mUi.sharingSharedFolderPathPath));
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  // Cancelling leaves the path, the volume name and the URL as they were.
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  const QString folder = panel.selectedFiles().first();
  setSharedFolderPath(folder);
  if (std::optional<UserShares::Suggestion> suggestion = UserShares::suggestForFolder(folder)) {
    mUi.sharingSharedFolderNameFld->setText(suggestion->volume);
    mUi.sharingSharedFolderURLFld->setText(suggestion->url);
  }
  ModernRunAlertPanel(Setting("Please verify the automatic settings"),
                      Setting("“Volume Name” and “Auto-mount URL” have been set automatically, but you should make "
                              "sure that their values are correct"),
                      OK());
}

// The grants are read before the users because each row's tick is decided by looking up its uid
// among them. The engine hands out signed uids and both sides are cast to uint32_t, so a value
// such as -2 becomes 4294967294 in the set and in the row alike.
void SharingTabController::loadUsers(const IndexHandles& h) {
  mUserList.clear();
  mGrantedUsers.clear();
  const int32_t grants = QVServerSettingsCollectionCountUserUIDs(h.server, h.infos.indexNumber);
  for (int32_t j = 0; j < grants; ++j)
    mGrantedUsers.insert(uint32_t(QVServerSettingsCollectionGetUserUID(h.server, h.infos.indexNumber, j)));
  const int32_t users = QVServerSettingsCountUsers(h.server);
  for (int32_t i = 0; i < users; ++i) {
    int32_t uid = 0;
    const char* name = nullptr;
    // A user who cannot be read gets no row. applyUsers() then never finds that uid among the
    // unticked ones, so an existing grant survives.
    if (!QVServerSettingsGetUser(h.server, i, &uid, &name, nullptr, nullptr, nullptr, nullptr)) continue;
    mUserList << UserItem::userWithTitle(QString::fromUtf8(name ? name : ""), mGrantedUsers.contains(uint32_t(uid)),
                                         uint32_t(uid));
  }
  mUi.sharingUsersTable->setClient(this);
  mUi.sharingUsersTable->setItems(mUserList);
}

void SharingTabController::applyUsers(const IndexHandles& h) {
  QSet<uint32_t> unticked;
  for (const CheckItemPtr& item : std::as_const(mUserList)) {
    if (!item->checked()) unticked.insert(static_cast<const UserItem&>(*item).uid());
  }
  // From the end, so that the positions still to look at do not move.
  for (int32_t j = QVServerSettingsCollectionCountUserUIDs(h.server, h.infos.indexNumber) - 1; j >= 0; --j) {
    const uint32_t uid = uint32_t(QVServerSettingsCollectionGetUserUID(h.server, h.infos.indexNumber, j));
    // With grants 5, 7, 9 and users 5 and 7 unticked, position 2 is kept, then positions 1 and 0
    // are removed. Each removed uid also leaves mGrantedUsers, so checkTableAllowValue() refuses
    // to tick that user again.
    if (unticked.contains(uid)) {
      QVServerSettingsCollectionRemoveUserUID(h.server, h.infos.indexNumber, j);
      mGrantedUsers.remove(uid);
    }
  }
}

// Answers false to refuse a tick, and nullopt, meaning no decision of its own, for an untick or
// for a user with a grant.
std::optional<bool> SharingTabController::checkTableAllowValue(CheckTable*, bool proposed, const CheckItem& item) {
  // Only a grant the server holds can be kept: none can be given from here.
  if (proposed && !mGrantedUsers.contains(static_cast<const UserItem&>(item).uid())) return false;
  return std::nullopt;
}
