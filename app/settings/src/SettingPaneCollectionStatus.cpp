// SettingPaneCollection: the once-a-second status refresh.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "IndexPaneContext.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/CollectionStatusTexts.h"
#include "settings/IndexStorageOptions.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Collection(const char* key) { return QCoreApplication::translate("CollectionSettings", key); }

// An empty color removes the style sheet, which gives the label back its normal text color.
void SetColor(QLabel* label, const QString& color) {
  label->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(color));
}

}  // namespace

// Reads the run state first, then asks for or drops the index's settings, then sets the controls
// that depend on both, and ends with the indexing progress. The status text has to be in place
// before showProgress, which may add a warning to it.
void SettingPaneCollection::updateStatus() {
  if (mTerminated || !sSearchCenterRef) return;  // nothing to ask once the engine has ended
  const IndexHandles h = mContext->handles();
  if (!h.known) return;
  mRunningState = h.infos.runState;
  // The waiting flag keeps later refreshes from sending a second request while the first is
  // unanswered. If sending throws, the flag is lowered, so the next refresh can try again.
  try {
    // Asked once the index's session is up: a command on a session still connecting is not
    // sent and fails.
    if (mRunningState == kQVRunStateRunning && h.infos.availability == kQVAvailabilityAvailable &&
        !mContext->settingsReceived() && h.infos.collection && !mWaitingCollectionSettings)
      requestSettings(h);
  } catch (const HierarchicalException&) {
    mWaitingCollectionSettings = false;
  }
  // Settings belong to one run of the index. Forgetting them here makes the next start ask again,
  // and a listener still waiting for an answer is removed along with its flag.
  if (mRunningState != kQVRunStateRunning) {
    mContext->setSettingsReceived(false);
    if (mWaitingCollectionSettings && SearchCenterController::sharedInstance())
      SearchCenterController::sharedInstance()->removeCollectionListener(this);
    mWaitingCollectionSettings = false;
  }
  mUi.configRunningProgress->setVisible(mWaitingCollectionSettings);
  mUi.configRunningView->setVisible(mContext->settingsReceived());
  mUi.startStopRebuildBtn->setVisible(!mContext->settingsReceived());
  showTabs(mContext->settingsReceived());
  // The remembered tab is selected again at each refresh, since showTabs may have changed which
  // tabs there are. The stored name must therefore follow the user's own clicks, or the next
  // refresh would pull the view back. A name without a tab changes nothing.
  const QString remembered = UserDefaults::standardUserDefaults().stringForKey(kSelectedTabKey);
  for (int i = 0; i < mUi.tabView->count(); ++i)
    if (mUi.tabView->widget(i)->objectName() == remembered && mUi.tabView->currentIndex() != i) {
      mUi.tabView->setCurrentIndex(i);
      break;
    }

  // The color and the button start afresh each time, so a warning disappears once showProgress no
  // longer reports one.
  SetColor(mUi.statusFld, QString());
  mUi.fixSanityButton->hide();
  const QString runText =
      CollectionStatusTexts::runState(mRunningState, mContext->settingsReceived(), h.infos.formatMajor);
  if (!runText.isNull()) mUi.statusFld->setText(runText);
  switch (mRunningState) {
    case kQVRunStateNotRunning:
    case kQVRunStateFailed:
      mUi.startStopBtn->setEnabled(true);
      mUi.startStopBtn->setText(Collection("Start"));
      mUi.startStopRebuildBtn->setEnabled(true);
      break;
    case kQVRunStateRunning:
      mUi.startStopBtn->setEnabled(true);
      mUi.startStopBtn->setText(Collection("Stop"));
      mUi.startStopRebuildBtn->setEnabled(true);
      break;
    // Between two states neither button can be used, so no second start or stop is sent while one
    // is under way. A failed index, by contrast, is treated like a stopped one and can be started
    // again.
    case kQVRunStateLaunching:
    case kQVRunStateQuitting:
      mUi.startStopBtn->setEnabled(false);
      mUi.startStopRebuildBtn->setEnabled(false);
      break;
    default: break;
  }
  // Name and location can be changed only while the index is stopped or failed, and only once they
  // are known.
  mNameAndPathEditable =
      (mRunningState == kQVRunStateNotRunning || mRunningState == kQVRunStateFailed) && mNameAndPathKnown;
  mUi.nameFld->setEnabled(mNameAndPathEditable);
  mUi.changeLocationBtn->setEnabled(mNameAndPathEditable);

  if (!h.infos.collection) return;
  try {
    QVIndexingProgress progress;
    QVGetIndexingProgress(h.infos.collection, &progress);
    showProgress(progress);
    mStorage->showStored(h, progress);
  } catch (const HierarchicalException&) {
    // The index went away between the infos and the progress: the next refresh says so.
  }
}

