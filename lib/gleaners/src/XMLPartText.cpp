/*
 * Pulls the readable text, or the values of one named element, out of an XML part of a document.
 * Load checks the nesting, then runs Mini-XML in SAX mode and hands each event to a callback with
 * a collector as its state. For Collect, OnEvent gathers text under the caller's Rules and turns
 * cells, rows and paragraphs into tabs and line breaks; for ValuesOf, OnValueEvent joins the text
 * inside each matching element.
 */
#include "XMLPartText.h"

#include <mxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DocumentFields.h"
#include "toolbelt/ErrorClasses.h"
#include "quorvalopen/XMLTree.h"

namespace {

// Mini-XML would otherwise print parse errors to stderr.
void QuietErrors(const char*) {}

// Opaque values keep the blanks between words, and mxmlGetOpaque can read them in the callbacks.
mxml_type_t OpaqueValues(mxml_node_t*) { return MXML_OPAQUE; }

bool In(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// The deepest nesting of `xml` as a cheap scan sees it (comments and CDATA count as
// markup, which only errs upwards); stops once over `limit`.
int NestingDepth(const std::string& xml, int limit) {
  int depth = 0, deepest = 0;
  const char* p = xml.c_str();
  const char* end = p + xml.size();
  while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
    ++p;
    if (p >= end) break;
    if (*p == '/') {
      --depth;
      continue;
    }
    if (*p == '?' || *p == '!') continue;
    const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
    if (!close) break;
    // A self-closing tag adds no level, so <a><b/></a> counts as 1. As p stands behind a '<',
    // close[-1] is still inside the string.
    if (close[-1] != '/' && ++depth > deepest) {
      deepest = depth;
      if (deepest > limit) return deepest;
    }
    p = close + 1;
  }
  return deepest;
}

// State kept between the events of one parse. The depths are counters, not flags, because such
// elements can nest.
struct Collector {
  const XMLPartText::Rules* rules = nullptr;
  std::u16string* out = nullptr;
  int inText = 0;  // open text elements around the current data
  int inCell = 0;  // open table cells around it
  bool cellIsIndex = false;
  // Once set it stays set, and OnEvent ignores the rest of the part.
  bool full = false;

