// The hand-over of files to extract. The extractor threads are not started yet: a command
// goes to the test sink when one is set and is dropped otherwise.
#include "Indexer.h"

void Indexer::SendExtractCommand(const char* pathUtf8, int timeoutSeconds) {
  if (mExtractCommandSinkForTest) mExtractCommandSinkForTest(pathUtf8 ? pathUtf8 : "", timeoutSeconds);
}

void Indexer::StartAnExtractorIfNeeded() {}

void Indexer::ExtractorResultHandled() {}
