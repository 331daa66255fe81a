// XMLHelper: trees, text in and out, repair.
#include <cstdlib>
#include <cstring>

#include "XMLFastLoad.h"
#include "XMLScan.h"
#include "XMLText.h"
#include "XMLWrite.h"
#include "quorvalopen/XMLHelper.h"

namespace {

// Carries an error from Mini-XML's callback, which receives just a message, back to
// ParseWithMiniXML. It is per thread so that loads running at the same time do not see each
// other's errors, and it has to be cleared before each load.
thread_local bool sLoadFailed = false;

void NoteLoadError(const char*) { sLoadFailed = true; }

// Makes Mini-XML keep each run of text as one node with its white space, instead of splitting it
// into words.
mxml_type_t OpaqueValues(mxml_node_t*) { return MXML_OPAQUE; }

// Declarations, comments, CDATA and DOCTYPE are elements whose name starts with '?' or '!'.
bool IsMarkup(mxml_node_t* node) {
  const char* name = mxmlGetElement(node);
  return !name || name[0] == '?' || name[0] == '!';
}

bool IsPlainElement(mxml_node_t* node) {
  return node && mxmlGetType(node) == MXML_ELEMENT && !IsMarkup(node);
}

// Tells whether a node is blank text. A text node with a null string counts as blank; elements,
// numbers and raw nodes do not, so they are kept by CleanupWhiteSpace and make their parent mixed
// content where they are not elements.
bool IsWhiteSpaceText(mxml_node_t* node) {
  const char* text = nullptr;
  int whitespace = 0;
  switch (mxmlGetType(node)) {
    case MXML_OPAQUE: text = mxmlGetOpaque(node); break;
    case MXML_TEXT: text = mxmlGetText(node, &whitespace); break;
    default: return false;
  }
  if (!text) return true;
  // strspn gives the index of the first character that is not blank; finding the terminator there
  // means the whole string is blank, or empty.
  return text[std::strspn(text, " \t\r\n")] == '\0';
}

// Parses a text that the scanner found clean (or built) with Mini-XML; null on any error.
mxml_node_t* ParseWithMiniXML(const std::string& text) {
  // Anything before the first '<' is skipped, and a text without one has no element to load.
  size_t start = text.find('<');
  if (start == std::string::npos) return nullptr;
  sLoadFailed = false;
  mxmlSetErrorCallback(NoteLoadError);
  // Everything is loaded under a holder of ours: without one, Mini-XML leaves nodes after
  // the first top-level element unlinked, and they would leak with every such text.
  XMLTree holder(mxmlNewElement(MXML_NO_PARENT, "holder"));
  if (!holder) return nullptr;
  mxml_node_t* loaded = mxmlLoadString(holder.get(), text.c_str() + start, OpaqueValues);
  // A returned node is not enough: Mini-XML can report an error and still hand back what it had
  // read, so the flag must be clear as well.
  mxml_node_t* root = loaded && !sLoadFailed
                          ? XMLHelper::GetRootElement(mxmlGetFirstChild(holder.get()))
                          : nullptr;
  // Unlinked before the holder goes out of scope, or the root would be freed with it. Declarations
  // and comments beside the root stay behind and are freed there.
  if (root) mxmlRemove(root);
  return root;
}

bool HasRaw(mxml_node_t* node) {
  if (xmlwrite::RawText(node)) return true;
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c))
    if (HasRaw(c)) return true;
  return false;
}

// Mini-XML would write a raw node's text escaped: for it, raw nodes become the nodes their
// text holds.
void ExpandRaw(mxml_node_t* node) {
  for (mxml_node_t* c = mxmlGetFirstChild(node); c;) {
    mxml_node_t* next = mxmlGetNextSibling(c);
    if (const std::string* raw = xmlwrite::RawText(c)) {
      // The wrapper element gives the text a single root, so a raw text with several elements, or
      // with bare text, can still be loaded.
      if (XMLTree holder(XMLHelper::LoadXMLText("<r>" + *raw + "</r>")); holder) {
        // Each step takes the first remaining child and puts it just before the raw node, which
        // keeps the order: "<a/><b/>" ends up as a, b and then the raw node, deleted below.
        while (mxml_node_t* moved = mxmlGetFirstChild(holder.get())) {
          mxmlRemove(moved);
          mxmlAdd(node, MXML_ADD_BEFORE, c, moved);
        }
      }
      mxmlDelete(c);  // editing the copy: the raw node gives way to the nodes it held
    } else {
      ExpandRaw(c);
    }
    c = next;
  }
}

