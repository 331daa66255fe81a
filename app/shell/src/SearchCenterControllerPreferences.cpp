// SearchCenterController: the preferences window and the indexer's notices (the blacklist,
// the full disk).
#include <QCoreApplication>

#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Null until setPreferencesOpener() installs an opener. The callers below test it first, so
// without one they do nothing.
std::unique_ptr<PreferencesOpener> sPreferencesOpener;

QString Tr(const char* key) { return QCoreApplication::translate("Blacklist", key); }
QString Controller(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
}  // namespace

// Takes ownership of the opener. Installing another destroys the previous one, and a null pointer
// turns the preferences calls into no-ops.
void SearchCenterController::setPreferencesOpener(std::unique_ptr<PreferencesOpener> opener) {
  sPreferencesOpener = std::move(opener);
}

void SearchCenterController::getPreferences() {
  if (sPreferencesOpener) sPreferencesOpener->getPreferences();
}

void SearchCenterController::closePreferences() {
  if (sPreferencesOpener) sPreferencesOpener->closePreferences();
}

void SearchCenterController::blacklistUpdated() {
  // The gears of every window report the same change while the notice is up: one notice.
  if (mBlacklistAlertShown) return;
  // Set before the panel opens, because the panel's nested event loop can deliver the same notice
  // again.
  mBlacklistAlertShown = true;
  const int answer = ModernRunAlertPanel(
      Tr("Some files have not been indexed"),
      Tr("The files that have caused troubles to the indexer have been added to the blacklist. "
         "Quorval will ignore them."),
      LocalizableTr::tr("OK"), Tr("View Blacklist…"));
  mBlacklistAlertShown = false;
  // Answer 0 stands for the second button, View Blacklist…, so OK leaves the preferences closed.
  if (answer == 0 && sPreferencesOpener) sPreferencesOpener->showBlacklist();
}

// Acts on changes of state only: the calls true, true, false, true show two panels, for the first
// and the last. The state is stored before the panel opens, so a repeated true that arrives
// meanwhile returns at once.
void SearchCenterController::indexerDiskFull(bool full) {
  if (full == mIndexDiskFull) return;
  mIndexDiskFull = full;
  if (!full) return;
  ModernRunAlertPanel(Controller("The disk is almost full."),
                      Controller("Indexing has been stopped. You can update the index manually after "
                                 "having made room on your disk."),
                      LocalizableTr::tr("OK"));
}
