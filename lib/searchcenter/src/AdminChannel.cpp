/*
 * Sends administrator commands to indexers as tagged XML documents and keeps what they answer as a
 * copy per index. Send enters each command in mPending under its tag and posts it on the session's
 * control connection; SessionDocument hands the replies to TakeResult, which finds the tag again,
 * updates the index's state and queues a result when one was asked for. NextCollectionResult and
 * NextServerResult later take the results off their queues. The main thread and the connection
 * threads share these tables, guarded by the link lock, which one thread may take again while
 * holding it. A session's end fails whatever is still pending, and Idle starts an index again once
 * its old session is gone.
 */
#include "AdminChannel.h"

#include <mxml.h>

#include <chrono>

#include "ConnectionControl.h"
#include "EngineLink.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

namespace QP = QuorvalProtocol;

namespace {

// Counts on the steady clock, so setting the system time cannot disturb the status interval; only
// differences between two values mean anything.
int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Gives an empty string for a null node or one that is no element, so callers can compare the
// result without a null check.
const char* NameOf(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

}  // namespace

AdminChannel::AdminChannel(SearchCenter& center) : mCenter(center) {}

// After 4294967295 the counter wraps to 0 and restarts at 100, so wrapping never hands out 0, the
// value that means no command.
uint32_t AdminChannel::NewTag() {
  StMutexLocker lock(mCenter.Link().lock);
  uint32_t tag = mNextTag++;
  if (mNextTag == 0) mNextTag = 100;
  return tag;
}

// Makes the state on first use. It is held through a pointer, so the returned reference stays good
// when other indexes are added.
CollectionState& AdminChannel::State(SearchSource* index) {
  std::unique_ptr<CollectionState>& state = mStates[index];
  if (!state) state = std::make_unique<CollectionState>();
  return *state;
}

ServerState& AdminChannel::Server(SearchSource* server) {
  std::unique_ptr<ServerState>& state = mServers[server];
  if (!state) state = std::make_unique<ServerState>();
  return *state;
}

// A null source, a server or a remote index gives the main index's path.
std::string AdminChannel::LocalIndexPath(SearchSource* source) {
  StMutexLocker lock(mCenter.Link().lock);
  if (source && source->local && source->kind == kQVSourceKindIndex) return source->indexPath;
  return mCenter.mLocal.MainPath();
}

// Returns a tag even when the command is refused; with report set, the refusal then arrives
// through the result queue like a failure on the indexer. Without report the caller learns of it
// only from the log. fill adds the command's own elements after the tag.
uint32_t AdminChannel::Send(SearchSource* index, const char* name, Kind kind, bool report,
                            const std::function<void(mxml_node_t*)>& fill) {
  StMutexLocker lock(mCenter.Link().lock);
  const uint32_t tag = NewTag();
  SearchSource* server = index->SessionSource();
  const char* refusal = nullptr;
  if (!server->control || server->availability != kQVAvailabilityAvailable) {
    refusal = "not connected";
  } else if (!server->administrator) {
    refusal = "not logged in as administrator";
  }
  if (refusal) {
    // Said once for a run of the same refusal (a status shown every second asks every second).
    std::string& last = mLastRefusal[server];
    // Only the last line is kept per server, so two different commands refused in turn are logged
    // each time, while one repeated command is logged once.
    const std::string line = std::string(name) + ": " + refusal;
    if (last != line) {
      mCenter.Log("%s:%u: %s refused: %s\n", server->host.c_str(), unsigned(server->port), name,
                  refusal);
      last = line;
    }
    if (report) QueueCollectionResult(index, tag, false);
    return tag;
  }
  XMLTree document = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalAdmin));
  mxml_node_t* command = XMLHelper::AddElement(document.get(), name);
  // Tags above 2147483647 go out as negative numbers, and TakeResult casts them back: 4294967295
  // is sent as -1 and found again as 4294967295.
  XMLHelper::AddInt(command, QP::commandTag, int32_t(tag));
  if (fill) fill(command);
  // Entered before the post, because TakeResult drops a reply whose tag it does not find.
  mPending[tag] = Pending{index, kind, report, name};
  mLastRefusal.erase(server);
  server->control->Post(std::move(document));
  return tag;
}

