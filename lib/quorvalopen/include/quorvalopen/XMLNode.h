// XMLNode: owns one Mini-XML subtree (a parentless deep copy, or a tree handed over with
// Adopt) and frees it when it goes. Copying copies the tree; moving moves it. The copyable
// face of XMLTree, which holds the tree.
//
// A value type owned by one thread at a time.
#pragma once

#include <mxml.h>

#include "quorvalopen/XMLTree.h"

class XMLNode {
public:
  XMLNode() = default;
  // Keeps a deep copy of `source` (nothing when null); the source stays the caller's.
  explicit XMLNode(mxml_node_t* source);
  ~XMLNode();
  XMLNode(const XMLNode& other);
  XMLNode& operator=(const XMLNode& other);
  XMLNode(XMLNode&& other) noexcept;
  XMLNode& operator=(XMLNode&& other) noexcept;

  // Takes ownership of a parentless tree (no copy).
  static XMLNode Adopt(mxml_node_t* tree);

  mxml_node_t* Get() const { return mNode.get(); }
  explicit operator bool() const { return mNode != nullptr; }
  // Gives the tree to the caller (who then frees it) and holds nothing.
  mxml_node_t* Release();
  // Frees the held tree and holds a deep copy of `source` (nothing when null).
  void Reset(mxml_node_t* source = nullptr);

private:
  XMLTree mNode;
};
