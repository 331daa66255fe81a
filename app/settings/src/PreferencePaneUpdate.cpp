/*
 * Edits the automatic update schedule of the local index and opens its log files. The schedule
 * lives in the index's collection settings, so load has to fetch them first, and
 * mAllowApplyChanges records whether that worked. applyChanges writes only after a successful
 * load, then loads again so that the widgets show the settings as they now stand. clickEvery keeps
 * the pop-ups enabled in step with the check box and the chosen day. The log buttons are
 * independent of this and go through openLogs.
 */
#include "settings/PreferencePaneUpdate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "ScheduleEntries.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "settings/Preferences.h"
#include "settings/SettingsController.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "shell/HelpCommands.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }

}  // namespace

PreferencePaneUpdate::PreferencePaneUpdate(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesUpdate");
  QVBoxLayout* layout = PaneControls::column(mView);

  mEveryChk = PaneControls::checkBox(Tr("Update the index automatically"), mView);
  connect(mEveryChk, &QCheckBox::clicked, this, &PreferencePaneUpdate::clickEvery);
  layout->addWidget(mEveryChk);
  auto* schedule = new QHBoxLayout;
  schedule->addSpacing(22);
  mDayPopup = TaggedPopup::make(mView, Tr("When to update"), ScheduleEntries::days());
  // The chosen day decides whether a time of day applies, so a new choice goes through clickEvery
  // too.
  connect(mDayPopup, &QComboBox::activated, this, &PreferencePaneUpdate::clickEvery);
  mHourPopup = TaggedPopup::make(mView, Tr("Hour of the update"), ScheduleEntries::hours());
  mMinutePopup = TaggedPopup::make(mView, Tr("Minute of the update"), ScheduleEntries::minutes());
  schedule->addWidget(mDayPopup);
  schedule->addWidget(new QLabel(Tr("at"), mView));
  schedule->addWidget(mHourPopup);
  schedule->addWidget(new QLabel(QStringLiteral(":"), mView));
  schedule->addWidget(mMinutePopup);
  schedule->addStretch(1);
  layout->addLayout(schedule);
  layout->addWidget(PaneControls::note(
      Tr("A scheduled update looks through every indexed folder again for new, changed and "
         "removed files."),
      mView));
  layout->addSpacing(12);

  layout->addWidget(new QLabel(Tr("Logs of the index:"), mView));
  auto* logs = new QHBoxLayout;
  QPushButton* indexerLog = PaneControls::button(Tr("Indexer Log"), mView);
  QPushButton* mainLogs = PaneControls::button(Tr("Main Logs"), mView);
  QPushButton* allLogs = PaneControls::button(Tr("All Logs"), mView);
  connect(indexerLog, &QPushButton::clicked, this, &PreferencePaneUpdate::viewIndexerLog);
  connect(mainLogs, &QPushButton::clicked, this, &PreferencePaneUpdate::viewLogs);
  connect(allLogs, &QPushButton::clicked, this, &PreferencePaneUpdate::viewAllLogs);
  logs->addWidget(indexerLog);
  logs->addWidget(mainLogs);
  logs->addWidget(allLogs);
  logs->addStretch(1);
  layout->addLayout(logs);
  layout->addSpacing(12);
  // Every index, this one included, with its state and all its settings.
  QPushButton* manage = PaneControls::button(Tr("Manage Indexes…"), mView);
  manage->setAccessibleName(Tr("Manage Indexes"));
  connect(manage, &QPushButton::clicked, this, [] {
    if (SettingsController* indexes = SettingsController::getSettings(true)) indexes->open();
  });
  // The companion mobile application, which searches an index's archive on a phone.
  QPushButton* satchel = PaneControls::button(Tr("About Satchel…"), mView);
  connect(satchel, &QPushButton::clicked, this, [] {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->helpCommands().discoverSatchel();
  });
  auto* manageRow = new QHBoxLayout;
  manageRow->addWidget(manage);
  manageRow->addWidget(satchel);
  manageRow->addStretch(1);
  layout->addLayout(manageRow);
  layout->addStretch(1);
}

