// The separator between the values of a multi-valued text field ("‖ↂ‖"), shared by every
// part of the indexer that builds or cuts such texts. The name-field functions themselves
// are members of Indexer (IndexerNameFields.cpp).
#pragma once

inline constexpr char16_t sMetadataSeparator[] = u"\u2016\u2182\u2016";
