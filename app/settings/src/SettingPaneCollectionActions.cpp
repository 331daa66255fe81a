// SettingPaneCollection: the actions on the index: start and stop, update, rebuild,
// compaction, location, the health warning, schedule.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include "IndexPaneContext.h"
#include "LibraryFolderAdvice.h"
#include "ScheduleEntries.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/GenericPathControl.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }

// The text extractor count a start or rebuild uses: 0, the indexer chooses.
int32_t PromptNumberOfExtractors() { return 0; }


}  // namespace

void SettingPaneCollection::startOrStopAndRebuild(bool rebuild) {
  IndexHandles h = mContext->handles();
  if (!h.known) return;
  // The state is taken before the edits are applied, so the click acts on what the pane knew when
  // it was made, even if applying takes time or shows an alert.
  const int32_t remembered = mRunningState;
  applyChanges(true);
  try {
    // Read again because applying may have changed the index's name or handles.
    h = mContext->handles();
    const QString name = SearchCenterController::localizedSourceName(h.infos.name);
    switch (remembered) {
      case kQVRunStateNotRunning:
      case kQVRunStateFailed: {
        bool doRebuild = false;
        if (rebuild) {
          // The answers follow the button order: 1 for the first, 0 for the second, -1 for Cancel.
          // "Start" thus launches without rebuilding.
          const int answer = ModernRunAlertPanel(Setting("Do you really want to rebuild the index?"), QString(),
                                                 Setting("Rebuild"), Setting("Start"), Main("Cancel"));
          const int32_t extractors = PromptNumberOfExtractors();
          if (answer == -1 || extractors < 0) return;
          QVLaunchSource(h.source, answer == 1, extractors, nullptr);
          break;
        }
        // A plain start after a failed one offers a rebuild. This uses the fresh state, not the
        // remembered one.
        if (h.infos.runState == kQVRunStateFailed) {
          const int answer = ModernRunAlertPanel(
              TextFormat::fill(Setting("The “%@” index previously failed to start. Do you want to rebuild it?"), {name}),
              QString(), Setting("Start"), Setting("Rebuild"), Main("Cancel"));
          if (answer == -1) return;
          // The buttons are in the other order here, with "Start" first, so 0 is the rebuild.
          doRebuild = answer == 0;
        }
        QVLaunchSource(h.source, doRebuild, 0, nullptr);
        break;
      }
      // A running index is only asked to quit, whatever `rebuild` says; starting it again takes
      // another click.
      case kQVRunStateRunning: QVQuitSource(h.source, 0, nullptr); break;
      // States in between, such as starting or stopping, accept neither a launch nor a quit.
      default: QApplication::beep(); break;
    }
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
  updateStatus();
}

void SettingPaneCollection::updateIndex() {
  // While an update can be cancelled the same button reads "Cancel", and its text is the only
  // thing that tells the two actions apart here. Both sides must use the same translated string.
  if (mUi.updateBtn->text() == Main("Cancel")) {
    cancelUpdate();
    return;
  }
  const IndexHandles h = mContext->handles();
  if (!h.known || !h.infos.collection) return;
  try {
    QVUpdateIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void SettingPaneCollection::cancelUpdate() {
  const IndexHandles h = mContext->handles();
  if (!h.known || !h.infos.collection) return;
  try {
    QVAbortUpdateIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void SettingPaneCollection::rebuildIndex() {
  // Only the first button, 1, goes on.
  if (ModernRunAlertPanel(Setting("Do you really want to rebuild the index?"), Setting("This can take a while."),
                          Setting("Rebuild"), Main("Cancel")) != 1)
    return;
  // Pending edits are written first, so that the rebuild works with the settings the user sees.
  // The handles are read afterwards, since applying may change them.
  applyChanges(true);
  const int32_t extractors = PromptNumberOfExtractors();
  if (extractors < 0) return;
  const IndexHandles h = mContext->handles();
  try {
    if (h.known) QVRebuildIndex(h.source, extractors);
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}

void SettingPaneCollection::compactIndex() {
  const IndexHandles h = mContext->handles();
  // Below 1 no space is missing and compaction is requested. Otherwise the click only explains how
  // much space is needed, and nothing is started.
  if (mMissingDiskSpaceForCompact < 1) {
    try {
      if (h.known && h.infos.collection) QVCompactIndex(h.infos.collection);
    } catch (const HierarchicalException&) {
    }
    return;
  }
  QString details = TextFormat::fill(
      Setting("Quorval is unable to complete compaction because it temporarily needs an additional %@ free space."),
      {FileSizeFormatter::stringForFileSize(uint64_t(mMissingDiskSpaceForCompact))});
  // The second sentence appears only when there is temporary data to reclaim; it follows the first
  // on a new line.
  if (mIndexCompactSize >= 1)
    details = TextFormat::fill(QStringLiteral("%@\n%@"),
                               {details, TextFormat::fill(Setting("The temporary index data (%@) can only be reclaimed "
                                                                  "by completing compaction."),
                                                          {FileSizeFormatter::stringForFileSize(uint64_t(mIndexCompactSize))})});
  // The details are already filled: shown as they are.
  ModernRunAlertPanel(Setting("Your disk is almost full."), QStringLiteral("%@"), Main("Cancel"), QString(), QString(),
                      {details});
}

void SettingPaneCollection::changeLocation() {
  // Name and location can be edited only while the index is not running. "Stop Index" (0) stops it
  // and returns, so the user has to press the button again to choose a folder.
  if (!mNameAndPathEditable) {
    const int answer = ModernRunAlertPanel(Setting("You can’t change the location of the index while it's running"),
                                           QString(), Main("OK"), Setting("Stop Index"));
    if (answer == 0) startStop();
    return;
  }
  const IndexHandles h = mContext->handles();
  if (mContext->remote()) return;  // a remote server's files are not reachable through the protocol
  // The dialog starts in the server's own folder; if that cannot be read, the start stays empty
  // and the dialog picks its default.
  QString start;
  try {
    if (h.server) start = QString::fromUtf8(QVServerSettingsGetQuorvalFolder(h.server));
  } catch (const HierarchicalException&) {
  }
  QFileDialog panel(mSubview, QCoreApplication::translate("Admin", "Choose"), start);
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  const QString chosen = panel.selectedFiles().first();
  // Only the control changes here. The move happens when applyNameAndLocation next reads the
  // folder from it, for example on a change of tab.
  mContext->showPath(mUi.locationPath, chosen);
  mAdvice->warnIfNonLibraryIndexLocation(chosen);
}

void SettingPaneCollection::fixSanityWarning() {
  // Saturated means the limit is reached and only a rebuild helps; otherwise the title warns that
  // it is near.
  const QString title = mWordsTableSaturated ? Setting("Quorval has reached its internal limits. The index should be rebuilt.")
                                             : Setting("Quorval is nearing its internal limits");
  // The FAQ has no page to open here: the alert explains, with no "Read FAQ" button.
  ModernRunAlertPanel(title,
                      Setting("Please read our FAQ topic “Avoid large non-linguistic textual data” and then check for "
                              "Resource Hogs to resolve this situation."),
                      Main("OK"));
}

// Enables the schedule pop-ups to match the checkbox and the chosen day, without storing anything;
// applyCollectionSettings writes the values later.
void SettingPaneCollection::scheduleClickEvery() {
  const bool on = mUi.scheduleEveryChk->isChecked();
  mUi.scheduleDayPopup->setEnabled(on);
  // With tag -60, every hour, the time pop-ups are off; with -1, every day, or 3, Wednesday, they
  // are on.
  const bool atTime = on && ScheduleEntries::takesTimeOfDay(TaggedPopup::selectedTag(mUi.scheduleDayPopup));
  mUi.scheduleHourPopup->setEnabled(atTime);
  mUi.scheduleMinutePopup->setEnabled(atTime);
}
