// SettingPaneCollection: creation, loading, the engine's answers, applying and the tabs.
#include "settings/SettingPaneCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "IndexLogsOpener.h"
#include "IndexPaneContext.h"
#include "LibraryFolderAdvice.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/ArchiveTabController.h"
#include "settings/GenericPathControl.h"
#include "settings/IndexStorageOptions.h"
#include "settings/IndexedLocationController.h"
#include "settings/SettingItem.h"
#include "settings/SettingsController.h"
#include "settings/SharingTabController.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Collection(const char* key) { return QCoreApplication::translate("CollectionSettings", key); }
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }
// The engine's C strings may be null; they become an empty string here.
QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

SettingPaneCollection::SettingPaneCollection(SettingItem* item, SettingsController* controller)
    : SettingPane(item, controller),
      mUi(SettingsCollection()),
      mContext(std::make_unique<IndexPaneContext>(this, item, controller)) {
  mSubview = mUi.view;
  // Page and title are kept for the tabs that showTabs takes out and puts back, because the tab
  // widget forgets the title on removal. The order of this list must match kPlaces in showTabs.
  for (const char* id : {SettingsCollectionTabs::kIndexedData, SettingsCollectionTabs::kSchedule,
                         SettingsCollectionTabs::kArchive}) {
    for (int i = 0; i < mUi.tabView->count(); ++i)
      if (mUi.tabView->widget(i)->objectName() == id)
        mRemovableTabs.append({mUi.tabView->widget(i), mUi.tabView->tabText(i)});
  }
  // The locations editor takes the placeholder's place.
  mIndexedLocationController = new IndexedLocationController(this);
  // The editor takes over the placeholder's spot in the page's layout before the placeholder is
  // deleted. Without an editor view the placeholder stays.
  if (QWidget* editor = mIndexedLocationController->view()) {
    QWidget* page = mUi.locationsPlaceholder->parentWidget();
    page->layout()->replaceWidget(mUi.locationsPlaceholder, editor);
    editor->setParent(page);
    delete mUi.locationsPlaceholder;
    mUi.locationsPlaceholder = nullptr;
  }
  // The order matters from here: the archive tab takes the logs opener by reference, and the
  // sharing tab takes the locations controller made above.
  mLogs = std::make_unique<IndexLogsOpener>(*mContext);
  mAdvice = std::make_unique<LibraryFolderAdvice>(*mContext);
  mArchive = std::make_unique<ArchiveTabController>(mUi, *mContext, *mLogs);
  mSharing = std::make_unique<SharingTabController>(mUi, *mContext, mIndexedLocationController);
  mStorage = std::make_unique<IndexStorageOptions>(mUi, *mContext);
  mUi.fixSanityButton->hide();
  // The update button's text doubles as its state, since updateIndex cancels when it reads
  // "Cancel"; the normal title is therefore saved before anything changes it.
  mUpdateBtnTitle = mUi.updateBtn->text();
  wire();
  // Polls the index's state for as long as the pane lives; terminateAndRelease stops it.
  mTimer = new QTimer(this);
  mTimer->setInterval(kStatusInterval);
  connect(mTimer, &QTimer::timeout, this, &SettingPaneCollection::updateStatus);
  mTimer->start();
  mArchive->changeArchiveAction();
}

