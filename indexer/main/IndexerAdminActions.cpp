// The Indexer's side of the admin commands that change its settings: new settings and the
// privilege-error list.
#include <mxml.h>

#include <string>
#include <vector>

#include "core/IndexSettingsXML.h"
#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "bedrock/CLogFile.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// Order counts: the same patterns listed in another sequence compare as different, so
// LocationChanged reports a change.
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

void Indexer::HandleResetPathsHavingPrivilegeError() {
  mSettingsStore.State().PathsHavingPrivilegeError.clear();
  WriteConfigFile(true);
}

bool Indexer::HandleSetSettings(mxml_node_t* command) {
  // This copy serves twice: it is put back when the import fails, and it is the baseline that the
  // new locations are compared with below.
  const IndexSettings old = Settings();
  bool imported = false;
  try {
    // The import writes straight into the live settings, so each refusal below has to restore the
    // copy before it returns.
    imported = IndexSettingsXML::ImportSettings(command, Settings());
  } catch (...) {
    // A half-read element must not become the live settings.
    Settings() = old;
    LogException(HierarchicalException::FromCurrentException(), "HandleSetSettings");
    return false;
  }
  // A location without a path would be a crawl of nothing in particular: damaged settings.
  for (const IndexedLocation& location : Settings().IndexedLocations) {
    // One empty path refuses the whole command, not just that location.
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
  // Marks the old locations that still have a counterpart; enabled ones left unmarked were dropped
  // by the client.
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
      // Carried over from the old record, so what was last indexed there survives the replacement
      // of the settings.
      location.LastIndexedFileTypes = same->LastIndexedFileTypes;
      // Switching a location back on counts as new: it gets its own session and does not by itself
      // set changed.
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
      // The last argument is true for the first session queued here only: with two new locations
      // the calls pass true, then false.
      QueueCrawlerSession(location, 15, kPhaseFileNames, u"", 0, !queued);
      queued = true;
    }
  }
  // With A and B enabled before and A and C now, C was queued above; B is unmatched here, so
  // changed is set and B leaves the queue.
  for (size_t i = 0; i < old.IndexedLocations.size(); ++i) {
    if (old.IndexedLocations[i].Enabled && !oldMatched[i]) {
      changed = true;
      AbortAndRemoveLocationFromQueue(old.IndexedLocations[i]);
    }
  }
  if (changed) {
    if (mLog) mLog->TimedLog("Settings changed; abort indexing\n");
    // This also drops sessions queued in the loop above. The update has to come after it, or its
    // own sessions would be removed too.
    AbortAndRemoveAllLocationsFromQueue();
    HandleUpdate(false);
  }
  // The second write is needed because LastIndexedFileTypes was filled in after the first.
  WriteConfigFile(true);
  PrepareGetSettings();
  return true;
}
