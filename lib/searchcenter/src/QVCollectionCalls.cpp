// The QV calls of collections: command results, progress, reading and sending the settings,
// the maintenance commands and the updates of changed paths.
#include <sys/stat.h>

#include <chrono>

#include "CollectionAccess.h"
#include "ConnectionControl.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/QVCollections.h"

namespace QP = QuorvalProtocol;
using namespace CollectionAccess;
using Kind = AdminChannel::Kind;

namespace {

// The least number of distinct words that makes a document worth a look as garbage.
constexpr int32_t kGarbageMinimumUniqueWords = 1000;

// Shared path of the plain maintenance commands, which carry no fields of their own. Returns what
// Send returns.
uint32_t SendCommand(QVCollectionRef collection, const char* name) {
  SearchSource* index = IndexOf(collection);
  return AdminOf(index).Send(index, name, Kind::kCommand, false);
}

// Waits, on the caller's thread, until `done` answers true under the lock or `seconds` pass.
bool WaitUnderLock(SearchSource* index, double seconds, const std::function<bool()>& done) {
  // A steady clock keeps the limit right when the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    {
      StMutexLocker lock(index->center->Link().lock);
      // The condition is tested before the deadline, so even a limit of 0 seconds gets one test.
      // The lock is held only for the test and released for the sleep, which lets other threads
      // change the state being waited for.
      if (done()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    CThread::SleepMicroseconds(10000);
  }
}

// The fields of "UpdatePath" for `path` in `location`.
void FillUpdatePath(mxml_node_t* command, const std::string& path, mxml_node_t* location) {
  // These defaults are set before the location is read; the initial kinds value has all 32 bits
  // set.
  uint32_t kinds = 0xFFFFFFFF;
  int32_t invisibleFlags = 2;
  bool onlyFileName = false;
  XMLHelper::GetUInt(location, QP::locationFileTypes, kinds);
  XMLHelper::GetInt(location, QP::locationIndexInvisibleFlags, invisibleFlags);
  XMLHelper::GetBool(location, QP::locationOnlyIndexFilenameWhenIndexingContent, onlyFileName);
  XMLHelper::AddString(command, QP::updatePathPath, path, true);
  // The cast keeps the bit pattern: 0xFFFFFFFF is written as -1.
  XMLHelper::AddInt(command, QP::updatePathIndexedFileKinds, int32_t(kinds));
  XMLHelper::AddInt(command, QP::updatePathIndexInvisibleFlags, invisibleFlags);
  XMLHelper::AddBool(command, QP::updatePathOnlyIndexFilenameWhenIndexingContent, onlyFileName);
  mxml_node_t* ignored = XMLHelper::AddElement(command, QP::updatePathIgnoredFolders);
  for (const std::string& folder :
       Items(location, QP::locationIgnoredFolders, QP::locationIgnoredFolder)) {
    XMLHelper::AddString(ignored, "Path", folder, true);
  }
}

// Sends "UpdatePath" for each path to the index, once per location that covers it. The
// number of commands sent.
int UpdatePaths(SearchSource* index, const std::vector<std::string>& paths) {
  // Each command keeps its own copy of the location, because the settings tree may be replaced
  // once the lock is released and the sending happens after that.
  struct Command {
    std::string path;
    XMLTree location;
  };
  std::vector<Command> commands;
  {
    StMutexLocker lock(index->center->Link().lock);
    mxml_node_t* settings = Settings(AdminOf(index).State(index));
    for (const std::string& path : paths) {
      // Only absolute paths can be matched; empty and relative ones are skipped without an error.
      if (path.empty() || path[0] != '/') continue;
      // The loop goes on after a match, since each covering location has its own file kinds and
      // ignored folders. It ends at the first index for which Location gives null.
      for (int32_t i = 0; mxml_node_t* location = Location(settings, i); ++i) {
        if (!Covers(location, path)) continue;
        commands.push_back({path, AdoptXMLTree(XMLHelper::DuplicateTree(location, nullptr))});
      }
    }
  }
  // Sent outside the lock scope above, using only the copies collected there.
  for (const Command& c : commands) {
    AdminOf(index).Send(index, QP::updatePath, Kind::kCommand, false, [&](mxml_node_t* command) {
      FillUpdatePath(command, c.path, c.location.get());
    });
  }
  // Counts commands, not paths: of two paths, one covered by two locations and the other by none,
  // the result is 2.
  return int(commands.size());
}

// Offers the paths to each index that Indexes gives for the server, or for a null source when no
// server is named. True means that at least one command was sent, not that an index has carried it
// out.
bool UpdateRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                               const std::vector<std::string>& paths) {
  SearchCenter* c = SearchCenter::From(center);
  SearchSource* serverSource =
      server ? reinterpret_cast<QVServerSettingsOpaque*>(server)->source : nullptr;
  int sent = 0;
  for (SearchSource* index : c->Admin().Indexes(serverSource)) sent += UpdatePaths(index, paths);
  return sent > 0;
}

