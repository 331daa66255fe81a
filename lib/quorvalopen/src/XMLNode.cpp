#include "quorvalopen/XMLNode.h"

#include <utility>

#include "quorvalopen/XMLHelper.h"

XMLNode::XMLNode(mxml_node_t* source) : mNode(XMLHelper::DuplicateTree(source, nullptr)) {}

XMLNode::~XMLNode() {
  if (mNode) mxmlDelete(mNode);
}

XMLNode::XMLNode(const XMLNode& other) : XMLNode(other.mNode) {}

XMLNode& XMLNode::operator=(const XMLNode& other) {
  if (this != &other) Reset(other.mNode);
  return *this;
}

XMLNode::XMLNode(XMLNode&& other) noexcept : mNode(std::exchange(other.mNode, nullptr)) {}

XMLNode& XMLNode::operator=(XMLNode&& other) noexcept {
  if (this != &other) {
    if (mNode) mxmlDelete(mNode);
    mNode = std::exchange(other.mNode, nullptr);
  }
  return *this;
}

XMLNode XMLNode::Adopt(mxml_node_t* tree) {
  XMLNode node;
  node.mNode = tree;
  return node;
}

mxml_node_t* XMLNode::Release() { return std::exchange(mNode, nullptr); }

void XMLNode::Reset(mxml_node_t* source) {
  mxml_node_t* copy = XMLHelper::DuplicateTree(source, nullptr);
  if (mNode) mxmlDelete(mNode);
  mNode = copy;
}