void AdminChannel::QueueCollectionResult(SearchSource* index, uint32_t tag, bool success) {
  StMutexLocker lock(mCenter.Link().lock);
  mCollectionResults.push_back({index, tag, success});
  mCenter.RequestIdle();
}

void AdminChannel::QueueServerResult(SearchSource* server, uint32_t tag) {
  StMutexLocker lock(mCenter.Link().lock);
  mServerResults.push_back({server, tag});
  mCenter.RequestIdle();
}

bool AdminChannel::NextCollectionResult(QVCollectionRef* collection, uint32_t* tag,
                                        uint8_t* success) {
  StMutexLocker lock(mCenter.Link().lock);
  if (mCollectionResults.empty()) return false;
  const CollectionResult next = mCollectionResults.front();
  mCollectionResults.pop_front();
  // The handle is the address of a member of the source, not of the queue entry, so it outlives
  // the pop above.
  if (collection) *collection = reinterpret_cast<QVCollectionRef>(&next.index->collectionHandle);
  if (tag) *tag = next.tag;
  if (success) *success = next.success ? 1 : 0;
  return true;
}

bool AdminChannel::NextServerResult(QVServerSettingsRef* server, uint32_t* tag) {
  StMutexLocker lock(mCenter.Link().lock);
  if (mServerResults.empty()) return false;
  const ServerResult next = mServerResults.front();
  mServerResults.pop_front();
  if (server) {
    *server = reinterpret_cast<QVServerSettingsRef>(&next.server->serverSettingsHandle);
  }
  if (tag) *tag = next.tag;
  return true;
}

void AdminChannel::RefreshStatus(SearchSource* index, bool now) {
  StMutexLocker lock(mCenter.Link().lock);
  SearchSource* server = index->SessionSource();
  if (!server->control || !server->administrator) return;
  CollectionState& state = State(index);
  const int64_t seconds = SteadySeconds();
  // Works in whole seconds: after a request at 500, further calls during second 500 are dropped
  // and one at 501 goes out. 0 means never asked, and now skips the interval.
  if (!now && state.statusAskedAt != 0 && seconds - state.statusAskedAt < 1) return;
  state.statusAskedAt = seconds;
  Send(index, QP::getIndexStatus, Kind::kStatus, false);
}

// With a server, lists that server's indexes; with null, those of the local top sources. Removed
// ones are left out.
std::vector<SearchSource*> AdminChannel::Indexes(SearchSource* server) {
  StMutexLocker lock(mCenter.Link().lock);
  std::vector<SearchSource*> indexes;
  for (SearchSource* top : mCenter.mTopSources) {
    if (server ? top != server : !top->local) continue;
    for (SearchSource* child : top->children) {
      if (!child->removed && child->kind == kQVSourceKindIndex) indexes.push_back(child);
    }
  }
  return indexes;
}

std::vector<SearchSource*> AdminChannel::AllIndexes() {
  StMutexLocker lock(mCenter.Link().lock);
  std::vector<SearchSource*> indexes;
  for (SearchSource* top : mCenter.mTopSources) {
    for (SearchSource* child : top->children) {
      if (!child->removed && child->kind == kQVSourceKindIndex) indexes.push_back(child);
    }
  }
  return indexes;
}

void AdminChannel::QuitLocalWithoutWaiting(SearchSource* index) {
  StMutexLocker lock(mCenter.Link().lock);
  if (index && index->kind == kQVSourceKindServer) index = mCenter.mLocal.Main();
  if (!index || !index->control) return;
  index->runState = kQVRunStateQuitting;
  mCenter.mLocal.UpdateServer();
  // Set before the command is posted, so the session is already marked as quitting when the
  // indexer reacts.
  index->control->quitting = true;
  index->control->Post(MakeQuitCommand());
  mCenter.RequestIdle();
}

