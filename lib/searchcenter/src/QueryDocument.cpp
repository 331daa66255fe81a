/*
 * Builds a query tree around one command element that carries its tag, and gives the tree up on
 * posting, so each object serves a single send.
 */
#include "QueryDocument.h"

#include <mxml.h>

#include "ConnectionControl.h"
#include "SearchSource.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

QueryDocument::QueryDocument(const char* command, uint32_t tag)
    : mDocument(AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery))),
      mCommand(XMLHelper::AddElement(mDocument.get(), command)) {
  XMLHelper::AddInt(mCommand, QP::tag, int32_t(tag));
}

bool QueryDocument::PostTo(SearchSource* index) {
  // The tree leaves the member before the checks, so a failed post frees it too.
  XMLTree document = std::move(mDocument);
  mCommand = nullptr;
  SearchSource* server = index ? index->SessionSource() : nullptr;
  if (!server || !server->control || index->availability != kQVAvailabilityAvailable) return false;
  server->control->Post(std::move(document));
  return true;
}