SettingPaneCollection::~SettingPaneCollection() {
  // Must come before the delete below, because terminating still calls the locations controller.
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
  connect(mUi.fixSanityButton, &QPushButton::clicked, this, &SettingPaneCollection::fixSanityWarning);
  // `clicked` and `activated` fire for the user's actions only, not when code sets the controls.
  // listenCollection therefore calls scheduleClickEvery itself after filling them in.
  connect(mUi.scheduleEveryChk, &QCheckBox::clicked, this, &SettingPaneCollection::scheduleClickEvery);
  connect(mUi.scheduleDayPopup, &QComboBox::activated, this, &SettingPaneCollection::scheduleClickEvery);
  connect(mUi.indexerLogBtn, &QPushButton::clicked, this, [this] { mLogs->viewLogs(true, false, false, false); });
  connect(mUi.mainLogsBtn, &QPushButton::clicked, this, [this] { mLogs->viewLogs(true, true, true, false); });
  connect(mUi.allLogsBtn, &QPushButton::clicked, this, [this] { mLogs->viewLogs(true, true, true, true); });
  // Leaving a tab applies the edits; the last chosen tab is remembered.
  connect(mUi.tabView, &QTabWidget::currentChanged, this, [this](int index) {
    // The index is -1 once no tab is left. After termination the edits must not be written any
    // more, though the tab widget may still send changes.
    if (index < 0 || mTerminated) return;
    QWidget* page = mUi.tabView->widget(index);
    applyChanges(true);
    UserDefaults::standardUserDefaults().setString(kSelectedTabKey, page->objectName());
    // The locations editor is told of both directions, so that it knows whether its page is the
    // one in front.
    if (page->objectName() == SettingsCollectionTabs::kIndexedData) mIndexedLocationController->didSelectTabView();
    else mIndexedLocationController->didUnselectTabView();
    if (page->objectName() == SettingsCollectionTabs::kSharing) mSharing->tabShown();
  });
}

bool SettingPaneCollection::settingsReceived() const { return mContext->settingsReceived(); }

QStringList SettingPaneCollection::tabIdentifiers() const {
  // Lists the tabs in place now, in their order; those taken out by showTabs are missing.
  QStringList ids;
  for (int i = 0; i < mUi.tabView->count(); ++i) ids << mUi.tabView->widget(i)->objectName();
  return ids;
}

// ---- Load

void SettingPaneCollection::load() {
  // Fills in the name, the location and the server's part of the pane. The collection's own
  // settings, such as schedule and archive, arrive later through listenCollection.
  const IndexHandles h = mContext->handles();
  if (!h.known) return;
  mUi.nameFld->setText(SearchCenterController::localizedSourceName(h.infos.name));
  // Stays false until the name and location have been read, so that a failure halfway does not
  // leave old values counted as known.
  mNameAndPathKnown = false;
  mContext->setRemote(!h.infos.local);
  if (h.server && h.serverReceived) {
    mUi.startAutoChk->setEnabled(true);
    try {
      const char *name = nullptr, *location = nullptr;
      QVServerSettingsGetCollectionNameAndLocation(h.server, h.infos.indexNumber, &name, &location);
      const QString folder = Utf8(location);
      // This full package path is the baseline: applyNameAndLocation compares the edited folder
      // and name with it to see whether anything changed.
      mContext->setIndexPath(mController->pathnameFromPath(folder, Utf8(name)));
      mContext->showPath(mUi.locationPath, folder);
      mAdvice->warnIfNonLibraryIndexLocation(folder);
      mNameAndPathKnown = true;
      mUi.startAutoChk->setChecked(QVGetSourceAutoLaunch(h.source));
      mSharing->load(h);
    } catch (const HierarchicalException&) {
      mNameAndPathKnown = false;  // the server's settings went away meanwhile
    }
  } else {
    // Until the server's settings are there, the location shows the root and auto-start cannot be
    // edited.
    mContext->showPath(mUi.locationPath, "/");
    mUi.startAutoChk->setEnabled(false);
  }
  updateStatus();
}

void SettingPaneCollection::requestSettings(const IndexHandles& h) {
  // The request returns a tag at once. The listener is registered with it, and listenCollection
  // drops answers carrying another tag, so a newer request replaces an older one.
  mSettingsTag = QVGetCollectionSettings(h.infos.collection);
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->setCollectionListener(this, h.infos.collection, mSettingsTag);
  mWaitingCollectionSettings = true;
  // The answer comes through the shell's idle pump; the main thread does not wait for it.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->delayedIdle();
}

void SettingPaneCollection::showTabs(bool present) {
  // Positions in the complete tab bar, one for each entry of mRemovableTabs in the same order.
  static const int kPlaces[] = {1, 2, 4};  // "indexedData", "schedule", "iOSSync"
  for (int i = 0; i < mRemovableTabs.size(); ++i) {
    QWidget* page = mRemovableTabs[i].first;
    if (!page) continue;
    const int at = mUi.tabView->indexOf(page);
    // Going in ascending order, each place already counts the tabs put back before it. With two
    // fixed tabs the three go to 1, 2 and 4; with only one, the last is limited to 3, the end. A
    // tab already present is left alone, so repeated calls change nothing.
    if (present && at < 0) mUi.tabView->insertTab(std::min(kPlaces[i], mUi.tabView->count()), page, mRemovableTabs[i].second);
    else if (!present && at >= 0) mUi.tabView->removeTab(at);
  }
}

