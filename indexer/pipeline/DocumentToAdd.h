// DocumentToAdd: what the indexer thread hands the engine for one document: its path, its
// texts, the record built from its "FileReference" and, when an extractor thread tokenized
// them already, the words of its texts.
//
// The texts and the record are borrowed: they must outlive the call that adds the document.
#pragma once

#include <string_view>

#include "core/IndexerDocData.h"

class QuorvalPreparedDocument;

struct DocumentToAdd {
  std::string_view Path;          // UTF-8
  bool ContentIndexed = false;    // the content was extracted (false: by name only)
  std::u16string_view Title;
  std::u16string_view Content;
  std::u16string_view People;
  std::u16string_view Keywords;
  std::u16string_view OtherMetadata;
  std::u16string_view SpotlightAttributes;
  std::string_view Language;      // UTF-8
  std::u16string_view Tags;
  std::u16string_view DisplayName;
  const IndexerDocData::Record* Record = nullptr;  // required
  bool StoreRawFile = false;      // a copy of the file goes with it when the settings say so
  std::u16string_view LocationPath;  // location of the session that found it
  // The words of some texts, tokenized on an extractor thread (taken over by the engine);
  // null: the engine tokenizes every text.
  QuorvalPreparedDocument* PreparedWords = nullptr;
};
