// Private writer of quorvalopen: the compact text of a tree, byte for byte what Mini-XML
// writes without a white-space callback and without wrapping, in one pass over a string
// (Mini-XML writes one character at a time through a callback), and the raw-text nodes that
// carry an already written fragment.
#pragma once

#include <string>

#include <mxml.h>

namespace xmlwrite {

// Appends the compact text of `node` and its descendants to out (with the final line feed
// Mini-XML adds). Returns false, out then unchanged, for a tree this writer does not spell
// as Mini-XML does: a root that is no element, markup ('!' and '?' names), quoted names,
// text, integer and real nodes, custom nodes other than raw text. An element whose only
// children are empty raw nodes is written as an empty element.
bool AppendCompact(mxml_node_t* node, std::string& out);

// A raw-text node: custom data that holds written XML. Null when `node` is not one.
std::string* RawText(mxml_node_t* node);
mxml_node_t* NewRaw(mxml_node_t* parent, std::string text);

}  // namespace xmlwrite
