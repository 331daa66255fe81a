// The Indexer's side of the query service: what the service reads of the index, the
// extraction a client's content request waits for, the cached status and settings trees, and
// the two action handlers, which hand queries and admin commands to the service.
#include <utility>

#include <mxml.h>

#include "Indexer.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

void Indexer::HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn) {
  mService.HandleQuery(action, label, goOn);
}

void Indexer::HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn) {
  mService.Admin().HandleAdmin(action, label, goOn);
}

Quorval* Indexer::ServedEngine() { return mQuorval; }
int32_t Indexer::ServedIndexMajorVersion() { return mIndexMajorVersion; }
int32_t Indexer::ServedIndexMinorVersion() { return mIndexMinorVersion; }
const IndexSettings& Indexer::ServedSettings() { return Settings(); }
const std::string& Indexer::ServedIndexPath() { return mIndexPath; }

void Indexer::ExtractForClient(const std::string& path, long long size,
                               QuorvalCommandReceiver* client, int32_t tag) {
  SendExtractCommand(path.c_str(), GetExtractionTimeout(size));
  ContentQuery waiting;
  waiting.Receiver = client;
  waiting.Tag = tag;
  waiting.Path = path;
  mExtraction.AddContentQuery(waiting);
}

mxml_node_t* Indexer::CopyStatusNode() { return mStatus.CopyStatusNode(); }
