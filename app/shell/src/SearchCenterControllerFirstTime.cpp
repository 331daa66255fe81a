// SearchCenterController: the first-run assistant, run once the first source is ready and on
// request.
#include <QTimer>

#include "shell/FirstTime.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"

void SearchCenterController::setFirstTimeSourcesReady() {
  mFirstTimeSourcesReady = true;
  emit firstTimeSourcesReady();
  QTimer::singleShot(10, this, [this] { runFirstTime(false); });
}

void SearchCenterController::runFirstTime(bool force) {
  if (mFirstTime) return;  // one assistant at a time
  FirstTime assistant(*this);
  mFirstTime = &assistant;
  try {
    assistant.runFirstTime(force);
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController runFirstTime:]");
  }
  mFirstTime = nullptr;
}