// Whether an enabled location's folder is missing (this machine's indexes only).
bool LocationsMissing(SearchSource* index, mxml_node_t* settings) {
  // The paths of a remote index name folders on another machine, so testing them here would prove
  // nothing.
  if (!index->local) return false;
  for (int32_t i = 0; mxml_node_t* location = Location(settings, i); ++i) {
    bool enabled = false;
    std::string path;
    XMLHelper::GetBool(location, QP::locationEnabled, enabled);
    XMLHelper::GetString(location, QP::locationPath, path);
    struct stat st;
    // Any failure of stat counts as missing, a refused access as well as a folder that does not
    // exist. Disabled locations are ignored, and the first missing one settles the answer.
    if (enabled && !path.empty() && ::stat(path.c_str(), &st) != 0) return true;
  }
  return false;
}

}  // namespace

// ---- results

bool QVGetNextCollectionCommandResult(QVSearchCenterRef center, QVCollectionRef* collection,
                                      uint32_t* tag, uint8_t* success) {
  return SearchCenter::From(center)->Admin().NextCollectionResult(collection, tag, success);
}

bool QVGetNextServerCommandResult(QVSearchCenterRef center, QVServerSettingsRef* server,
                                  uint32_t* tag) {
  return SearchCenter::From(center)->Admin().NextServerResult(server, tag);
}

// The handle points into the SearchSource itself, so it is valid only while that source exists.
// Null when there is no main local index.
QVCollectionRef QVGetUniqueCollection(QVSearchCenterRef center) {
  SearchSource* local = SearchCenter::From(center)->Local().MainIndex();
  return local ? reinterpret_cast<QVCollectionRef>(&local->collectionHandle) : nullptr;
}

// ---- progress

uint32_t QVGetIndexingProgress(QVCollectionRef collection, QVIndexingProgress* progress) {
  // Reports the figures of the last status read and then asks for a new one, so the answer to this
  // request shows only in a later call. With a null progress only the request is made.
  SearchSource* index = IndexOf(collection);
  AdminChannel& admin = AdminOf(index);
  if (progress) {
    XMLTree settings;
    {
      StMutexLocker lock(index->center->Link().lock);
      CollectionState& state = admin.State(index);
      state.progress.Fill(*progress);
      if (state.settings) {
        // Copied so that LocationsMissing can make its file system calls after the lock is
        // released; a slow volume then does not hold up the engine.
        settings = AdoptXMLTree(XMLHelper::DuplicateTree(state.settings.get(), nullptr));
      }
    }
    // Until settings have been read, both fields keep whatever the caller had in them.
    if (settings) {
      int32_t newCount = 0, oldCount = 0;
      XMLHelper::GetInt(settings.get(), QP::settingsIgnoredFilesNewChangeCount, newCount);
      XMLHelper::GetInt(settings.get(), QP::settingsIgnoredFilesOldChangeCount, oldCount);
      // A flag, not a count: 5 new changes against 3 old ones give 1, equal numbers give 0.
      progress->blacklistChanged = newCount > oldCount ? 1 : 0;
      progress->locationsMissing = LocationsMissing(index, settings.get()) ? 1 : 0;
    }
  }
  return admin.Send(index, QP::getIndexStatus, Kind::kStatus, true);
}