// Returns the tail of one constant string, so nothing is allocated and the pointer stays valid
// after the callback returns. Depth 2 points two characters before the terminator. Depths beyond
// the string's length get all its tabs, and 0 gives null, meaning no indentation.
const char* Tabs(int depth) {
  static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int kMax = int(sizeof kTabs) - 1;
  if (depth <= 0) return nullptr;
  return kTabs + kMax - (depth < kMax ? depth : kMax);
}

int Depth(mxml_node_t* node) {
  int depth = 0;
  // Markup ancestors are not counted: Mini-XML may place the root under the "?xml" element, and
  // the root must still be at depth 0.
  for (mxml_node_t* p = mxmlGetParent(node); p; p = mxmlGetParent(p))
    if (IsPlainElement(p)) ++depth;
  return depth;
}

// True when the element's children are text only (a leaf value): no white space may be added
// inside it. Elements beside non-blank text (mixed content) get none around them either.
bool HasElementChild(mxml_node_t* node) {
  // Returns true as soon as one child is an element. Comments and CDATA sections count as well,
  // because only the node type is tested.
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c))
    if (mxmlGetType(c) == MXML_ELEMENT) return true;
  return false;
}

// Looks through all children of the parent for non-blank text. In <p>a<b/></p>, a line break
// around b would become part of p's text.
bool InMixedContent(mxml_node_t* node) {
  mxml_node_t* parent = mxmlGetParent(node);
  if (!parent) return false;
  for (mxml_node_t* c = mxmlGetFirstChild(parent); c; c = mxmlGetNextSibling(c))
    if (mxmlGetType(c) != MXML_ELEMENT && !IsWhiteSpaceText(c)) return true;
  return false;
}

// Copies depth first: the element, its attributes, then its children in order, each appended to
// the new parent. With a null parent the copy stands alone and belongs to the caller.
mxml_node_t* CopyNode(mxml_node_t* node, mxml_node_t* parent) {
  mxml_node_t* into = parent ? parent : MXML_NO_PARENT;
  switch (mxmlGetType(node)) {
    case MXML_ELEMENT: {
      mxml_node_t* copy = mxmlNewElement(into, mxmlGetElement(node));
      int count = mxmlElementGetAttrCount(node);
      for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = mxmlElementGetAttrByIndex(node, i, &name);
        if (name) mxmlElementSetAttr(copy, name, value);
      }
      for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c))
        CopyNode(c, copy);
      return copy;
    }
    case MXML_OPAQUE: return mxmlNewOpaque(into, mxmlGetOpaque(node));
    case MXML_TEXT: {
      int whitespace = 0;
      const char* text = mxmlGetText(node, &whitespace);
      return mxmlNewText(into, whitespace, text ? text : "");
    }
    case MXML_INTEGER: return mxmlNewInteger(into, mxmlGetInteger(node));
    case MXML_REAL: return mxmlNewReal(into, mxmlGetReal(node));
    case MXML_CUSTOM:
      if (const std::string* raw = xmlwrite::RawText(node)) return xmlwrite::NewRaw(parent, *raw);
      return nullptr;  // other custom data has no copy function; none of ours is any
    default: return nullptr;
  }
}

}  // namespace

mxml_node_t* XMLHelper::NewXML(const char* version) {
  return mxmlNewXML(version ? version : "1.0");
}

// Searches direct children only and returns the first match, passing over markup. A null name
// matches the first plain element.
mxml_node_t* XMLHelper::GetElement(mxml_node_t* node, const char* name) {
  if (!node) return nullptr;
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c)) {
    if (!IsPlainElement(c)) continue;
    if (!name || std::strcmp(mxmlGetElement(c), name) == 0) return c;
  }
  return nullptr;
}

