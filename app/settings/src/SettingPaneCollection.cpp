// SettingPaneCollection: creation, loading, the engine's answers, applying and the tabs.
#include "settings/SettingPaneCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "IndexLogsWindow.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/GenericPathControl.h"
#include "settings/IndexedLocationController.h"
#include "settings/SettingItem.h"
#include "settings/SettingsController.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "shell/HelpCommands.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QSet<QString> sNonLibraryIndexLocationWarned;

QString Collection(const char* key) { return QCoreApplication::translate("CollectionSettings", key); }
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }
QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

bool HasPrefixFolder(const QString& path, const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString withSlash = folder.endsWith('/') ? folder : folder + '/';
  return path.startsWith(withSlash);
}
}  // namespace

void SettingPaneCollection::reset() { sNonLibraryIndexLocationWarned.clear(); }

SettingPaneCollection::SettingPaneCollection(SettingItem* item, SettingsController* controller)
    : SettingPane(item, controller), mUi(SettingsCollection()) {
  mSubview = mUi.view;
  for (const char* id : {SettingsCollectionTabs::kIndexedData, SettingsCollectionTabs::kSchedule,
                         SettingsCollectionTabs::kArchive}) {
    for (int i = 0; i < mUi.tabView->count(); ++i)
      if (mUi.tabView->widget(i)->objectName() == id)
        mRemovableTabs.append({mUi.tabView->widget(i), mUi.tabView->tabText(i)});
  }
  // The locations editor takes the placeholder's place.
  mIndexedLocationController = new IndexedLocationController(this);
  if (QWidget* editor = mIndexedLocationController->view()) {
    QWidget* page = mUi.locationsPlaceholder->parentWidget();
    page->layout()->replaceWidget(mUi.locationsPlaceholder, editor);
    editor->setParent(page);
    delete mUi.locationsPlaceholder;
    mUi.locationsPlaceholder = nullptr;
  }
  mUi.fixSanityButton->hide();
  mUpdateBtnTitle = mUi.updateBtn->text();
  mStoreContentsChkTitle = mUi.storeContentsChk->text();
  mStoreRawFilesChkTitle = mUi.storeRawFilesChk->text();
  wire();
  mTimer = new QTimer(this);
  mTimer->setInterval(kStatusInterval);
  connect(mTimer, &QTimer::timeout, this, &SettingPaneCollection::updateStatus);
  mTimer->start();
  changeArchiveAction();
}

SettingPaneCollection::~SettingPaneCollection() {
  if (!mTerminated) terminateAndRelease();
  delete mIndexedLocationController;
}