bool SettingPaneCollection::sharingTabShown() const {
  const QWidget* tab = mUi.tabView->currentWidget();
  return tab && tab->objectName() == SettingsCollectionTabs::kSharing;
}

void SettingPaneCollection::listenCollection(QVCollectionRef collection, uint32_t tag, bool success) {
  // An answer to an earlier request, or one that comes after the pane has ended, is ignored.
  if (mTerminated || tag != mSettingsTag) return;
  if (!success) {
    // Refused (the session went down meanwhile): the next refresh asks again rather than
    // leave the pane waiting for good.
    mWaitingCollectionSettings = false;
    return;
  }
  // Read before the flag is set below, to tell the first arrival from later refreshes.
  const bool hadArrived = mContext->settingsReceived();
  const IndexHandles h = mContext->handles();
  // The item may have got another collection since the request; its controls must not be filled
  // from the old one.
  if (!h.known || h.infos.collection != collection) return;
  mContext->setRemote(!h.infos.local);
  try {
    bool every = false;
    // These defaults mean every day at 00:00, with the schedule switched off.
    int32_t day = -1, hour = 0, minute = 0;
    QVCollectionSettingsGetUpdateSettings(collection, &every, &day, &hour, &minute);
    mUi.scheduleEveryChk->setChecked(every);
    TaggedPopup::selectTag(mUi.scheduleDayPopup, day);
    TaggedPopup::selectTag(mUi.scheduleHourPopup, hour);
    TaggedPopup::selectTag(mUi.scheduleMinutePopup, minute);
    // Needs the day pop-up's new tag, which decides whether hour and minute are enabled.
    scheduleClickEvery();

    mArchive->load(collection);

    mIndexedLocationController->loadCollection(collection, &h.infos);
    // Set only after all controls are loaded. applyCollectionSettings writes the controls back
    // only when this is true; set earlier, a failed load could let blank controls overwrite the
    // stored settings.
    mContext->setSettingsReceived(true);
    mWaitingCollectionSettings = false;
    updateStatus();
    // If the sharing tab was already in front when the first settings came, no tab change will
    // tell it, so it is told here. Later refreshes skip this.
    if (!hadArrived && sharingTabShown()) mSharing->tabShown();
    noteUnexpectedStops(collection, SearchCenterController::localizedSourceName(h.infos.name));
  } catch (const HierarchicalException&) {
    mWaitingCollectionSettings = false;  // the index went away; the next refresh asks again
  }
}

void SettingPaneCollection::noteUnexpectedStops(QVCollectionRef collection, const QString& name) {
  // `stops` counts the crashes in a row and `notified` the count last told to the user. With 3 and
  // 2 the alert appears and `notified` becomes 3; with 3 and 3 nothing happens.
  int32_t stops = 0, notified = 0;
  QVCollectionSettingsGetConsecutiveUnexpectedStops(collection, &stops, &notified);
  // The indexer may answer a read that follows a write with the settings of before the write
  // for a moment: a count already told in this session is not told again.
  static QHash<QVCollectionRef, int32_t> sToldStops;
  // Already told in this session, but the stored count is still behind: it is written again
  // without an alert.
  if (stops > 0 && stops > notified && sToldStops.value(collection, -1) == stops) {
    QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(collection, stops);
    QVSetCollectionSettings(collection);
  } else if (stops > 0 && stops > notified) {
    // Noted before the alert runs, so that an answer handled while the alert is up takes the
    // branch above instead of opening a second one.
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
    // The run of crashes is over. Left at 3, the notified count would keep new counts of 1 to 3
    // from passing `stops > notified`.
    QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(collection, 0);
    QVSetCollectionSettings(collection);
  }
}

// ---- Apply

