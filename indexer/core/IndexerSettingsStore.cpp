// The settings store: construction, the rebuild note and the cached settings tree that
// clients read without waiting for the indexer thread. "Config" itself: IndexerConfig.cpp.
#include "core/IndexerSettingsStore.h"

#include <string>
#include <utility>

#include "core/IndexSettingsXML.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

IndexerSettingsStore::IndexerSettingsStore(const std::string& programPath,
                                           ExceptionLogger logException)
    : mLogException(std::move(logException)), mDefinitions(programPath) {}

void IndexerSettingsStore::NoteRebuild(bool rebuilt) {
  mRebuildSkipsCrawlerQueue = rebuilt;
  if (!rebuilt) return;
  mRebuildSkipsFirstUpdateStopDate = true;
  mRebuilt = true;
}

void IndexerSettingsStore::PrepareGetSettings() {
  mDefinitions.UpdateSettingsQVDefs(mSettings);
  FileTypeDefinitions::CleanupDuplicateQVDefs(mSettings);
  XMLTree tree = IndexSettingsXML::ExportSettings(mSettings, false);
  // Clients still see the disabled definitions, so that they can offer them; the indexer
  // neither crawls nor stores them.
  FileTypeDefinitions::RemoveDisabledQVDefs(mSettings);
  {
    StMutexLocker lock(mSettingsMutex);
    if (mClientWritesAhead == 0) std::swap(mSettingsTree, tree);
  }
  // The old tree (or the one not published) goes here, outside the lock.
}

void IndexerSettingsStore::ClientWriteHandled() {
  StMutexLocker lock(mSettingsMutex);
  if (mClientWritesAhead > 0) --mClientWritesAhead;
}

XMLTree IndexerSettingsStore::CopySettingsNode() {
  StMutexLocker lock(mSettingsMutex);
  if (!mSettingsTree) return XMLTree(XMLHelper::AddElement(nullptr, QP::indexSettings));
  return XMLTree(XMLHelper::DuplicateTree(mSettingsTree.get(), nullptr));
}

void IndexerSettingsStore::ReplaceSettingsNodeByCopy(mxml_node_t* node) {
  // A "SetSettings" command holds the tree; the cache keeps the tree alone, as "GetSettings"
  // answers it.
  mxml_node_t* settings = node ? XMLHelper::GetElement(node, QP::indexSettings) : nullptr;
  if (node && !settings && mxmlGetElement(node) &&
      std::string(mxmlGetElement(node)) == QP::indexSettings) {
    settings = node;
  }
  XMLTree copy(settings ? XMLHelper::DuplicateTree(settings, nullptr) : nullptr);
  StMutexLocker lock(mSettingsMutex);
  ++mClientWritesAhead;
  if (copy) std::swap(mSettingsTree, copy);
}
