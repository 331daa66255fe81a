// EngineLog: one timed line through the engine.
#include "shell/EngineLog.h"

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"

void EngineLog::line(const QString& text) {
  if (sSearchCenterRef) QVTimedLog(sSearchCenterRef, "%s\n", text.toUtf8().constData());
}
