// The admin commands on the indexer thread: their dispatch and replies, new settings, the
// update of one path, the garbage documents and the privilege-error list.
//
// A command whose fields are present but of the wrong type is answered "Success" false and
// changes nothing: a client that sends "Tag" as a word or "UniqueWordsCount" as a name gets
// told, rather than a command run with made-up values.
#include <mxml.h>

#include <string>
#include <utility>
#include <vector>

#include "CommandFields.h"
#include "Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;
using Type = CommandFields::Type;

namespace {

// Gives an empty string for a missing tree and for a node that is not an element, so the dispatch
// can compare names without testing for null.
std::string ElementName(mxml_node_t* tree) {
  const char* name = tree ? mxmlGetElement(tree) : nullptr;
  return name ? name : "";
}

// The typed fields of each admin command ("Tag" on all of them).
bool AdminFieldsWellTyped(const std::string& name, mxml_node_t* command) {
  // Names without a table of their own, unknown ones included, are tested for the tag alone. An
  // admin command that gains a typed field needs a table here, or a value of the wrong type would
  // reach its handler.
  static const CommandFields::Field sTagOnly[] = {{QP::commandTag, Type::kInt}};
  static const CommandFields::Field sGarbage[] = {{QP::commandTag, Type::kInt},
                                                  {QP::uniqueWordsCount, Type::kInt}};
  static const CommandFields::Field sUpdatePath[] = {
      {QP::commandTag, Type::kInt},
      {QP::updatePathIndexedFileKinds, Type::kInt},
      {QP::updatePathIndexInvisibleFlags, Type::kInt},
      {QP::updatePathIndexInvisible, Type::kBool},
      {QP::updatePathOnlyIndexFilenameWhenIndexingContent, Type::kBool}};
  if (name == QP::findGarbageDocuments) return CommandFields::WellTyped(command, sGarbage);
  if (name == QP::updatePath) return CommandFields::WellTyped(command, sUpdatePath);
  return CommandFields::WellTyped(command, sTagOnly);
}

bool SameTexts(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  // The comparison takes order into account: the same patterns listed as {a, b} and then {b, a}
  // count as different.
  return a == b;
}

// Two enabled versions of one location that would crawl differently.
bool LocationChanged(const Indexer::IndexedLocation& before, const Indexer::IndexedLocation& after) {
  // Any one difference is enough. Path and Enabled are left out because HandleSetSettings pairs
  // the locations by signature first and calls this only when both versions are enabled.
  return !SameTexts(before.OnlyIndexInsideFolderPatterns, after.OnlyIndexInsideFolderPatterns) ||
         !SameTexts(before.OnlyIndexFilePatterns, after.OnlyIndexFilePatterns) ||
         !SameTexts(before.IgnoredFolders, after.IgnoredFolders) ||
         before.FileTypes != after.FileTypes ||
         before.IndexInvisibleFlags != after.IndexInvisibleFlags ||
         before.OnlyIndexFilenameWhenIndexingContent != after.OnlyIndexFilenameWhenIndexingContent;
}

}  // namespace

