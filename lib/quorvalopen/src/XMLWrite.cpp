/*
 * Writes an element tree as text in one recursive pass over a string. AppendCompact takes an
 * element root and hands it to Append, which spells tags, attributes, escaped text and raw
 * fragments, and gives up at the first node it does not handle. NewRaw makes the nodes whose text
 * RawText finds again by their tag and Append copies unescaped.
 */
#include "XMLWrite.h"

#include <cstdint>
#include <cstring>

#include "XMLText.h"

namespace xmlwrite {

namespace {

// Custom data of a raw-text node; the tag tells it from custom data of any other origin.
struct Raw {
  static constexpr uint64_t kTag = 0x51567261774D4C31ull;
  uint64_t tag = kTag;
  std::string text;
};

void DestroyRaw(void* data) { delete static_cast<Raw*>(data); }

bool PlainName(const char* name) {
  if (!name || !*name || name[0] == '!' || name[0] == '?') return false;
  return std::strpbrk(name, "\"'") == nullptr;
}

bool Append(mxml_node_t* node, std::string& out) {
  switch (mxmlGetType(node)) {
    case MXML_ELEMENT: break;
    case MXML_OPAQUE: {
      const char* text = mxmlGetOpaque(node);
      if (text) xmltext::AppendEscaped(out, text, std::strlen(text));
      return true;
    }
    // Raw text is already markup, so it goes out as it stands; escaping it would turn its tags
    // into plain text.
    case MXML_CUSTOM: {
      const std::string* raw = RawText(node);
      if (!raw) return false;
      out += *raw;
      return true;
    }
    default: return false;
  }
  const char* name = mxmlGetElement(node);
  if (!PlainName(name)) return false;
  out += '<';
  out += name;
  const int count = mxmlElementGetAttrCount(node);
  for (int i = 0; i < count; ++i) {
    const char* attribute = nullptr;
    const char* value = mxmlElementGetAttrByIndex(node, i, &attribute);
    if (!PlainName(attribute)) return false;
    out += ' ';
    out += attribute;
    if (value) {
      out += "=\"";
      xmltext::AppendEscaped(out, value, std::strlen(value));
      out += '"';
    }
  }
  // Empty raw nodes stand for no element at all.
  mxml_node_t* child = mxmlGetFirstChild(node);
  // Starts true so that a childless element takes the short form too. An opaque child ends the
  // scan even when its text is "", which gives <A></A> and not <A />.
  bool empty = true;
  for (mxml_node_t* c = child; c && empty; c = mxmlGetNextSibling(c)) {
    const std::string* raw = RawText(c);
    empty = raw && raw->empty();
  }
  if (empty) {
    out += " />";
    return true;
  }
  out += '>';
  for (; child; child = mxmlGetNextSibling(child)) {
    if (!Append(child, out)) return false;
  }
  out += "</";
  out += name;
  out += '>';
  return true;
}

}  // namespace

bool AppendCompact(mxml_node_t* node, std::string& out) {
  if (!node || mxmlGetType(node) != MXML_ELEMENT) return false;
  const size_t start = out.size();
  if (!Append(node, out)) {
    // Append may have written half a tree before it failed; cutting back to start keeps what the
    // caller had.
    out.resize(start);
    return false;
  }
  out += '\n';
  return true;
}

std::string* RawText(mxml_node_t* node) {
  if (!node || mxmlGetType(node) != MXML_CUSTOM) return nullptr;
  auto* raw = static_cast<Raw*>(const_cast<void*>(mxmlGetCustom(node)));
  return raw && raw->tag == Raw::kTag ? &raw->text : nullptr;
}

mxml_node_t* NewRaw(mxml_node_t* parent, std::string text) {
  auto* raw = new Raw;
  raw->text = std::move(text);
  mxml_node_t* node = mxmlNewCustom(parent ? parent : MXML_NO_PARENT, raw, DestroyRaw);
  // Without a node nothing will call DestroyRaw, so the data is freed here.
  if (!node) delete raw;
  return node;
}

}  // namespace xmlwrite
