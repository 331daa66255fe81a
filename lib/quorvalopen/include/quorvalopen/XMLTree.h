// XMLTree: an owning handle on a Mini-XML tree, so that a tree is freed on every path out of
// the code that holds it (replies refused half-way, exceptions, early returns).
//
// A value type of one owner, as std::unique_ptr is. Deleting frees the node with everything
// below it (mxmlDelete also detaches it from a parent it may still have).
#pragma once

#include <memory>
#include <mxml.h>

struct XMLTreeDeleter {
  void operator()(mxml_node_t* node) const {
    if (node) mxmlDelete(node);
  }
};

using XMLTree = std::unique_ptr<mxml_node_t, XMLTreeDeleter>;

// Takes ownership of a raw root (null gives an empty tree).
inline XMLTree AdoptXMLTree(mxml_node_t* root) { return XMLTree(root); }
