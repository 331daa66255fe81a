// SearchCenterController: the first-run assistant.
#include "shell/SearchCenterController.h"

void SearchCenterController::runFirstTime(bool force) {}
