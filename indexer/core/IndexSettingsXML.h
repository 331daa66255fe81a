// The "IndexSettings" element: what "Config" keeps and clients read and send. Export writes
// the current form; import also reads the older forms ("IndexedFolders", the legacy archive
// password) and keeps what a stale copy must not undo (the ignored files the indexer added).
#pragma once

#include <mxml.h>

#include "core/IndexerTypes.h"
#include "core/StoredSecret.h"
#include "quorvalopen/XMLTree.h"

class IndexSettingsXML {
public:
  // A new "IndexSettings" tree. The archive password is written enciphered in `secrets`'
  // form: kAtRest for "Config", kForClients for the tree clients read. Throws what XMLHelper
  // and the crypto services throw.
  static XMLTree ExportSettings(const IndexSettings& settings, bool abbreviateHome,
                                StoredSecret::Form secrets = StoredSecret::Form::kForClients);
  // `node`'s direct child "IndexSettings" into `settings`; true when it lists locations.
  static bool ImportSettings(mxml_node_t* node, IndexSettings& settings);
};