// Continues a search begun with GetElement: from the first a in <a/><b/><a/> it skips b and
// returns the last one. Null ends the loop.
mxml_node_t* XMLHelper::GetNextTwinElement(mxml_node_t* node) {
  if (!IsPlainElement(node)) return nullptr;
  const char* name = mxmlGetElement(node);
  for (mxml_node_t* s = mxmlGetNextSibling(node); s; s = mxmlGetNextSibling(s))
    if (IsPlainElement(s) && std::strcmp(mxmlGetElement(s), name) == 0) return s;
  return nullptr;
}

mxml_node_t* XMLHelper::GetRootElement(mxml_node_t* top) {
  if (!top) return nullptr;
  if (IsPlainElement(top)) return top;
  for (mxml_node_t* n = top; n; n = mxmlGetNextSibling(n)) {
    if (IsPlainElement(n)) return n;
    // The root may also sit inside a markup node, as when Mini-XML makes it a child of the "?xml"
    // element, so such nodes are searched one level down.
    if (mxmlGetType(n) == MXML_ELEMENT)
      if (mxml_node_t* inner = GetElement(n, nullptr)) return inner;
  }
  return nullptr;
}

mxml_node_t* XMLHelper::DuplicateTree(mxml_node_t* node, mxml_node_t* parent) {
  if (!node) return nullptr;
  return CopyNode(node, parent);
}

void XMLHelper::CleanupWhiteSpace(mxml_node_t* node) {
  if (!node || mxmlGetType(node) != MXML_ELEMENT) return;
  // Blank text goes only where it stands beside elements. In a leaf such as <a> </a> the blank is
  // the value and stays.
  bool hasElements = HasElementChild(node);
  mxml_node_t* c = mxmlGetFirstChild(node);
  while (c) {
    mxml_node_t* next = mxmlGetNextSibling(c);
    if (mxmlGetType(c) == MXML_ELEMENT) CleanupWhiteSpace(c);
    else if (hasElements && IsWhiteSpaceText(c)) mxmlDelete(c);  // editing: the node leaves the tree
    c = next;
  }
}

bool XMLHelper::Delete(mxml_node_t* parent, const char* name) {
  mxml_node_t* child = GetElement(parent, name);
  // A null name is refused because GetElement would then have picked the first child element,
  // whatever it is called.
  if (!child || !name) return false;
  mxmlDelete(child);  // editing: the element leaves its parent with everything below it
  return true;
}

std::string XMLHelper::GetOwnText(mxml_node_t* node) {
  std::string text;
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c)) {
    switch (mxmlGetType(c)) {
      case MXML_OPAQUE:
        if (const char* s = mxmlGetOpaque(c)) text += s;
        break;
      case MXML_TEXT: {
        int whitespace = 0;
        const char* s = mxmlGetText(c, &whitespace);
        // Word nodes carry a flag for the white space before them rather than the characters, so
        // one blank is put back between words; at the start of the text it is dropped.
        if (whitespace && !text.empty()) text += ' ';
        if (s) text += s;
        break;
      }
      case MXML_ELEMENT: {
        // Mini-XML keeps "<![CDATA[x]]>" as an element named "![CDATA[x]]".
        const char* name = mxmlGetElement(c);
        size_t length = name ? std::strlen(name) : 0;
        // The prefix has 8 characters and the suffix 2, so 10 is the shortest complete section and
        // keeps length - 10 from going below zero. "![CDATA[x]]" has 11, which leaves the single
        // character x.
        if (length >= 10 && std::strncmp(name, "![CDATA[", 8) == 0 &&
            std::strcmp(name + length - 2, "]]") == 0)
          text.append(name + 8, length - 10);
        break;
      }
      default: break;
    }
  }
  return text;
}

