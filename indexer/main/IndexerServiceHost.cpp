// The Indexer's side of the query service: the late answer of a content request whose
// extraction failed, the cached status tree, and the two action handlers, which hand queries
// and admin commands to the service.
#include <utility>

#include <mxml.h>

#include "main/Indexer.h"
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

XMLTree Indexer::CopyStatusNode() { return mStatus.CopyStatusNode(); }