// Holds one request only: a later call replaces an earlier one that has not started, and a null
// index cancels it. A server stands for the main index.
void AdminChannel::RelaunchWhenEnded(SearchSource* index, bool rebuild, int32_t extractorCount) {
  StMutexLocker lock(mCenter.Link().lock);
  if (index && index->kind == kQVSourceKindServer) index = mCenter.mLocal.Main();
  mRelaunchIndex = index;
  mRelaunchPending = index != nullptr;
  mRelaunchRebuild = rebuild;
  mRelaunchExtractors = extractorCount;
  mCenter.RequestIdle();
}

void AdminChannel::Idle() {
  SearchSource* index = nullptr;
  bool rebuild = false;
  int32_t extractors = 0;
  {
    StMutexLocker lock(mCenter.Link().lock);
    if (!mRelaunchPending) return;
    index = mRelaunchIndex;
    if (!index || index->control) return;  // the old session is still ending
    // Cleared before the launch, so a launch that throws is logged once and not tried again at
    // each idle call.
    mRelaunchPending = false;
    mRelaunchIndex = nullptr;
    rebuild = mRelaunchRebuild;
    extractors = mRelaunchExtractors;
  }
  try {
    mCenter.LaunchSource(index, rebuild, extractors);
  } catch (const HierarchicalException& e) {
    mCenter.Log("local indexer: not launched again\n%s", e.LevelLines().c_str());
  }
}

// ---- connection threads

bool AdminChannel::SessionDocument(SearchSource* server, SearchSource* index,
                                   mxml_node_t* document) {
  // False tells the caller that the document is no admin answer. One document may carry several
  // results, as the two commands posted together by SessionLoggedIn can bring.
  if (std::string(NameOf(document)) != QP::quorvalAdminResult) return false;
  for (mxml_node_t* result = XMLHelper::GetElement(document, QP::result); result;
       result = XMLHelper::GetNextTwinElement(result)) {
    TakeResult(result);
  }
  return true;
}