// Merges the figures of all indexes into one record, after asking each for a fresh status. With
// `wait` it blocks the caller for a limited time; with a null progress it only refreshes.
void QVGetSyntheticIndexingProgress(QVSearchCenterRef center, QVIndexingProgress* progress,
                                    bool wait) {
  SearchCenter* c = SearchCenter::From(center);
  AdminChannel& admin = c->Admin();
  // Every index whose figures the engine can know: this machine's, and the remote ones it
  // administers (the others add nothing).
  const std::vector<SearchSource*> indexes = admin.AllIndexes();
  // The indexes that answer a status request, with the count of statuses read so far.
  std::vector<std::pair<SearchSource*, uint32_t>> asked;
  {
    StMutexLocker lock(c->Link().lock);
    for (SearchSource* index : indexes) {
      SearchSource* server = index->SessionSource();
      if (server->control && server->administrator) {
        // The generation is noted before the refresh below. Noted afterwards, an answer that had
        // already come would look like the old state and the wait would run to its limit.
        asked.emplace_back(index, admin.State(index).statusGeneration);
      }
    }
  }
  for (SearchSource* index : indexes) admin.RefreshStatus(index, wait);
  if (wait && !asked.empty()) {
    // The two seconds are shared by all the indexes, not granted to each. The result is ignored:
    // after a timeout the merge goes on with the figures at hand.
    WaitUnderLock(asked.front().first, 2.0, [&] {
      for (const auto& [index, generation] : asked) {
        if (admin.State(index).statusGeneration == generation) return false;
      }
      return true;
    });
  }
  if (!progress) return;
  StMutexLocker lock(c->Link().lock);
  ProgressFacts all;
  bool first = true;
  for (SearchSource* index : indexes) {
    const ProgressFacts& f = admin.State(index).progress;
    if (first) {
      // The first index is copied whole, so the fields not merged below, such as the archive and
      // upload figures, are those of the first index alone. Without any index the record gets the
      // defaults.
      all = f;
      first = false;
      continue;
    }
    // The busiest index names the state; the counts and sizes add up.
    if (f.state > all.state) {
      all.state = f.state;
      all.subState = f.subState;
      all.nextFile = f.nextFile;
    }
    all.total += f.total;
    all.done += f.done;
    all.eligible += f.eligible;
    // The longest time, not the sum: 30 and 90 seconds remaining give 90.
    all.remainingSeconds = std::max(all.remainingSeconds, f.remainingSeconds);
    all.lastUpdate = std::max(all.lastUpdate, f.lastUpdate);
    all.documentCount += f.documentCount;
    all.indexSizeKiB += f.indexSizeKiB;
    all.compactCopySizeKiB += f.compactCopySizeKiB;
    all.storedContentsSizeKiB += f.storedContentsSizeKiB;
    all.storedDocumentsSizeKiB += f.storedDocumentsSizeKiB;
    // The first non-zero status in index order wins.
    if (all.compactStatus == 0) all.compactStatus = f.compactStatus;
    all.healthFlags |= f.healthFlags;
    all.privilegeErrorPaths.insert(all.privilegeErrorPaths.end(), f.privilegeErrorPaths.begin(),
                                   f.privilegeErrorPaths.end());
  }
  all.Fill(*progress);
}

// ---- settings

uint32_t QVGetCollectionSettings(QVCollectionRef collection) {
  SearchSource* index = IndexOf(collection);
  return AdminOf(index).Send(index, QP::getSettings, Kind::kSettings, true);
}

bool QVGetCollectionSettingsWithTimeout(QVCollectionRef collection, int32_t timeout) {
  SearchSource* index = IndexOf(collection);
  AdminChannel& admin = AdminOf(index);
  uint32_t before = 0;
  {
    StMutexLocker lock(index->center->Link().lock);
    // Read before the request goes out, so that an answer arriving at once is still seen as a
    // change.
    before = admin.State(index).settingsGeneration;
  }
  admin.Send(index, QP::getSettings, Kind::kSettings, false);
  // A zero or negative timeout makes a single test without sleeping. Any settings read since
  // `before` was noted end the wait, even if another request brought them.
  return WaitUnderLock(index, timeout > 0 ? timeout : 0,
                       [&] { return admin.State(index).settingsGeneration != before; });
}

uint32_t QVSetCollectionSettings(QVCollectionRef collection) {
  SearchSource* index = IndexOf(collection);
  AdminChannel& admin = AdminOf(index);
  XMLTree copy;
  {
    StMutexLocker lock(index->center->Link().lock);
    // The changed settings are copied under the lock, so the command carries one consistent state
    // even if they are edited again while it is sent.
    copy = AdoptXMLTree(XMLHelper::DuplicateTree(
        SettingsToChange(admin.State(index), "QVSetCollectionSettings"), nullptr));
  }
  return admin.Send(index, QP::setSettings, Kind::kSetSettings, true, [&](mxml_node_t* command) {
    // The command tree takes ownership of the copy here; release keeps XMLTree from freeing it a
    // second time. This also means the lambda can supply the settings only once.
    mxmlAdd(command, MXML_ADD_AFTER, MXML_ADD_TO_PARENT, copy.release());
  });
}

// ---- commands

void QVUpdateIndex(QVCollectionRef collection) { SendCommand(collection, QP::updateIndex); }

void QVAbortUpdateIndex(QVCollectionRef collection) { SendCommand(collection, QP::abortUpdate); }

void QVCompactIndex(QVCollectionRef collection) { SendCommand(collection, QP::compactIndex); }

void QVArchiveIndex(QVCollectionRef collection) { SendCommand(collection, QP::archiveIndex); }

