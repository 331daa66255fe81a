// MetadataLayer: the "kMDItem…" metadata attributes this platform can know of an item
// without an importer: its file-system facts and its kind. Extractors add what they find
// in the document itself.
//
// Static operations only; safe for concurrent access on distinct items.
#pragma once

#include "bedrock/CPropertyList.h"
#include "gleaners/BasicExtractor.h"

class FileSpecCachedInfo;

class MetadataLayer {
public:
  // Fills `out` (keys replaced, others kept) with kMDItemFSName, kMDItemDisplayName,
  // kMDItemFSSize, kMDItemContentType, kMDItemContentTypeTree, kMDItemFSCreationDate,
  // kMDItemContentCreationDate, kMDItemFSContentChangeDate, kMDItemContentModificationDate,
  // kMDItemAttributeChangeDate, kMDItemFSInvisible and kMDItemFSLabel, from `file` and
  // the identifier of `metaType`. Throws the "file" HierarchicalException of reading the
  // item's facts.
  static void GetFileSystemAttributes(FileSpecCachedInfo& file,
                                      const BasicExtractor::MetaType& metaType,
                                      CPropertyList::Dictionary& out);
};
