/*
 * Turns location paths between their full and "~" forms and finds mxml nodes by element name. Both
 * path directions rely on HomeFolder, whose result has no trailing slash, so they can join and
 * compare at a "/". The lookups return pointers into the caller's tree, valid only while that tree
 * lives, and pass null through so that calls can be chained.
 */
#include "core/IndexerPaths.h"

#include <cstring>

#include <mxml.h>

#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace IndexerPaths {

std::u16string HomeFolder() {
  // The size test keeps a home folder of "/" from becoming empty.
  std::string home = CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return CUTFConverter::ToUTF16(home);
}

std::u16string ExpandHome(const std::u16string& path) {
  if (path.empty() || path[0] != u'~') return path;
  if (path.size() == 1) return HomeFolder();
  if (path[1] != u'/') return path;
  // The "/" stays in the tail: with home "/home/ann", "~/Docs" becomes "/home/ann/Docs".
  return HomeFolder() + path.substr(1);
}

std::u16string AbbreviateHome(const std::u16string& path) {
  const std::u16string home = HomeFolder();
  if (home.empty()) return path;
  if (path == home) return u"~";
  // Without the test for "/" after the prefix, "/home/anna/x" would count as inside "/home/ann".
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
      path[home.size()] == u'/') {
    return u"~" + path.substr(home.size());
  }
  return path;
}

mxml_node_t* FirstChildElement(mxml_node_t* node, const char* name) {
  if (!node) return nullptr;
  for (mxml_node_t* child = mxmlGetFirstChild(node); child; child = mxmlGetNextSibling(child)) {
    // White space and text between elements are sibling nodes too.
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const char* element = mxmlGetElement(child);
    if (element && std::strcmp(element, name) == 0) return child;
  }
  return nullptr;
}

mxml_node_t* NextTwinElement(mxml_node_t* element) {
  if (!element) return nullptr;
  const char* name = mxmlGetElement(element);
  for (mxml_node_t* next = mxmlGetNextSibling(element); next; next = mxmlGetNextSibling(next)) {
    if (mxmlGetType(next) != MXML_ELEMENT) continue;
    const char* other = mxmlGetElement(next);
    if (other && name && std::strcmp(other, name) == 0) return next;
  }
  return nullptr;
}

}  // namespace IndexerPaths

namespace IndexerPaths {

bool IsIntactDocument(const std::string& text, const char* rootName) {
  const XMLTree root(XMLHelper::LoadXMLText(text));
  if (!root) return false;
  const char* name = mxmlGetElement(root.get());
  return name && std::strcmp(name, rootName) == 0;
}

mxml_node_t* TopOf(mxml_node_t* node) {
  if (!node) return nullptr;
  while (mxmlGetParent(node)) node = mxmlGetParent(node);
  return node;
}

}  // namespace IndexerPaths
