// The replies a session hands over: query results go to the searches that asked.
#include <mxml.h>

#include "SearchBook.h"
#include "SearchCenter.h"

void SearchCenter::SessionDocument(SearchSource* server, mxml_node_t* document) {
  mBook->TakeReply(server, document);
}
