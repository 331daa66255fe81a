/*
 * Runs one queued admin command and, where a reply is due, answers the client that sent it.
 * HandleAdmin reads the element name and tag, refuses ill-typed fields, then passes the work to
 * the actions, the host's engine or FindGarbageDocuments. The branches leave their outcome in
 * success, replyDue and garbage, from which the shared tail builds the reply. The settings refresh
 * comes before the reply, and an exception from a branch skips the reply altogether.
 */
#include "service/AdminCommands.h"

#include <mxml.h>

#include <string>
#include <utility>
#include <vector>

#include "service/AdminActions.h"
#include "service/ClientRegistry.h"
#include "service/CommandFields.h"
#include "core/IndexerAction.h"
#include "core/IndexerPort.h"
#include "service/ServiceHost.h"
#include "bedrock/CLogFile.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace QP = QuorvalProtocol;
using Type = CommandFields::Type;

namespace {

std::string ElementName(mxml_node_t* tree) {
  const char* name = tree ? mxmlGetElement(tree) : nullptr;
  // A null tree or a node that is not an element gives an empty name, because a std::string must
  // not be built from a null pointer.
  return name ? name : "";
}

// The typed fields of each admin command ("Tag" on all of them).
bool AdminFieldsWellTyped(const std::string& name, mxml_node_t* command) {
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
  // Names without a table of their own, unknown ones included, have just the tag checked;
  // HandleAdmin refuses the unknown ones at the end of its chain.
  return CommandFields::WellTyped(command, sTagOnly);
}

}  // namespace

AdminCommands::AdminCommands(IndexerPort& port, ClientRegistry& clients, ServiceHost& host,
                             AdminActions& actions)
    : mPort(port), mClients(clients), mHost(host), mActions(actions) {}

void AdminCommands::HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn) {
  goOn = true;
  const std::string name = ElementName(action.tree.get());
  label = "kActionAdminCommand " + name;
  mxml_node_t* command = action.tree.get();
  // label and goOn are already set here, so the caller gets both even for an action without a
  // tree.
  if (!command) return;

  int32_t tag = 0;
  const bool hasTag = XMLHelper::GetInt(command, QP::commandTag, tag);
  bool replyDue = true;
  bool success = true;
  XMLTree garbage;

  // Quit and status requests come ahead of the field check, so they run whatever type their tag
  // has.
  if (name == QP::quit) {
    mActions.RequestQuit();
    replyDue = false;
  } else if (name == QP::getIndexStatus) {
    mActions.RefreshStatus();
    replyDue = false;  // the receiver answered from the cached status
  } else if (!AdminFieldsWellTyped(name, command)) {
    // No action runs after a failed check, but the tail still does: a refused setSettings reaches
    // RefreshSettings and gets its reply.
    success = false;
  } else if (name == QP::updateIndex) {
    mActions.UpdateIndex();
  } else if (name == QP::abortUpdate) {
    if (CLogFile* log = mPort.GetLog()) log->TimedLog("Update aborted; abort indexing\n");
    mActions.AbortUpdate();
  } else if (name == QP::compactIndex) {
    mHost.OpenEngine().Compact();
  } else if (name == QP::archiveIndex) {
    success = mActions.StartArchiveForClient();
  } else if (name == QP::abortArchive) {
    success = mActions.AbortArchiveForClient();
  } else if (name == QP::resetPathsHavingPrivilegeError) {
    mActions.HandleResetPathsHavingPrivilegeError();
  } else if (name == QP::setSettings) {
    // The refresh in the handler stands in for the one after the chain, which a rethrown exception
    // does not reach.
    try {
      success = mActions.HandleSetSettings(command);
    } catch (...) {
      // The write is handled all the same: the cache must not keep waiting for it.
      mActions.RefreshSettings();
      throw;
    }
  } else if (name == QP::findGarbageDocuments) {
    goOn = false;
    int32_t uniqueWords = 0;
    if (XMLHelper::GetInt(command, QP::uniqueWordsCount, uniqueWords) && uniqueWords >= 0) {
      garbage = FindGarbageDocuments(tag, uniqueWords);
    } else {
      success = false;  // the engine needs a count: none is made up
    }
  } else if (name == QP::updatePath) {
    mActions.HandleUpdatePath(command);
  } else {
    success = false;
  }

  // Every client write, applied or refused, is answered in the cached settings tree: a
  // refused one must not linger there as the client's copy.
  if (name == QP::setSettings) mActions.RefreshSettings();

  // The command has already run by now; a missing sender drops just the reply.
  if (!replyDue || !action.sender) return;
  XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalAdminResult));
  mxml_node_t* result = XMLHelper::AddElement(reply.get(), QP::result);
  if (hasTag) XMLHelper::AddInt(result, QP::resultTag, tag);
  XMLHelper::AddBool(result, QP::resultSuccess, success);
  // The two constants make the element the last child of result. release() gives up ownership,
  // since the reply tree now frees it with its other nodes.
  if (garbage) mxmlAdd(result, MXML_ADD_AFTER, MXML_ADD_TO_PARENT, garbage.release());
  mClients.PutClientReply(action.sender, std::move(reply));
}

XMLTree AdminCommands::FindGarbageDocuments(int32_t tag, int32_t uniqueWordsCount) {
  // The count must not be negative, which HandleAdmin checks before calling: -1 would turn into
  // 4294967295 in this cast.
  const std::vector<std::pair<int32_t, float>> documents =
      mHost.OpenEngine().Searcher().FindGarbageDocuments(uint32_t(uniqueWordsCount));
  XMLTree element(mxmlNewElement(MXML_NO_PARENT, QP::garbageDocuments));
  XMLHelper::AddInt(element.get(), QP::tag, tag);
  std::vector<char> buffer;
  for (const auto& [id, factor] : documents) {
    IndexerDocData::Fields record;
    // Skipping before either add keeps the list in step. Path and factor are added side by side
    // with no node per document, so a lone one would upset the pairing.
    if (!mHost.ReadDocData(id, buffer, record)) continue;  // gone meanwhile
    XMLHelper::AddString(element.get(), QP::path, record.Path);
    XMLHelper::AddFloat(element.get(), QP::garbageFactor, factor);
  }
  return element;
}