void SettingPaneCollection::applyChanges(bool) {
  // Applying can show an alert, and while that is up a tab change or an action could call this
  // again; the flag turns such nested calls into no-ops.
  if (mApplyingChanges || mTerminated) return;
  mApplyingChanges = true;
  const IndexHandles h = mContext->handles();
  if (h.known) {
    try {
      // Each part is written only when its settings have been received, since otherwise the
      // controls hold no real values. A part that throws also skips those after it.
      if (h.infos.collection && mContext->settingsReceived()) applyCollectionSettings(h);
      // Goes before applyServerSettings: the new name and location are only set on the server
      // settings here, and the save at the end of that method sends them along.
      if (h.server && h.serverReceived && mNameAndPathEditable) applyNameAndLocation(h);
      if (h.server && h.serverReceived) applyServerSettings(h);
    } catch (const HierarchicalException&) {
      // The index or its server went away meanwhile: nothing is left to write to.
    }
  }
  mApplyingChanges = false;
}

void SettingPaneCollection::applyCollectionSettings(const IndexHandles& h) {
  QVCollectionRef collection = h.infos.collection;
  QVCollectionSettingsSetUpdateSettings(collection, mUi.scheduleEveryChk->isChecked(),
                                        TaggedPopup::selectedTag(mUi.scheduleDayPopup),
                                        TaggedPopup::selectedTag(mUi.scheduleHourPopup),
                                        TaggedPopup::selectedTag(mUi.scheduleMinutePopup));
  mArchive->apply(collection);
  mIndexedLocationController->applyChangesForCollection(collection);
  // The calls above only change the collection's settings in place; this one hands them over
  // together, so it has to be last.
  QVSetCollectionSettings(collection);
}

void SettingPaneCollection::applyNameAndLocation(const IndexHandles& h) {
  const QString folder = mContext->pathOf(mUi.locationPath);
  QString name = mUi.nameFld->text();
  QString storedName = name;
  // An empty field or the localized main index name both mean the main index: its file is called
  // "Main Index", while its source name remains the fixed key.
  if (name.isEmpty() || name == SearchCenterController::localizedSourceName(kQVLocalIndexName)) {
    name = "Main Index";
    storedName = QString::fromUtf8(kQVLocalIndexName);
  }
  const QString path = mController->pathnameFromPath(folder, name);
  // An empty baseline means load has not read the location yet, so there is nothing to compare
  // with. An equal path means no edit, which spares the server check on most tab changes.
  if (mContext->indexPath().isEmpty() || mContext->indexPath() == path) return;
  bool ok = false, move = false, exists = false;
  // The server decides whether the new place is usable, whether the index has to be moved and
  // whether something is there already. No answer or a refusal leaves the location as it was.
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
    // "Use Existing" (0) drops the move, so the index found there is taken as it is. "Replace" (1)
    // keeps the server's move answer and allows overwriting.
    if (answer == 0) move = false;
    else replace = true;
  }
  // The package's name in the server settings is the name itself (the main index keeps the
  // name its package already has: the key is its source name, not its file's).
  const QString packageName = storedName == QString::fromUtf8(kQVLocalIndexName) ? name : storedName;
  QVServerSettingsSetCollectionNameAndLocation(h.server, h.infos.indexNumber, packageName.toUtf8().constData(),
                                               folder.toUtf8().constData(), move, replace);
  // The new path becomes the baseline, or the next apply would treat the same edit as new.
  mContext->setIndexPath(path);
}

void SettingPaneCollection::applyServerSettings(const IndexHandles& h) {
  QVSetSourceAutoLaunch(h.source, mUi.startAutoChk->isChecked());
  mSharing->apply(h);
  // Sends what the sharing tab and applyNameAndLocation have set on the server settings.
  QVSaveServerSettings(h.server);
}

// ---- End

void SettingPaneCollection::terminateAndRelease() {
  if (mTerminated) return;
  // Set before the teardown, so that tab changes and answers arriving during it return early.
  // Repeated calls do nothing.
  mTerminated = true;
  mTimer->stop();
  mLogs->close();
  mAdvice->stop();
  mIndexedLocationController->terminateAndRelease();
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
    // The shell holds this pane as a listener; it must be removed before the pane is destroyed, or
    // a later answer would reach a dead object.
    shell->removeCollectionListener(this);
    shell->removeServerListener(this);
  }
}