// Can run more than once in the pane's life, since applyChanges ends with it; each run takes the
// collection afresh.
void PreferencePaneUpdate::load() {
  mCollection = LocalIndex::collection();
  mAllowApplyChanges = false;
  try {
    // False when there is no collection, when the fetch reports failure, or, through the handler
    // below, when the call throws.
    mAllowApplyChanges = mCollection && QVGetCollectionSettingsWithTimeout(mCollection, kSettingsTimeout);
  } catch (const HierarchicalException&) {
    mAllowApplyChanges = false;
  }
  if (!mAllowApplyChanges) {
    ModernRunAlertPanel(Tr("Can’t contact the indexer"), Tr("The indexer is busy, please try again later"),
                        LocalizableTr::tr("Cancel"));
    // Closing is left to the event loop, because load may be running inside applyChanges, called
    // by the window itself. With mPreferences as context the call is dropped if that object is
    // destroyed first.
    QTimer::singleShot(0, mPreferences, [] {
      if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->closePreferences();
    });
    // The widgets keep their former values; only the enabled state of the pop-ups is brought up to
    // date.
    clickEvery();
    return;
  }
  bool enabled = false;
  int32_t day = -1, hour = 0, minute = 0;
  QVCollectionSettingsGetUpdateSettings(mCollection, &enabled, &day, &hour, &minute);
  mEveryChk->setChecked(enabled);
  TaggedPopup::selectTag(mDayPopup, day);
  TaggedPopup::selectTag(mHourPopup, hour);
  TaggedPopup::selectTag(mMinutePopup, minute);
  // setChecked does not emit clicked, so the pop-ups are enabled or greyed here.
  clickEvery();
}

void PreferencePaneUpdate::clickEvery() {
  const bool on = mEveryChk->isChecked();
  mDayPopup->setEnabled(on);
  // The hour and minute need both the tick and a day entry that takes a time; greyed pop-ups keep
  // their selection, which applyChanges still stores.
  const bool atTime = on && ScheduleEntries::takesTimeOfDay(TaggedPopup::selectedTag(mDayPopup));
  mHourPopup->setEnabled(atTime);
  mMinutePopup->setEnabled(atTime);
}

void PreferencePaneUpdate::applyChanges() {
  // Without loaded settings the widgets do not reflect the schedule, and writing them would
  // overwrite it.
  if (!mAllowApplyChanges) return;
  try {
    QVCollectionSettingsSetUpdateSettings(mCollection, mEveryChk->isChecked(), TaggedPopup::selectedTag(mDayPopup),
                                          TaggedPopup::selectedTag(mHourPopup), TaggedPopup::selectedTag(mMinutePopup));
    QVSetCollectionSettings(mCollection);
  } catch (const HierarchicalException&) {
    // The local index went away since loading; reading again below says so.
  }
  load();
}

// The three buttons differ only in the Selection they pass, each one adding to the one before;
// fields not named keep the defaults of Selection.
void PreferencePaneUpdate::viewIndexerLog() { openLogs({.indexer = true}); }
void PreferencePaneUpdate::viewLogs() { openLogs({.indexer = true, .crawler = true, .extractors = true}); }
void PreferencePaneUpdate::viewAllLogs() {
  openLogs({.indexer = true, .crawler = true, .extractors = true, .extractorFiles = true});
}

void PreferencePaneUpdate::openLogs(const IndexLogFiles::Selection& selection) {
  // The folder is asked for at each click instead of being kept in the pane.
  const QString folder = ShellPaths::getMainIndexPathForQVVersion(2);
  for (const QString& path : IndexLogFiles::existingLogs(folder, selection))
    IndexLogFiles::openFile(path);
}