// Takes no lock itself although it changes mPending and the states, so the caller has to hold the
// link lock.
void AdminChannel::TakeResult(mxml_node_t* result) {
  int32_t tag = 0;
  bool success = false;
  if (!XMLHelper::GetInt(result, QP::resultTag, tag)) return;  // an answer to no command of ours
  XMLHelper::GetBool(result, QP::resultSuccess, success);
  auto found = mPending.find(uint32_t(tag));
  if (found == mPending.end()) return;
  // Copied because the erase ends the entry's life; a second answer with the same tag is then
  // ignored.
  const Pending pending = found->second;
  mPending.erase(found);
  CollectionState& state = State(pending.index);
  if (success) {
    switch (pending.kind) {
      case Kind::kStatus:
        if (mxml_node_t* status = XMLHelper::GetElement(result, QP::indexStatus)) {
          const ProgressFacts before = state.progress;
          const bool known = state.statusKnown;
          state.progress = ProgressFacts::FromStatus(status);
          state.statusKnown = true;
          ++state.statusGeneration;
          // Idle again after a pass, or idle with other contents than at the last status (a
          // pass too short to be seen): the searches answered from the index as it was may
          // run again.
          const ProgressFacts& now = state.progress;
          // State 0, which SessionEnded puts in, does not count as idle. Going from 201 to 100
          // reports the index as filled, and so does 100 to 100 with the document count going from
          // 40 to 41; a first status never does.
          const bool idle = now.state > 0 && now.state <= 100;
          if (known && idle &&
              (before.state > 100 || before.documentCount != now.documentCount || before.lastUpdate != now.lastUpdate))
            mCenter.Book().IndexFilled(pending.index);
        }
        break;
      case Kind::kSettings:
        if (mxml_node_t* settings = XMLHelper::GetElement(result, QP::indexSettings)) {
          // Duplicated into a tree of its own, so the settings do not depend on the reply document
          // staying alive.
          state.settings = AdoptXMLTree(XMLHelper::DuplicateTree(settings, nullptr));
          ++state.settingsGeneration;
        } else {
          // A reply that claims success but holds no settings is logged and reported as a failure,
          // and the earlier copy stays.
          success = false;
        }
        break;
      case Kind::kGarbage: {
        // Cleared before the list is looked up, so a successful reply without a list leaves a
        // known, empty one.
        state.garbage.clear();
        mxml_node_t* list = XMLHelper::GetElement(result, QP::garbageDocuments);
        // Path and GarbageFactor come in pairs, in the indexer's order.
        for (mxml_node_t* child = list ? mxmlGetFirstChild(list) : nullptr; child;
             child = mxmlGetNextSibling(child)) {
          if (mxmlGetType(child) != MXML_ELEMENT) continue;
          const std::string name = NameOf(child);
          if (name == QP::path) {
            QVGarbageDocument document;
            XMLHelper::GetString(child, nullptr, document.path);
            state.garbage.push_back(document);
          } else if (name == QP::garbageFactor && !state.garbage.empty()) {
            // Belongs to the path read last. A factor before the first path is skipped, and a path
            // without one keeps rank 0.
            XMLHelper::GetFloat(child, nullptr, state.garbage.back().rank);
          }
        }
        // Cuts from the end: with a maximum of 50, a reply of 60 keeps its first 50. A maximum of
        // 0 or less keeps them all.
        if (state.garbageMax > 0 && int32_t(state.garbage.size()) > state.garbageMax) {
          state.garbage.resize(size_t(state.garbageMax));
        }
        state.garbageKnown = true;
        break;
      }
      case Kind::kCommand:
      case Kind::kSetSettings:
        break;
    }
  }
  if (!success) {
    SearchSource* server = pending.index->SessionSource();
    mCenter.Log("%s:%u: %s failed on the indexer\n", server->host.c_str(), unsigned(server->port),
                pending.name.c_str());
  }
  if (pending.report) QueueCollectionResult(pending.index, uint32_t(tag), success);
}

void AdminChannel::SessionLoggedIn(SearchSource* server, SearchSource* index, bool admin) {
  SearchSource* owner = index ? index->SessionSource() : nullptr;
  if (!admin || !index || !owner->control) return;
  // The copies a new session starts from; nothing waits for them, so nothing is drained.
  XMLTree document = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalAdmin));
  const uint32_t settingsTag = NewTag();
  XMLHelper::AddInt(XMLHelper::AddElement(document.get(), QP::getSettings), QP::commandTag,
                    int32_t(settingsTag));
  const uint32_t statusTag = NewTag();
  XMLHelper::AddInt(XMLHelper::AddElement(document.get(), QP::getIndexStatus), QP::commandTag,
                    int32_t(statusTag));
  // Both tags are entered here by hand, as Send would do, because the two commands share one
  // document.
  mPending[settingsTag] = Pending{index, Kind::kSettings, false, QP::getSettings};
  mPending[statusTag] = Pending{index, Kind::kStatus, false, QP::getIndexStatus};
  // Counts as a status request, so RefreshStatus does not ask again within the same second unless
  // forced.
  State(index).statusAskedAt = SteadySeconds();
  owner->control->Post(std::move(document));
}

void AdminChannel::SessionEnded(SearchSource* server) {
  for (auto it = mPending.begin(); it != mPending.end();) {
    if (it->second.index->SessionSource() != server) {
      ++it;
      continue;
    }
    // Whoever waits for this tag gets a failure, since no answer can come from the ended session.
    if (it->second.report) QueueCollectionResult(it->second.index, it->first, false);
    it = mPending.erase(it);
  }
  for (auto& [index, state] : mStates) {
    // Only the state is reset; the other progress values and the settings remain as last received.
    if (index->SessionSource() == server) state->progress.state = 0;
  }
}
