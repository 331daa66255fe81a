// XMLPartText: the text of one XML part of an office document, read by Mini-XML's streaming
// (SAX) loader, which keeps only the open elements, so that memory stays bounded by the
// nesting rather than by the size of the part.
//
// The rules name elements with their prefix as the formats write them ("w:t", "text:p").
// Stateless functions; safe for concurrent use on distinct data. Throws std::bad_alloc, and
// HierarchicalException ("Zipx", what 5) for a part nested deeper than kMaxDepth.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace XMLPartText {

constexpr int kMaxDepth = 512;

struct Rules {
  // Character data is kept only inside one of these elements (empty: everywhere).
  std::vector<std::string> textElements;
  // A line end after the end of one of these.
  std::vector<std::string> lineEnds;
  // A tab after the end of one of these.
  std::vector<std::string> cellEnds;
  // Empty elements that stand for a tab, a line break or a space ("text:s" with its count).
  std::vector<std::string> tabs, breaks, spaces;
  // Spreadsheet cells: a "v" of a cell whose "t" is "s" is an index, not text.
  bool sheetCells = false;
};

// Appends the text of `xml` to `out` (at most DocumentFields::kMaxContentUnits in all);
// `part` names it in errors. Damaged XML gives the text read before the damage.
void Collect(const std::string& xml, const Rules& rules, std::u16string& out, const std::string& part);

// The character data of every element named `name` (the first `max` of them, "⦚" between
// them), for the small metadata parts ("dc:title", "meta:keyword").
std::u16string ValuesOf(const std::string& xml, const std::string& name, size_t max = 64);

}  // namespace XMLPartText
