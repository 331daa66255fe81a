// The replies a session hands over: admin results to the administration side, query results
// to the searches that asked.
#include <mxml.h>

#include "AdminChannel.h"
#include "SearchBook.h"
#include "SearchCenter.h"

void SearchCenter::SessionDocument(SearchSource* server, SearchSource* index,
                                   mxml_node_t* document) {
  if (mAdmin->SessionDocument(server, index, document)) return;
  mBook->TakeReply(SessionOwner(server, index), document);
}
