// The cached settings tree that clients read without waiting for the indexer thread.
#include <mxml.h>

#include "Indexer.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "common/QuorvalProtocol.h"

void Indexer::PrepareGetSettings() {
  UpdateSettingsQVDefs(mSettings);
  CleanupDuplicateQVDefs(mSettings);
  mxml_node_t* tree = ExportSettings(mSettings, false);
  // Clients still see the disabled definitions, so that they can offer them; the indexer
  // neither crawls nor stores them.
  RemoveDisabledQVDefs(mSettings);
  mxml_node_t* old = nullptr;
  {
    StMutexLocker lock(mSettingsMutex);
    old = mSettingsTree;
    mSettingsTree = tree;
  }
  if (old) mxmlDelete(old);
}

mxml_node_t* Indexer::CopySettingsNode() {
  StMutexLocker lock(mSettingsMutex);
  if (!mSettingsTree) return XMLHelper::AddElement(nullptr, QuorvalProtocol::indexSettings);
  return XMLHelper::DuplicateTree(mSettingsTree, nullptr);
}