// Runs one command and builds its reply. Each branch only sets success, replyDue or garbage, and
// the reply is put together in one place at the end. goOn stays true except for the garbage
// search.
void Indexer::HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn) {
  goOn = true;
  const std::string name = ElementName(action.tree.get());
  label = "kActionAdminCommand " + name;
  mxml_node_t* command = action.tree.get();
  if (!command) return;

  int32_t tag = 0;
  // Whether the tag was there is kept apart from its value, so that a command without one gets a
  // reply without one, not a made-up 0.
  const bool hasTag = XMLHelper::GetInt(command, QP::commandTag, tag);
  bool replyDue = true;
  bool success = true;
  mxml_node_t* garbage = nullptr;

  // Quit and the status request are matched before the field test, so a mistyped tag cannot stop
  // either of them.
  if (name == QP::quit) {
    mQuit = true;
    replyDue = false;
  } else if (name == QP::getIndexStatus) {
    PrepareGetStatus(0);
    replyDue = false;  // the receiver answered from the cached status
  } else if (!AdminFieldsWellTyped(name, command)) {
    success = false;
    if (name == QP::setSettings) PrepareGetSettings();  // the receiver's copy must not stay
  } else if (name == QP::updateIndex) {
    HandleUpdate(false);
  } else if (name == QP::abortUpdate) {
    if (mLog) mLog->TimedLog("Update aborted; abort indexing\n");
    AbortAndRemoveAllLocationsFromQueue();
  } else if (name == QP::compactIndex) {
    OpenEngine().Compact();
  } else if (name == QP::archiveIndex) {
    success = StartArchiveForClient();
  } else if (name == QP::abortArchive) {
    success = AbortArchiveForClient();
  } else if (name == QP::resetPathsHavingPrivilegeError) {
    HandleResetPathsHavingPrivilegeError();
  } else if (name == QP::setSettings) {
    success = HandleSetSettings(command);
    // A refused change must not linger as the client's copy in the cached settings tree.
    if (!success) PrepareGetSettings();
  } else if (name == QP::findGarbageDocuments) {
    goOn = false;
    int32_t uniqueWords = 0;
    if (XMLHelper::GetInt(command, QP::uniqueWordsCount, uniqueWords) && uniqueWords >= 0) {
      // The element has no parent yet, so this method owns it until it is added to the reply.
      // Every way out below has to add it or delete it.
      garbage = FindGarbageDocuments(tag, uniqueWords);
    } else {
      success = false;  // the engine needs a count: none is made up
    }
  } else if (name == QP::updatePath) {
    HandleUpdatePath(command);
  } else {
    success = false;
  }

  // A command without a sender has still been carried out by now; only the reply is left out. The
  // garbage element would leak here if it were not deleted.
  if (!replyDue || !action.sender) {
    if (garbage) mxmlDelete(garbage);
    return;
  }
  mxml_node_t* reply = mxmlNewElement(MXML_NO_PARENT, QP::quorvalAdminResult);
  mxml_node_t* result = XMLHelper::AddElement(reply, QP::result);
  if (hasTag) XMLHelper::AddInt(result, QP::resultTag, tag);
  XMLHelper::AddBool(result, QP::resultSuccess, success);
  // From here the reply tree owns the garbage element, which becomes the last child of the result,
  // after the tag and the success flag.
  if (garbage) mxmlAdd(result, MXML_ADD_AFTER, MXML_ADD_TO_PARENT, garbage);
  PutClientReply(action.sender, reply);
}

// Queues a crawl of one path between a start element (kind 0) and an end element (kind 2) that
// carries the path as its PrunePath. A missing or empty path queues nothing.
void Indexer::HandleUpdatePath(mxml_node_t* command) {
  std::u16string path;
  if (!XMLHelper::GetString(command, QP::updatePathPath, path) || path.empty()) return;
  // Without the field the -1 becomes 0xFFFFFFFF in the cast below, so every bit of the kinds is
  // set.
  int32_t kinds = -1;
  XMLHelper::GetInt(command, QP::updatePathIndexedFileKinds, kinds);
  int32_t invisibleFlags = 0;
  // The numeric flags win over the yes/no field, which is read only when they are absent. True
  // then gives 31 (the five lowest bits), and false or no field at all gives 2.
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
  mCrawlerQueue.push_back(start);
  // The length is taken with the start marker already in the queue. From an empty queue it is 1,
  // so a later size of 1 means that no crawl was queued and 2 or more means that one was.
  const size_t length = mCrawlerQueue.size();

  IndexedLocation location;
  LocationForPath(path, uint32_t(kinds), invisibleFlags, onlyFileName, location);
  // The ignored folders come from the command itself, so they have to be read after
  // LocationForPath has filled the location and before the session is queued from it.
  ReadStringArrayFromNode(command, QP::updatePathIgnoredFolders, QP::updatePathPath, location.IgnoredFolders);
  QueueCrawlerSession(location, 0, kPhaseUpdate, u"", 0, true);

  if (mCrawlerQueue.size() > length) {
    CrawlerQueueElem end;
    end.Kind = 2;
    end.PathFlags = 0;
    end.PrunePath = path;
    mCrawlerQueue.push_back(end);
  } else {
    mCrawlerQueue.pop_back();  // nothing queued: the start marker goes again
  }
}

void Indexer::HandleResetPathsHavingPrivilegeError() {
  mPathsHavingPrivilegeError.clear();
  WriteConfigFile(true);
}