// Adds to the text already in the label, so "Running" becomes "Running - " and the warning. It
// relies on the run state having been written first and is meant for one call per refresh.
void SettingPaneCollection::showStatusWarning(const QString& warning, const QString& color) {
  mUi.statusFld->setText(TextFormat::fill(QStringLiteral("%@ - %@"), {mUi.statusFld->text(), warning}));
  SetColor(mUi.statusFld, color);
  mUi.fixSanityButton->show();
}

void SettingPaneCollection::showProgress(const QVIndexingProgress& p) {
  // Widened before the multiplication: 3,000,000 KiB are 3,072,000,000 bytes, more than a 32-bit
  // signed integer can hold.
  mIndexCompactSize = int64_t(p.compactCopySizeKiB) * 1024;
  mMissingDiskSpaceForCompact = int64_t(p.missingFreeSpaceKiB) * 1024;

  // Zero means that there is no date to show. The color is cleared as well, or the red of an
  // earlier date would stay on the label.
  if (p.lastUpdate == 0) {
    mUi.updateDate->clear();
    SetColor(mUi.updateDate, QString());
  } else {
    QString date = CollectionStatusTexts::formatDate(p.lastUpdate);
    const bool missing = p.locationsMissing == 1;
    if (missing) date += QCoreApplication::translate("Setting", " (locations were missing)");
    mUi.updateDate->setText(date);
    SetColor(mUi.updateDate, missing ? "#d93b30" : QString());
  }

  // A file name appears only after it has been the same for kNextExtractedDelay seconds, so files
  // that are read quickly do not flicker past. Each new name restarts the clock; an empty name
  // does too but is not shown.
  const QString next = QString::fromStdString(p.nextFile);
  const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  if (next != mLastNextExtractedFile) {
    mLastNextExtractedFile = next;
    mLastNextExtractedFileFirstSeenTime = now;
  }
  const bool showNext = !mLastNextExtractedFile.isEmpty() &&
                        now - mLastNextExtractedFileFirstSeenTime >= kNextExtractedDelay && p.subState == 0;
  mUi.indexingNextExtractedPathFld->setText(showNext ? mLastNextExtractedFile : QString());
  mUi.indexingNextExtractedPathFld->setVisible(showNext);

  mWordsTableSaturated = false;
  bool limits = false;
  const QString warning = CollectionStatusTexts::healthWarning(p.healthFlags, &limits);
  if (!warning.isNull()) {
    showStatusWarning(warning, limits ? "#d93b30" : "#e07b00");  // "textLabelRed", "textLabelOrange"
    mWordsTableSaturated = limits;
  }

  mUi.indexingStatusFld->setText(CollectionStatusTexts::indexingState(p));
  if (p.state <= 100) {
    mUi.indexingProgressBar->hide();
    mUi.indexingProgressFld->clear();
    mUi.remainingTimeFld->clear();
  } else {
    mUi.indexingProgressBar->show();
    if (CollectionStatusTexts::progressIndeterminate(p.done, p.total)) {
      // Equal bounds of zero turn a QProgressBar into a busy indicator, used when the counts give
      // no meaningful share.
      mUi.indexingProgressBar->setRange(0, 0);
    } else {
      // The range goes first because Qt ignores a value outside the current one: 500 done would be
      // lost against an earlier total of 300.
      mUi.indexingProgressBar->setRange(0, p.total);
      mUi.indexingProgressBar->setValue(p.done);
    }
    mUi.indexingProgressFld->setText(CollectionStatusTexts::progressCounts(p.done, p.total));
    mUi.remainingTimeFld->setText(p.total == 0 || p.remainingSeconds == 0
                                      ? QString()
                                      : DurationEstimator::stringForDuration(p.remainingSeconds));
  }
  // Both labels hide when empty, so this has to follow the branches above that fill or clear them.
  mUi.indexingProgressFld->setVisible(!mUi.indexingProgressFld->text().isEmpty());
  mUi.remainingTimeFld->setVisible(!mUi.remainingTimeFld->text().isEmpty());
  mUi.updateBtn->setText(p.state >= 200 ? LocalizableTr::tr("Cancel") : mUpdateBtnTitle);
  // The button works at exactly 100, where it updates, and from 200 on, where it cancels. At 150,
  // for example, the progress bar shows but neither this button nor the rebuild button can be
  // pressed.
  mUi.updateBtn->setEnabled(p.state >= 200 || p.state == 100);
  mUi.rebuildBtn->setEnabled(p.state == 100);
  mUi.nbFilesFld->setText(IntegerFormatter::stringForIntValue(p.documentCount));
  mUi.indexSizeFld->setText(CollectionStatusTexts::indexSize(p));
  mUi.archiveStatusFld->setText(CollectionStatusTexts::archiveState(p));
}