void SettingPaneCollection::wire() {
  connect(mUi.startStopBtn, &QPushButton::clicked, this, &SettingPaneCollection::startStop);
  connect(mUi.startStopRebuildBtn, &QPushButton::clicked, this, &SettingPaneCollection::startAndRebuild);
  connect(mUi.updateBtn, &QPushButton::clicked, this, &SettingPaneCollection::updateIndex);
  connect(mUi.rebuildBtn, &QPushButton::clicked, this, &SettingPaneCollection::rebuildIndex);
  connect(mUi.compactBtn, &QPushButton::clicked, this, &SettingPaneCollection::compactIndex);
  connect(mUi.changeLocationBtn, &QPushButton::clicked, this, &SettingPaneCollection::changeLocation);
  connect(mUi.storeContentsChk, &QCheckBox::clicked, this, &SettingPaneCollection::changeStoreContents);
  connect(mUi.storeRawFilesChk, &QCheckBox::clicked, this, &SettingPaneCollection::changeStoreRawFiles);
  connect(mUi.encryptDataChk, &QCheckBox::clicked, this, &SettingPaneCollection::changeEncryptData);
  connect(mUi.fixSanityButton, &QPushButton::clicked, this, &SettingPaneCollection::fixSanityWarning);
  connect(mUi.scheduleEveryChk, &QCheckBox::clicked, this, &SettingPaneCollection::scheduleClickEvery);
  connect(mUi.scheduleDayPopup, &QComboBox::activated, this, &SettingPaneCollection::scheduleClickEvery);
  connect(mUi.indexerLogBtn, &QPushButton::clicked, this, [this] { viewLogs(true, false, false, false); });
  connect(mUi.mainLogsBtn, &QPushButton::clicked, this, [this] { viewLogs(true, true, true, false); });
  connect(mUi.allLogsBtn, &QPushButton::clicked, this, [this] { viewLogs(true, true, true, true); });
  connect(mUi.sharingSharedChk, &QCheckBox::clicked, this, &SettingPaneCollection::shareIndex);
  connect(mUi.sharingSharedFolderChk, &QCheckBox::clicked, this, &SettingPaneCollection::toggleFileSharingIntegration);
  connect(mUi.sharingSharedFolderPathBtn, &QPushButton::clicked, this, &SettingPaneCollection::sharingSetSharedFolder);
  connect(mUi.archiveActionPopup, &QComboBox::activated, this, &SettingPaneCollection::changeArchiveAction);
  connect(mUi.archiveFolderBtn, &QPushButton::clicked, this, &SettingPaneCollection::changeArchivePath);
  connect(mUi.archiveNowBtn, &QPushButton::clicked, this, &SettingPaneCollection::createArchive);
  connect(mUi.archiveStopBtn, &QPushButton::clicked, this, &SettingPaneCollection::clearArchivePath);
  connect(mUi.archiveFTPScriptBtn, &QPushButton::clicked, this, &SettingPaneCollection::changeArchiveScriptPath);
  connect(mUi.archiveFTPEditScriptBtn, &QPushButton::clicked, this, &SettingPaneCollection::editArchiveScript);
  connect(mUi.archiveFTPNewScriptBtn, &QPushButton::clicked, this, &SettingPaneCollection::newArchiveScript);
  connect(mUi.archiveScriptLogBtn, &QPushButton::clicked, this, &SettingPaneCollection::viewArchiveScriptLog);
  connect(mUi.archiveDiscoverSatchelBtn, &QPushButton::clicked, this, [] {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->helpCommands().discoverSatchel();
  });
  connect(mUi.archiveFTPServerFld, &QLineEdit::editingFinished, this, &SettingPaneCollection::ftpServerChanged);
  connect(mUi.archiveFTPPathFld, &QLineEdit::editingFinished, this, &SettingPaneCollection::ftpPathChanged);
  for (QCheckBox* box : {mUi.archiveAfterManualBtn, mUi.archiveAfterScheduledBtn}) {
    connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
      if (!on) return;
      if (!checkArchiveFolder(QString())) changeArchivePath();
      if (!checkArchiveFolder(QString())) box->setChecked(false);
    });
  }
  // Leaving a tab applies the edits; the last chosen tab is remembered.
  connect(mUi.tabView, &QTabWidget::currentChanged, this, [this](int index) {
    if (index < 0 || mTerminated) return;
    QWidget* page = mUi.tabView->widget(index);
    applyChanges(true);
    UserDefaults::standardUserDefaults().setString(kSelectedTabKey, page->objectName());
    if (page->objectName() == SettingsCollectionTabs::kIndexedData) mIndexedLocationController->didSelectTabView();
    else mIndexedLocationController->didUnselectTabView();
    if (page->objectName() == SettingsCollectionTabs::kSharing && mUi.sharingSharedChk->isChecked() &&
        mUi.sharingSharedFolderChk->isChecked())
      autoSetupFileSharingIntegration();
  });
}

SettingPaneCollection::Handles SettingPaneCollection::handles() const {
  Handles h;
  h.source = mItem ? mItem->source() : nullptr;
  h.server = mController->selectedServer();
  h.serverReceived = mController->selectedServerSettingsReceived();
  if (h.source) {
    try {
      QVGetSourceInfos(h.source, &h.infos);
      h.known = true;
    } catch (const HierarchicalException&) {
      h.known = false;
    }
  }
  return h;
}

QString SettingPaneCollection::indexLocation(const Handles& h) const {
  if (!h.server || !h.serverReceived || !h.known) return QString();
  try {
    const char *name = nullptr, *location = nullptr;
    if (!QVServerSettingsGetCollectionNameAndLocation(h.server, h.infos.indexNumber, &name, &location)) return {};
    return mController->pathnameFromPath(Utf8(location), Utf8(name));
  } catch (const HierarchicalException&) {
    return QString();
  }
}