void QVAbortArchive(QVCollectionRef collection) { SendCommand(collection, QP::abortArchive); }

void QVResetPathsHavingPrivilegeError(QVCollectionRef collection) {
  SendCommand(collection, QP::resetPathsHavingPrivilegeError);
}

// Picks the targets under the lock and sends once it is released. An index qualifies when its
// server has a control connection, is available and is administered by this user.
void QVUpdateAllRunningIndices(QVSearchCenterRef center, bool onlyIdle) {
  SearchCenter* c = SearchCenter::From(center);
  AdminChannel& admin = c->Admin();
  std::vector<SearchSource*> targets;
  {
    StMutexLocker lock(c->Link().lock);
    for (SearchSource* index : admin.AllIndexes()) {
      SearchSource* server = index->SessionSource();
      if (!server->control || server->availability != kQVAvailabilityAvailable ||
          !server->administrator) {
        continue;
      }
      const CollectionState& state = admin.State(index);
      // With onlyIdle, an index whose status was never read is passed over too, since it cannot be
      // shown to be idle.
      if (onlyIdle && (!state.statusKnown || state.progress.state > int32_t(QP::StatusKind::kIdle))) continue;
      targets.push_back(index);
    }
  }
  for (SearchSource* index : targets) admin.Send(index, QP::updateIndex, Kind::kCommand, false);
}

void QVRebuildIndex(QVSourceRef source, int32_t extractorCount) {
  SearchSource* s = SearchSource::From(source);
  SearchSource* server = s->Server();
  // Checked before anything is changed, so a refused call leaves the index as it was.
  if (!server->local) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAvailable, 0, 0,
                                "QVRebuildIndex: not available for a remote index");
  }
  s->center->Log("local indexer: rebuild asked\n");
  // The relaunch is requested before the quit; in the other order the indexer could end before the
  // request was in place.
  s->center->Admin().RelaunchWhenEnded(s, true, extractorCount);
  s->center->Admin().QuitLocalWithoutWaiting(s);
}

void QVRelaunchIndex(QVSourceRef source) {
  SearchSource* s = SearchSource::From(source);
  SearchSource* server = s->Server();
  if (!server->local) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAvailable, 0, 0,
                                "QVRelaunchIndex: not available for a remote index");
  }
  s->center->Log("local indexer: relaunch asked\n");
  // Same order as in QVRebuildIndex, but with the rebuild argument false and no extractor count.
  s->center->Admin().RelaunchWhenEnded(s, false, 0);
  s->center->Admin().QuitLocalWithoutWaiting(s);
}

uint32_t QVRequestGarbageDocuments(QVCollectionRef collection, int32_t maxCount) {
  SearchSource* index = IndexOf(collection);
  AdminChannel& admin = AdminOf(index);
  {
    StMutexLocker lock(index->center->Link().lock);
    CollectionState& state = admin.State(index);
    // The limit is kept in the state and is not part of the command. Clearing the old list and
    // flag before the request makes QVGetGarbageDocuments return false instead of handing out the
    // previous result.
    state.garbageMax = maxCount;
    state.garbageKnown = false;
    state.garbage.clear();
  }
  return admin.Send(index, QP::findGarbageDocuments, Kind::kGarbage, true,
                    [](mxml_node_t* command) {
                      XMLHelper::AddInt(command, QP::uniqueWordsCount, kGarbageMinimumUniqueWords);
                    });
}

bool QVGetGarbageDocuments(QVCollectionRef collection, std::vector<QVGarbageDocument>* list) {
  SearchSource* index = IndexOf(collection);
  StMutexLocker lock(index->center->Link().lock);
  const CollectionState& state = AdminOf(index).State(index);
  // False means no answer yet; true with an empty list means the answer held no documents. A null
  // `list` merely tests for this.
  if (!state.garbageKnown) return false;
  if (list) *list = state.garbage;
  return true;
}

// ---- changed paths

bool QVUpdatePathForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                        const char* path) {
  return UpdateRelevantCollections(center, server, {Text(path)});
}

bool QVUpdatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                         const std::vector<std::string>& paths) {
  return UpdateRelevantCollections(center, server, paths);
}

// The number of commands is dropped here, so a path that no location covers has no effect and the
// caller is not told.
void QVUpdatePathForRelevantLocations(QVCollectionRef collection, const char* path) {
  UpdatePaths(IndexOf(collection), {Text(path)});
}

void QVUpdatePathsForRelevantLocations(QVCollectionRef collection,
                                       const std::vector<std::string>& paths) {
  UpdatePaths(IndexOf(collection), paths);
}
