// QueryDocument: one "QuorvalQuery" document holding one command with its tag, as a search
// sends it to the session of an index.
//
// Owned by the caller until posted; under the engine lock like the search that makes it.
#pragma once

#include <cstdint>

#include "quorvalopen/XMLTree.h"

class SearchSource;
struct _mxml_node_s;

class QueryDocument {
 public:
  QueryDocument(const char* command, uint32_t tag);
  // The command element, to add its fields to (valid until posted).
  _mxml_node_s* Command() const { return mCommand; }
  // Hands the document to the session of `index`; false, with nothing sent, when the index
  // is not available. The document is gone either way.
  bool PostTo(SearchSource* index);

 private:
  XMLTree mDocument;
  _mxml_node_s* mCommand;
};