QString SettingPaneCollection::indexFolder() const {
  if (mCurrentIndexPath.isEmpty()) return QString();
  const int slash = mCurrentIndexPath.lastIndexOf('/');
  return slash <= 0 ? QString("/") : mCurrentIndexPath.left(slash);
}

QString SettingPaneCollection::pathOf(const GenericPathControl* control) const {
  if (!control) return QString();
  if (mRemoteSource) return control->genericPath();
  return control->url().isEmpty() ? QString() : control->url().toLocalFile();
}

void SettingPaneCollection::showPath(GenericPathControl* control, const QString& path) {
  if (mRemoteSource) control->setGenericPath(path);
  else control->setURL(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
}

QStringList SettingPaneCollection::tabIdentifiers() const {
  QStringList ids;
  for (int i = 0; i < mUi.tabView->count(); ++i) ids << mUi.tabView->widget(i)->objectName();
  return ids;
}

// ---- Load

void SettingPaneCollection::load() {
  const Handles h = handles();
  if (!h.known) return;
  mUi.nameFld->setText(SearchCenterController::localizedSourceName(h.infos.name));
  mNameAndPathKnown = false;
  mRemoteSource = !h.infos.local;
  if (h.server && h.serverReceived) {
    mUi.startAutoChk->setEnabled(true);
    try {
      const char *name = nullptr, *location = nullptr;
      QVServerSettingsGetCollectionNameAndLocation(h.server, h.infos.indexNumber, &name, &location);
      const QString folder = Utf8(location);
      mCurrentIndexPath = mController->pathnameFromPath(folder, Utf8(name));
      showPath(mUi.locationPath, folder);
      warnIfNonLibraryIndexLocation(folder);
      mNameAndPathKnown = true;
      mUi.startAutoChk->setChecked(QVGetSourceAutoLaunch(h.source));
      bool shared = false, sharedToo = false, hasPassword = false;
      const char *folderPath = nullptr, *folderName = nullptr, *folderURL = nullptr;
      QVServerSettingsGetCollectionSharing(h.server, h.infos.indexNumber, &shared, &sharedToo, &hasPassword,
                                           &folderPath, &folderName, &folderURL);
      mUi.sharingSharedChk->setEnabled(true);
      mUi.sharingSharedChk->setChecked(shared && sharedToo);
      mUi.sharingAnonymousPasswordFld->setText(hasPassword ? QString::fromUtf8(kStoredPasswordPlaceholder) : QString());
      mUi.sharingSharedFolderChk->setChecked(!Utf8(folderPath).isEmpty());
      setSharedFolderPath(Utf8(folderPath));
      mUi.sharingSharedFolderNameFld->setText(Utf8(folderName));
      mUi.sharingSharedFolderURLFld->setText(Utf8(folderURL));
      loadUsers(h);
      updateButtonsStatus();
    } catch (const HierarchicalException&) {
      mNameAndPathKnown = false;  // the server's settings went away meanwhile
    }
  } else {
    showPath(mUi.locationPath, "/");
    mUi.startAutoChk->setEnabled(false);
  }
  updateStatus();
}

void SettingPaneCollection::requestSettings(const Handles& h) {
  mSettingsTag = QVGetCollectionSettings(h.infos.collection);
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->setCollectionListener(this, h.infos.collection, mSettingsTag);
  mWaitingCollectionSettings = true;
  // The answer comes through the shell's idle pump; the main thread does not wait for it.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->delayedIdle();
}

void SettingPaneCollection::showTabs(bool present) {
  static const int kPlaces[] = {1, 2, 4};  // "indexedData", "schedule", "iOSSync"
  for (int i = 0; i < mRemovableTabs.size(); ++i) {
    QWidget* page = mRemovableTabs[i].first;
    if (!page) continue;
    const int at = mUi.tabView->indexOf(page);
    if (present && at < 0) mUi.tabView->insertTab(std::min(kPlaces[i], mUi.tabView->count()), page, mRemovableTabs[i].second);
    else if (!present && at >= 0) mUi.tabView->removeTab(at);
  }
}

void SettingPaneCollection::listenCollection(QVCollectionRef collection, uint32_t tag, bool success) {
  if (mTerminated || tag != mSettingsTag) return;
  if (!success) {
    // Refused (the session went down meanwhile): the next refresh asks again rather than
    // leave the pane waiting for good.
    mWaitingCollectionSettings = false;
    return;
  }
  const bool hadArrived = mRunningAndCollectionSettingsReceived;
  const Handles h = handles();
  if (!h.known || h.infos.collection != collection) return;
  mRemoteSource = !h.infos.local;
  try {
    bool every = false;
    int32_t day = -1, hour = 0, minute = 0;
    QVCollectionSettingsGetUpdateSettings(collection, &every, &day, &hour, &minute);
    mUi.scheduleEveryChk->setChecked(every);
    TaggedPopup::selectTag(mUi.scheduleDayPopup, day);
    TaggedPopup::selectTag(mUi.scheduleHourPopup, hour);
    TaggedPopup::selectTag(mUi.scheduleMinutePopup, minute);
    scheduleClickEvery();

    const char *folder = nullptr, *script = nullptr, *server = nullptr, *user = nullptr, *password = nullptr,
               *path = nullptr;
    bool afterManual = false, afterScheduled = false;
    int32_t action = 0, port = 0;
    QVCollectionSettingsGetArchiveSettings(collection, &folder, &afterManual, &afterScheduled, &action, &script,
                                           &server, &user, &password, &port, &path);
    mUi.archiveAfterManualBtn->setChecked(afterManual);
    mUi.archiveAfterScheduledBtn->setChecked(afterScheduled);
    TaggedPopup::selectTag(mUi.archiveActionPopup, action);
    mLastArchiveAction = action;
    changeArchiveAction();
    checkExistingAndSetArchiveFolder(false, Utf8(folder));
    const bool hasScript = localOrRemoteFileExists(Utf8(script));
    if (hasScript) showPath(mUi.archiveFTPScriptPath, Utf8(script));
    else mUi.archiveFTPScriptPath->setGenericPath(QCoreApplication::translate("iOS sync", "<undefined>"));
    mUi.archiveFTPEditScriptBtn->setEnabled(hasScript);
    mUi.archiveFTPServerFld->setText(Utf8(server));
    mUi.archiveFTPUsernameFld->setText(Utf8(user));
    mUi.archiveFTPPasswordFld->setText(Utf8(password));
    mUi.archiveFTPPortFld->setText(port == 0 ? QString() : QString::number(port));
    mUi.archiveFTPPathFld->setText(Utf8(path));

    mIndexedLocationController->loadCollection(collection, &h.infos);
    mRunningAndCollectionSettingsReceived = true;
    mWaitingCollectionSettings = false;
    updateStatus();
    QWidget* tab = mUi.tabView->currentWidget();
    if (!hadArrived && tab && tab->objectName() == SettingsCollectionTabs::kSharing &&
        mUi.sharingSharedChk->isChecked() && mUi.sharingSharedFolderChk->isChecked())
      autoSetupFileSharingIntegration();
    noteUnexpectedStops(collection, SearchCenterController::localizedSourceName(h.infos.name));
  } catch (const HierarchicalException&) {
    mWaitingCollectionSettings = false;  // the index went away; the next refresh asks again
  }
}

void SettingPaneCollection::noteUnexpectedStops(QVCollectionRef collection, const QString& name) {
  int32_t stops = 0, notified = 0;
  QVCollectionSettingsGetConsecutiveUnexpectedStops(collection, &stops, &notified);
  // The indexer may answer a read that follows a write with the settings of before the write
  // for a moment: a count already told in this session is not told again.
  static QHash<QVCollectionRef, int32_t> sToldStops;
  if (stops > 0 && stops > notified && sToldStops.value(collection, -1) == stops) {
    QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(collection, stops);
    QVSetCollectionSettings(collection);
  } else if (stops > 0 && stops > notified) {
    sToldStops.insert(collection, stops);
    const QString title =
        stops == 1 ? TextFormat::fill(Collection("The “%@” index seems to have previously crashed"), {name})
                   : TextFormat::fill(Collection("The “%@” index seems to have previously crashed %d consecutive times"),
                                      {name, stops});
    AlertAccessoryViews::runIgnorableAlertPanel(
        title, Collection("You can consider rebuilding it if it behaves incorrectly again."), Main("OK"), QString(),
        QString(), QString());
    QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(collection, stops);
    QVSetCollectionSettings(collection);
  } else if (stops == 0 && notified >= 1) {
    QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(collection, 0);
    QVSetCollectionSettings(collection);
  }
}

// ---- Apply

void SettingPaneCollection::applyChanges(bool) {
  if (mApplyingChanges || mTerminated) return;
  mApplyingChanges = true;
  const Handles h = handles();
  if (h.known) {
    try {
      if (h.infos.collection && mRunningAndCollectionSettingsReceived) applyCollectionSettings(h);
      if (h.server && h.serverReceived && mNameAndPathEditable) applyNameAndLocation(h);
      if (h.server && h.serverReceived) applyServerSettings(h);
    } catch (const HierarchicalException&) {
      // The index or its server went away meanwhile: nothing is left to write to.
    }
  }
  mApplyingChanges = false;
}

void SettingPaneCollection::applyCollectionSettings(const Handles& h) {
  QVCollectionRef collection = h.infos.collection;
  QVCollectionSettingsSetUpdateSettings(collection, mUi.scheduleEveryChk->isChecked(),
                                        TaggedPopup::selectedTag(mUi.scheduleDayPopup),
                                        TaggedPopup::selectedTag(mUi.scheduleHourPopup),
                                        TaggedPopup::selectedTag(mUi.scheduleMinutePopup));
  const QString folder = pathOf(mUi.archiveFolderPath);
  const int32_t port = mUi.archiveFTPPortFld->text().trimmed().isEmpty() ? 0 : mUi.archiveFTPPortFld->text().toInt();
  QString script = pathOf(mUi.archiveFTPScriptPath);
  if (!localOrRemoteFileExists(script)) script.clear();
  ftpServerChanged();
  ftpPathChanged();
  QVCollectionSettingsSetArchiveSettings(
      collection, folder.toUtf8().constData(), mUi.archiveAfterManualBtn->isChecked(),
      mUi.archiveAfterScheduledBtn->isChecked(), TaggedPopup::selectedTag(mUi.archiveActionPopup),
      script.toUtf8().constData(), mUi.archiveFTPServerFld->text().toUtf8().constData(),
      mUi.archiveFTPUsernameFld->text().toUtf8().constData(), mUi.archiveFTPPasswordFld->text().toUtf8().constData(),
      port, mUi.archiveFTPPathFld->text().toUtf8().constData());
  mIndexedLocationController->applyChangesForCollection(collection);
  QVSetCollectionSettings(collection);
}

void SettingPaneCollection::applyNameAndLocation(const Handles& h) {
  const QString folder = pathOf(mUi.locationPath);
  QString name = mUi.nameFld->text();
  QString storedName = name;
  if (name.isEmpty() || name == SearchCenterController::localizedSourceName(kQVLocalIndexName)) {
    name = "Main Index";
    storedName = QString::fromUtf8(kQVLocalIndexName);
  }
  const QString path = mController->pathnameFromPath(folder, name);
  if (mCurrentIndexPath.isEmpty() || mCurrentIndexPath == path) return;
  bool ok = false, move = false, exists = false;
  if (!QVServerSettingsCheckNewCollectionLocation(h.server, h.infos.indexNumber, path.toUtf8().constData(), &ok, &move,
                                                  &exists, SettingsController::kServerTimeout) ||
      !ok)
    return;
  bool replace = false;
  if (exists) {
    const int answer =
        RunCriticalAlertPanel(TextFormat::fill(Setting("“%@” already exists. Do you want to replace it?"), {name}),
                              QString(), Main("Replace"), Main("Use Existing"), Main("Cancel"), -1);
    if (answer == -1) return;
    if (answer == 0) move = false;
    else replace = true;
  }
  // The package's name in the server settings is the name itself (the main index keeps the
  // name its package already has: the key is its source name, not its file's).
  const QString packageName = storedName == QString::fromUtf8(kQVLocalIndexName) ? name : storedName;
  QVServerSettingsSetCollectionNameAndLocation(h.server, h.infos.indexNumber, packageName.toUtf8().constData(),
                                               folder.toUtf8().constData(), move, replace);
  mCurrentIndexPath = path;
}

void SettingPaneCollection::applyServerSettings(const Handles& h) {
  QVSetSourceAutoLaunch(h.source, mUi.startAutoChk->isChecked());
  if (!mUi.sharingSharedFolderChk->isChecked()) {
    showPath(mUi.sharingSharedFolderPathPath, QString());
    mUi.sharingSharedFolderNameFld->clear();
    mUi.sharingSharedFolderURLFld->clear();
  }
  const bool shared = mUi.sharingSharedChk->isChecked();
  const QString password = mUi.sharingAnonymousPasswordFld->text();
  // Edited by the user since the settings were shown (setText clears the flag): a typed text
  // equal to the placeholder is a new password all the same.
  const bool passwordChanged = mUi.sharingAnonymousPasswordFld->isModified();
  QVServerSettingsSetCollectionSharing(h.server, h.infos.indexNumber, shared, shared, passwordChanged,
                                       passwordChanged ? password.toUtf8().constData() : "",
                                       pathOf(mUi.sharingSharedFolderPathPath).toUtf8().constData(),
                                       mUi.sharingSharedFolderNameFld->text().toUtf8().constData(),
                                       mUi.sharingSharedFolderURLFld->text().toUtf8().constData());
  mUi.sharingAnonymousPasswordFld->setModified(false);
  // Only the grants of unticked users go (a ticked user keeps the one the server holds).
  applyUsers(h);
  QVSaveServerSettings(h.server);
}

// ---- The Library-folder advice

void SettingPaneCollection::warnIfNonLibraryIndexLocation(const QString& folder) {
  QTimer::singleShot(0, this, [this, folder] { delayedWarnIfNonLibraryIndexLocation(folder); });
}

void SettingPaneCollection::delayedWarnIfNonLibraryIndexLocation(const QString& folder) {
  if (mTerminated || folder.isEmpty()) return;
  const Handles h = handles();
  if (!mRemoteSource) {
    // The application's per-user data folders stand for the Library folder here.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString state = qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + "/.local/state");
    const QString path = folder.endsWith('/') ? folder : folder + '/';
    if (HasPrefixFolder(path, data) || HasPrefixFolder(path, state)) return;
  } else {
    if (!h.server) return;
    bool inLibrary = true;
    try {
      if (!QVServerCheckPath(h.server, folder.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &inLibrary, nullptr, nullptr, SettingsController::kServerTimeout) ||
          inLibrary)
        return;
    } catch (const HierarchicalException&) {
      return;
    }
  }
  if (sNonLibraryIndexLocationWarned.contains(folder)) return;
  sNonLibraryIndexLocationWarned.insert(folder);
  AlertAccessoryViews::runIgnorableAlertPanel(
      Collection("It is recommended to store indices in the Library folder"),
      Collection("Alternatively, the index storage location:\n\n1. should be on the fastest possible media (prefer "
                 "an SSD over a hard drive; and prefer an internal drive or a Thunderbolt/USB4/USB3 drive over a NAS "
                 "or network drive)\n\n2. should not be synchronized with iCloud Drive or any other cloud service "
                 "(this could cause some problems)"),
      Main("OK"), QString(), QString(), QString(), -1,
      TextFormat::fill(QStringLiteral("warnIfNonLibraryIndexLocation - %@"), {folder}));
}

// ---- End

void SettingPaneCollection::terminateAndRelease() {
  if (mTerminated) return;
  mTerminated = true;
  mTimer->stop();
  mLogsWnd.reset();
  mIndexedLocationController->terminateAndRelease();
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
    shell->removeCollectionListener(this);
    shell->removeServerListener(this);
  }
}