// Imports the new settings, puts the old ones back if they are unusable, then compares old and new
// location by location to decide what leaves the crawl queue and what enters it. A false result
// means that mSettings is as it was before the call.
bool Indexer::HandleSetSettings(mxml_node_t* command) {
  // This copy serves twice: to undo a failed import, and as the old side of the comparison below.
  // It must be taken before ImportSettings writes into mSettings.
  const IndexSettings old = mSettings;
  bool imported = false;
  try {
    imported = ImportSettings(command, mSettings);
  } catch (...) {
    // A half-read element must not become the live settings.
    mSettings = old;
    LogException(HierarchicalException::FromCurrentException(), "HandleSetSettings");
    return false;
  }
  // A location without a path would be a crawl of nothing in particular: damaged settings.
  for (const IndexedLocation& location : mSettings.IndexedLocations) {
    // One location without a path refuses the whole set, the good locations included.
    if (location.Path.empty()) imported = false;
  }
  if (!imported) {
    mSettings = old;
    if (mLog) mLog->TimedLog("Settings refused: no valid list of locations\n");
    return false;
  }
  RemoveDisabledQVDefs(mSettings);
  WriteConfigFile(true);

  bool changed = false;
  bool queued = false;
  // Marks the old locations that still have a counterpart. Those left unmarked at the end have
  // been removed by the client.
  std::vector<bool> oldMatched(old.IndexedLocations.size(), false);
  for (IndexedLocation& location : mSettings.IndexedLocations) {
    const IndexedLocation* same = nullptr;
    for (size_t i = 0; i < old.IndexedLocations.size(); ++i) {
      if (IdenticalLocationSignatures(old.IndexedLocations[i], location)) {
        same = &old.IndexedLocations[i];
        oldMatched[i] = true;
        break;
      }
    }
    bool isNew = same == nullptr;
    if (same) {
      // Carried over from the old location, so the knowledge of what was last indexed outlives a
      // change of settings.
      location.LastIndexedFileTypes = same->LastIndexedFileTypes;
      // A location that is switched on again is treated like a new one and gets a crawl of its
      // own. It does not set changed, so the other queued work goes on.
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
      // The last argument is true only for the first location queued in this loop.
      QueueCrawlerSession(location, 15, kPhaseFileNames, u"", 0, !queued);
      queued = true;
    }
  }
  for (size_t i = 0; i < old.IndexedLocations.size(); ++i) {
    // A removed location matters only if it was enabled. Going from enabled A and B to A and C
    // leaves B unmatched, which sets changed, while C is queued as new above.
    if (old.IndexedLocations[i].Enabled && !oldMatched[i]) {
      changed = true;
      AbortAndRemoveLocationFromQueue(old.IndexedLocations[i]);
    }
  }
  // Added locations alone do not come here. After any other change the whole queue is emptied, the
  // sessions queued in the loop above included, and HandleUpdate starts over from the new
  // settings.
  if (changed) {
    if (mLog) mLog->TimedLog("Settings changed; abort indexing\n");
    AbortAndRemoveAllLocationsFromQueue();
    HandleUpdate(false);
  }
  // Written a second time because LastIndexedFileTypes was filled in after the first write.
  WriteConfigFile(true);
  PrepareGetSettings();
  return true;
}

// The caller owns the returned element and must pass a count of zero or more, since it is cast to
// unsigned. The engine is asked before the element exists, so a throw there leaves nothing to
// free.
mxml_node_t* Indexer::FindGarbageDocuments(int32_t tag, int32_t uniqueWordsCount) {
  const std::vector<std::pair<int32_t, float>> documents =
      OpenEngine().FindGarbageDocuments(uint32_t(uniqueWordsCount));
  mxml_node_t* element = mxmlNewElement(MXML_NO_PARENT, QP::garbageDocuments);
  try {
    XMLHelper::AddInt(element, QP::tag, tag);
    std::vector<char> buffer;
    for (const auto& [id, factor] : documents) {
      IndexerDocData::Fields record;
      if (!ReadDocData(id, buffer, record)) continue;  // gone meanwhile
      // Path and factor are sibling elements that belong together by position alone. A document
      // that cannot be read is therefore skipped before either is added, or the later pairs would
      // shift.
      XMLHelper::AddString(element, QP::path, record.Path);
      XMLHelper::AddFloat(element, QP::garbageFactor, factor);
    }
  } catch (...) {
    // The element is a plain pointer with no owner object, so it has to be freed by hand before
    // the exception goes on.
    mxmlDelete(element);
    throw;
  }
  return element;
}