  void Add(std::u16string_view text) {
    if (!full && !DocumentFields::AppendContent(*out, text)) full = true;
  }
};

void OnEvent(mxml_node_t* node, mxml_sax_event_t event, void* data) {
  Collector& c = *static_cast<Collector*>(data);
  if (c.full) return;
  const XMLPartText::Rules& rules = *c.rules;
  switch (event) {
    case MXML_SAX_ELEMENT_OPEN: {
      const char* name = mxmlGetElement(node);
      if (!name) return;
      if (rules.sheetCells && std::strcmp(name, "c") == 0) {
        const char* type = mxmlElementGetAttr(node, "t");
        // In a sheet, t="s" means that <v> holds a row number of the shared string table. In <c
        // t="s"><v>12</v></c> the 12 is no text and is skipped.
        c.cellIsIndex = type && std::strcmp(type, "s") == 0;
      }
      if (In(rules.textElements, name) &&
          !(rules.sheetCells && c.cellIsIndex && std::strcmp(name, "v") == 0))
        ++c.inText;
      if (In(rules.cellEnds, name)) ++c.inCell;
      // Where text elements are named, tabs and breaks outside them are layout and not content.
      if (!rules.textElements.empty() && c.inText == 0) return;
      if (In(rules.tabs, name)) c.Add(u"\t");
      else if (In(rules.breaks, name)) c.Add(u"\n");
      else if (In(rules.spaces, name)) {
        const char* count = mxmlElementGetAttr(node, "text:c");
        // A missing count means one blank, and one that is no number parses as 0 and is raised to
        // 1.
        long n = count ? std::strtol(count, nullptr, 10) : 1;
        n = std::clamp(n, 1L, 64L);  // a hostile count would be a bomb of blanks
        c.Add(std::u16string(size_t(n), u' '));
      }
      break;
    }
    case MXML_SAX_ELEMENT_CLOSE: {
      const char* name = mxmlGetElement(node);
      if (!name) return;
      // The same test as on opening, or the counter would drift.
      if (In(rules.textElements, name) && c.inText > 0 &&
          !(rules.sheetCells && c.cellIsIndex && std::strcmp(name, "v") == 0))
        --c.inText;
      std::u16string& out = *c.out;
      // Empty output counts as a fresh line, so no separator is put in front.
      const char16_t last = out.empty() ? u'\n' : out.back();
      if (In(rules.cellEnds, name)) {
        if (c.inCell > 0) --c.inCell;
        // Separators are replaced, not piled up: cells A and B, each with a paragraph, grow as "A
        // ", "A\t", "A\tB ", "A\tB\t", and the row's end makes that "A\tB\n".
        if (last == u' ') out.back() = u'\t';
        else if (last != u'\n' && last != u'\t') c.Add(u"\t");
      } else if (In(rules.lineEnds, name)) {
        // A paragraph inside a cell ends with a blank; a row ends the line its cells began.
        if (c.inCell > 0) {
          if (last != u'\n' && last != u'\t' && last != u' ') c.Add(u" ");
        } else if (last == u'\t' || last == u' ') {
          out.back() = u'\n';
        } else if (last != u'\n') {
          c.Add(u"\n");
        }
      }
      break;
    }
    case MXML_SAX_DATA:
      if (rules.textElements.empty() || c.inText > 0)
        if (const char* text = mxmlGetOpaque(node)) c.Add(DocumentFields::FromUTF8(text));
      break;
    default:
      break;
  }
}

void Load(const std::string& xml, const std::string& part, mxml_sax_cb_t callback, void* data) {
  // Checked before parsing, so a part that is too deep throws before any event is delivered.
  if (NestingDepth(xml, XMLPartText::kMaxDepth) > XMLPartText::kMaxDepth)
    throw HierarchicalException(ZipErrors::kClass, ZipErrors::kNestedTooDeeply, ZipErrors::kDeclared, 0,
                                part + " is nested too deeply");
  // Skips whatever stands before the first tag, such as a byte order mark.
  const size_t start = xml.find('<');
  if (start == std::string::npos) return;
  mxmlSetErrorCallback(QuietErrors);
  // What the callback left in the tree goes with it.
  XMLTree left(mxmlSAXLoadString(MXML_NO_PARENT, xml.c_str() + start, OpaqueValues, callback, data));
}

struct ValueCollector {
  const std::string* name = nullptr;
  size_t max = 0;
  int inside = 0;
  size_t count = 0;
  std::u16string current, values;
};

// Only the outermost matching element makes a value: for the name x, <x>a<x>b</x></x> gives one,
// "ab".
void OnValueEvent(mxml_node_t* node, mxml_sax_event_t event, void* data) {
  ValueCollector& v = *static_cast<ValueCollector*>(data);
  const char* name = event == MXML_SAX_DATA ? nullptr : mxmlGetElement(node);
  if (event == MXML_SAX_ELEMENT_OPEN && name && *v.name == name) {
    if (v.inside++ == 0) v.current.clear();
  } else if (event == MXML_SAX_ELEMENT_CLOSE && name && *v.name == name && v.inside > 0) {
    // Blank values count towards `max` too.
    if (--v.inside == 0 && v.count < v.max) {
      DocumentFields::AppendValue(v.values, DocumentFields::Trimmed(v.current));
      ++v.count;
    }
  } else if (event == MXML_SAX_DATA && v.inside > 0 && v.current.size() < 65536) {
    if (const char* text = mxmlGetOpaque(node)) v.current += DocumentFields::FromUTF8(text);
  }
}

}  // namespace

namespace XMLPartText {

// Appends to `out`, so several parts can be gathered in one string.
void Collect(const std::string& xml, const Rules& rules, std::u16string& out, const std::string& part) {
  Collector collector;
  collector.rules = &rules;
  collector.out = &out;
  Load(xml, part, OnEvent, &collector);
}

std::u16string ValuesOf(const std::string& xml, const std::string& name, size_t max) {
  ValueCollector collector;
  collector.name = &name;
  collector.max = max;
  Load(xml, name, OnValueEvent, &collector);
  return collector.values;
}

}  // namespace XMLPartText
