/*
 * Owns one XML tree and gives it value semantics: copying duplicates the whole tree, moving hands
 * it over, and Adopt and Release pass ownership in and out without a copy.
 */
#include "quorvalopen/XMLNode.h"

#include <utility>

#include "quorvalopen/XMLHelper.h"

XMLNode::XMLNode(mxml_node_t* source) : mNode(XMLHelper::DuplicateTree(source, nullptr)) {}

XMLNode::~XMLNode() = default;

XMLNode::XMLNode(const XMLNode& other) : XMLNode(other.mNode.get()) {}

XMLNode& XMLNode::operator=(const XMLNode& other) {
  if (this != &other) Reset(other.mNode.get());
  return *this;
}

XMLNode::XMLNode(XMLNode&& other) noexcept = default;

XMLNode& XMLNode::operator=(XMLNode&& other) noexcept = default;

XMLNode XMLNode::Adopt(mxml_node_t* tree) {
  XMLNode node;
  node.mNode.reset(tree);
  return node;
}

mxml_node_t* XMLNode::Release() { return mNode.release(); }

// The duplicate is made before the old tree is freed, so source may lie inside it.
void XMLNode::Reset(mxml_node_t* source) { mNode.reset(XMLHelper::DuplicateTree(source, nullptr)); }
