// IndexerPaths: the home-folder forms of location paths and small element lookups shared by
// the settings, "Config" and definition readers.
//
// Stateless functions; safe for concurrent access.
#pragma once

#include <string>

typedef struct _mxml_node_s mxml_node_t;

namespace IndexerPaths {

// The user's home folder, without a trailing "/".
std::u16string HomeFolder();

// "~" gives the home folder and "~/…" the home folder followed by what comes after the "~".
// Any other path, "~bob/x" included (another user's home is not ours), stays as it is.
std::u16string ExpandHome(const std::u16string& path);

// The home folder itself gives "~", a path inside it "~/…"; any other path is unchanged.
std::u16string AbbreviateHome(const std::u16string& path);

// The first direct child element of `node` with this name, or null.
mxml_node_t* FirstChildElement(mxml_node_t* node, const char* name);
// The next sibling element with the same name, or null.
mxml_node_t* NextTwinElement(mxml_node_t* element);

// True when `text` parses as a whole document whose root element has this name, without
// any repair.
bool IsIntactDocument(const std::string& text, const char* rootName);
// The top of the tree that holds `node` (the document), or null for null.
mxml_node_t* TopOf(mxml_node_t* node);

}  // namespace IndexerPaths
