// The Indexer's side of the admin commands: what AdminCommands asks of it (quit, cached trees,
// update, archive), and the three commands that change its settings and its crawl queue: new
// settings, the update of one path and the privilege-error list.
#include <mxml.h>

#include <string>
#include <vector>

#include "IndexSettingsXML.h"
#include "Indexer.h"
#include "LocationRecords.h"
#include "bedrock/CLogFile.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

bool SameTexts(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  return a == b;
}

// Two enabled versions of one location that would crawl differently.
bool LocationChanged(const Indexer::IndexedLocation& before, const Indexer::IndexedLocation& after) {
  return !SameTexts(before.OnlyIndexInsideFolderPatterns, after.OnlyIndexInsideFolderPatterns) ||
         !SameTexts(before.OnlyIndexFilePatterns, after.OnlyIndexFilePatterns) ||
         !SameTexts(before.IgnoredFolders, after.IgnoredFolders) ||
         before.FileTypes != after.FileTypes ||
         before.IndexInvisibleFlags != after.IndexInvisibleFlags ||
         before.OnlyIndexFilenameWhenIndexingContent != after.OnlyIndexFilenameWhenIndexingContent;
}

}  // namespace

void Indexer::RequestQuit() { mQuit = true; }
void Indexer::RefreshStatus() { PrepareGetStatus(0); }
void Indexer::RefreshSettings() { PrepareGetSettings(); }
void Indexer::UpdateIndex() { HandleUpdate(false); }
void Indexer::AbortUpdate() { AbortAndRemoveAllLocationsFromQueue(); }

void Indexer::HandleUpdatePath(mxml_node_t* command) {
  std::u16string path;
  if (!XMLHelper::GetString(command, QP::updatePathPath, path) || path.empty()) return;
  int32_t kinds = -1;
  XMLHelper::GetInt(command, QP::updatePathIndexedFileKinds, kinds);
  int32_t invisibleFlags = 0;
  if (!XMLHelper::GetInt(command, QP::updatePathIndexInvisibleFlags, invisibleFlags)) {
    bool invisible = false;
    XMLHelper::GetBool(command, QP::updatePathIndexInvisible, invisible);
    invisibleFlags = invisible ? 31 : 2;
  }
  bool onlyFileName = false;
  XMLHelper::GetBool(command, QP::updatePathOnlyIndexFilenameWhenIndexingContent, onlyFileName);

  CrawlerQueueElem start;
  start.Kind = 0;
  start.PathFlags = 0;
  mCrawl.Queue.push_back(start);
  const size_t length = mCrawl.Queue.size();

  IndexedLocation location;
  LocationRecords::LocationForPath(path, uint32_t(kinds), invisibleFlags, onlyFileName, location);
  LocationRecords::ReadStringArrayFromNode(command, QP::updatePathIgnoredFolders, "Path",
                                           location.IgnoredFolders);
  QueueCrawlerSession(location, 0, kPhaseUpdate, u"", 0, true);

  if (mCrawl.Queue.size() > length) {
    CrawlerQueueElem end;
    end.Kind = 2;
    end.PathFlags = 0;
    end.PrunePath = path;
    mCrawl.Queue.push_back(end);
  } else {
    mCrawl.Queue.pop_back();  // nothing queued: the start marker goes again
  }
}

void Indexer::HandleResetPathsHavingPrivilegeError() {
  mSettingsStore.State().PathsHavingPrivilegeError.clear();
  WriteConfigFile(true);
}

bool Indexer::HandleSetSettings(mxml_node_t* command) {
  const IndexSettings old = Settings();
  bool imported = false;
  try {
    imported = IndexSettingsXML::ImportSettings(command, Settings());
  } catch (...) {
    // A half-read element must not become the live settings.
    Settings() = old;
    LogException(HierarchicalException::FromCurrentException(), "HandleSetSettings");
    return false;
  }
  // A location without a path would be a crawl of nothing in particular: damaged settings.
  for (const IndexedLocation& location : Settings().IndexedLocations) {
    if (location.Path.empty()) imported = false;
  }
  if (!imported) {
    Settings() = old;
    if (mLog) mLog->TimedLog("Settings refused: no valid list of locations\n");
    return false;
  }
  FileTypeDefinitions::RemoveDisabledQVDefs(Settings());
  WriteConfigFile(true);

  bool changed = false;
  bool queued = false;
  std::vector<bool> oldMatched(old.IndexedLocations.size(), false);
  for (IndexedLocation& location : Settings().IndexedLocations) {
    const IndexedLocation* same = nullptr;
    for (size_t i = 0; i < old.IndexedLocations.size(); ++i) {
      if (LocationRecords::IdenticalLocationSignatures(old.IndexedLocations[i], location)) {
        same = &old.IndexedLocations[i];
        oldMatched[i] = true;
        break;
      }
    }
    bool isNew = same == nullptr;
    if (same) {
      location.LastIndexedFileTypes = same->LastIndexedFileTypes;
      if (!same->Enabled && location.Enabled) {
        isNew = true;
      } else if (same->Enabled && !location.Enabled) {
        changed = true;
        AbortAndRemoveLocationFromQueue(location);
      } else if (same->Enabled && location.Enabled && LocationChanged(*same, location)) {
        changed = true;
        AbortAndRemoveLocationFromQueue(location);
      }
    }
    if (isNew && location.Enabled) {
      AbortAndRemoveLocationFromQueue(location);
      QueueCrawlerSession(location, 15, kPhaseFileNames, u"", 0, !queued);
      queued = true;
    }
  }
  for (size_t i = 0; i < old.IndexedLocations.size(); ++i) {
    if (old.IndexedLocations[i].Enabled && !oldMatched[i]) {
      changed = true;
      AbortAndRemoveLocationFromQueue(old.IndexedLocations[i]);
    }
  }
  if (changed) {
    if (mLog) mLog->TimedLog("Settings changed; abort indexing\n");
    AbortAndRemoveAllLocationsFromQueue();
    HandleUpdate(false);
  }
  WriteConfigFile(true);
  PrepareGetSettings();
  return true;
}