mxml_node_t* XMLHelper::LoadXMLText(const char* text, size_t length) {
  // Mini-XML reads a C string and would stop at an embedded zero, silently loading just the part
  // before it.
  if (!text || std::memchr(text, '\0', length)) return nullptr;
  size_t start = (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
  if (mxml_node_t* root = xmlfast::Load(text + start, length - start)) return root;
  // Gets the whole text again, byte order mark included, since the general path skips the mark
  // itself.
  return xmlfast::LoadGeneral(text, length);
}

mxml_node_t* xmlfast::LoadGeneral(const char* text, size_t length) {
  if (!text || std::memchr(text, '\0', length)) return nullptr;
  // This first pass just asks whether the text is clean. The pass that collects normalised
  // spellings runs further down, when Mini-XML has refused a clean text.
  if (!xmlscan::Scan(text, length, false).clean) return nullptr;
  size_t start = (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
  if (mxml_node_t* root = ParseWithMiniXML(std::string(text + start, length - start)))
    return root;
  // Well-formed forms that Mini-XML does not take as written (a blank before the '>' of a
  // close tag, …) are read in the scanner's normalised spelling.
  xmlscan::Result scan = xmlscan::Scan(text, length, true);
  return scan.repairs.empty() ? nullptr : ParseWithMiniXML(scan.repairs.front());
}

std::string XMLHelper::SaveXMLText(mxml_node_t* node, bool pretty) {
  if (!node) return std::string();
  std::string compact;
  // When the compact writer declines, whatever it left in the string is discarded and the text is
  // made by Mini-XML below.
  if (!pretty && xmlwrite::AppendCompact(node, compact)) return compact;
  if (HasRaw(node)) {
    // Expansion edits the tree, so it is done on a copy and the caller's nodes keep their raw
    // text.
    XMLTree copy(DuplicateTree(node, nullptr));
    ExpandRaw(copy.get());
    return SaveXMLText(copy.get(), pretty);
  }
  // Turns off Mini-XML's line wrapping, which would otherwise insert line breaks of its own into
  // long output.
  mxmlSetWrapMargin(0);
  char* text = mxmlSaveAllocString(node, pretty ? XMLWhiteSpaceCallBack : MXML_NO_CALLBACK);
  if (!text) return std::string();
  std::string result(text);
  std::free(text);
  return result;
}

mxml_node_t* XMLHelper::AddRawXML(mxml_node_t* parent, std::string text) {
  return xmlwrite::NewRaw(parent, std::move(text));
}

std::string* XMLHelper::RawXMLText(mxml_node_t* node) { return xmlwrite::RawText(node); }

mxml_node_t* XMLHelper::RepairAndExtractRoot(const std::string& text, const char* rootName) {
  if (!rootName || text.find('\0') != std::string::npos) return nullptr;
  xmlscan::Result scan = xmlscan::Scan(text.data(), text.size(), true);
  // Checked before any parsing, so a text whose root is a different element is turned away without
  // building a tree.
  if (scan.rootName != rootName) return nullptr;
  if (scan.clean) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (mxml_node_t* root = ParseWithMiniXML(text.substr(start))) return root;
  }
  for (const std::string& repaired : scan.repairs) {
    XMLTree root(ParseWithMiniXML(repaired));
    if (!root) continue;
    // Candidates that do not parse are skipped, but the first one that does decides: with another
    // root name the result is null and later candidates are not tried.
    if (std::strcmp(mxmlGetElement(root.get()), rootName) == 0) return root.release();
    return nullptr;
  }
  return nullptr;
}

mxml_node_t* XMLHelper::RepairAndExtractRoot(const char* text, const char* rootName) {
  if (!text) return nullptr;
  return RepairAndExtractRoot(std::string(text), rootName);
}

// Gives Mini-XML the white space to write at each position, null meaning none. An element a
// holding b with text 1 comes out as "<a>", a line break, a tab, "<b>1</b>", a line break, "</a>"
// and a final line break; the leaf's own text gets nothing added.
const char* XMLHelper::XMLWhiteSpaceCallBack(mxml_node_t* node, int where) {
  if (mxmlGetType(node) != MXML_ELEMENT) return nullptr;
  const char* name = mxmlGetElement(node);
  if (name && name[0] == '?') return where == MXML_WS_AFTER_OPEN ? "\n" : nullptr;
  if (InMixedContent(node)) return nullptr;
  switch (where) {
    case MXML_WS_BEFORE_OPEN: return Tabs(Depth(node));
    case MXML_WS_AFTER_OPEN:
      // Also called after an empty element ("<x />").
      return (HasElementChild(node) || !mxmlGetFirstChild(node)) ? "\n" : nullptr;
    case MXML_WS_BEFORE_CLOSE: return HasElementChild(node) ? Tabs(Depth(node)) : nullptr;
    case MXML_WS_AFTER_CLOSE: return "\n";
    default: return nullptr;
  }
}
