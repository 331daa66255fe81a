/*
 * Converts between in-memory search records and child elements of an mxml command node, in both
 * directions. Writing appends one element per record and then fills it with one child per field;
 * reading walks the command's direct children, picks them by element name and builds a fresh
 * record for each match. WriteSearch and ReadSearch combine the query and filter functions with
 * the command's own scalar values. The two directions share nothing but the element names, so a
 * field added to a writer needs its counterpart in the matching reader.
 */
#include "searchcodec/SearchCommandCodec.h"

#include <mxml.h>

#include <cstring>

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// Visits one level of siblings and calls f for each element with the given name; a null command
// yields no calls. The next sibling is fetched from child after f returns, so f must not delete or
// detach the node it is given.
template <class F>
void ForEachChild(mxml_node_t* command, const char* name, F&& f) {
  if (!command) return;
  for (mxml_node_t* child = mxmlGetFirstChild(command); child; child = mxmlGetNextSibling(child)) {
    // Text between elements, such as indentation, is also a sibling node and has no element name
    // to compare.
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const char* element = mxmlGetElement(child);
    if (element && std::strcmp(element, name) == 0) f(child);
  }
}

// The unsigned fields travel as signed 32-bit numbers (every field: "-1").
void ReadUnsigned(mxml_node_t* node, const char* name, uint32_t& value) {
  // value changes only when GetInt reports success, so a default preset by the caller survives an
  // absent or unreadable element. The cast back restores the bits: "-1" gives 0xFFFFFFFF,
  // "-2147483648" gives 0x80000000.
  int32_t v = int32_t(value);
  if (XMLHelper::GetInt(node, name, v)) value = uint32_t(v);
}

}  // namespace

namespace SearchCommandCodec {

void WriteQueries(mxml_node_t* command, const std::vector<QVQuery>& queries) {
  for (const QVQuery& q : queries) {
    mxml_node_t* node = XMLHelper::AddElement(command, QP::query);
    XMLHelper::AddString(node, QP::queryString, q.searchString);
    // The unsigned members are cast to int32_t bit for bit, and ReadUnsigned undoes this.
    XMLHelper::AddInt(node, QP::queryFields, int32_t(q.searchFields));
    XMLHelper::AddInt(node, QP::querySearchOperator, int32_t(q.queryOperator));
    XMLHelper::AddInt(node, QP::queryProximity, int32_t(q.proximity));
    XMLHelper::AddInt(node, QP::queryExactStringIgnoreMask, int32_t(q.exactStringIgnoreMask));
  }
}

void WriteFilters(mxml_node_t* command, const std::vector<QVFilter>& filters) {
  for (const QVFilter& f : filters) {
    mxml_node_t* node = XMLHelper::AddElement(command, QP::filter);
    XMLHelper::AddInt(node, QP::filterKind, f.filterKind);
    XMLHelper::AddInt(node, QP::filterOperator, f.filterOperator);
    XMLHelper::AddInt(node, QP::filterIgnoreMask, f.filterIgnoreMask);
    XMLHelper::AddInt(node, QP::filterRegexOptions, f.filterRegexOptions);
    XMLHelper::AddInt(node, QP::filterRegexResultOperator, f.filterRegexResultOperator);
    XMLHelper::AddString(node, QP::filterRegexResultValue, f.filterRegexResultValue);
    XMLHelper::AddString(node, QP::filterString, f.filterString);
    XMLHelper::AddString(node, QP::filterTokenSeparator, f.filterTokenSeparator);
    XMLHelper::AddInt(node, QP::filterAge, f.ageInSeconds);
    // A 32-bit integer ends at 2147483647, so a date such as 4102444800 (in the year 2100) needs
    // the 64-bit call.
    XMLHelper::AddInt64(node, QP::filterDate, f.date);
    XMLHelper::AddInt64(node, QP::filterDateRangeStart, f.dateRangeStart);
    XMLHelper::AddInt64(node, QP::filterDateRangeEnd, f.dateRangeEnd);
    XMLHelper::AddInt(node, QP::filterFileType, f.fileType);
  }
}

// Records and scalar values become siblings under the same command, which is why the readers
// select by name and not by position.
void WriteSearch(mxml_node_t* command, const SearchCommand& search) {
  WriteQueries(command, search.queries);
  WriteFilters(command, search.filters);
  XMLHelper::AddString(command, QP::filterByPath, search.filterByPath);
  XMLHelper::AddInt(command, QP::maxResults, search.maxResults);
  XMLHelper::AddBool(command, QP::orOperator, search.orOperator);
  XMLHelper::AddFloat(command, QP::timeout, search.timeout);
}

std::vector<QVQuery> ReadQueries(mxml_node_t* command) {
  std::vector<QVQuery> out;
  ForEachChild(command, QP::query, [&](mxml_node_t* node) {
    QVQuery q;
    // These presets must come before the reads. For a query holding only Fields "2", searchFields
    // becomes 2 and queryOperator stays kSearchPattern; an empty Query element still adds a
    // record.
    q.searchFields = 0xFFFFFFFFu;
    q.queryOperator = kSearchPattern;
    XMLHelper::GetString(node, QP::queryString, q.searchString);
    ReadUnsigned(node, QP::queryFields, q.searchFields);
    ReadUnsigned(node, QP::querySearchOperator, q.queryOperator);
    ReadUnsigned(node, QP::queryProximity, q.proximity);
    ReadUnsigned(node, QP::queryExactStringIgnoreMask, q.exactStringIgnoreMask);
    out.push_back(std::move(q));
  });
  return out;
}

std::vector<QVFilter> ReadFilters(mxml_node_t* command) {
  std::vector<QVFilter> out;
  ForEachChild(command, QP::filter, [&](mxml_node_t* node) {
    // Constructed anew for each element, so a value missing here keeps QVFilter's initial one and
    // never inherits the previous filter's.
    QVFilter f;
    XMLHelper::GetInt(node, QP::filterKind, f.filterKind);
    XMLHelper::GetInt(node, QP::filterOperator, f.filterOperator);
    XMLHelper::GetInt(node, QP::filterIgnoreMask, f.filterIgnoreMask);
    XMLHelper::GetInt(node, QP::filterRegexOptions, f.filterRegexOptions);
    XMLHelper::GetInt(node, QP::filterRegexResultOperator, f.filterRegexResultOperator);
    XMLHelper::GetString(node, QP::filterRegexResultValue, f.filterRegexResultValue);
    XMLHelper::GetString(node, QP::filterString, f.filterString);
    XMLHelper::GetString(node, QP::filterTokenSeparator, f.filterTokenSeparator);
    XMLHelper::GetInt(node, QP::filterAge, f.ageInSeconds);
    // Dates are read as written, 64-bit: a date past 2038 must not read as none.
    XMLHelper::GetInt64(node, QP::filterDate, f.date);
    XMLHelper::GetInt64(node, QP::filterDateRangeStart, f.dateRangeStart);
    XMLHelper::GetInt64(node, QP::filterDateRangeEnd, f.dateRangeEnd);
    XMLHelper::GetInt(node, QP::filterFileType, f.fileType);
    out.push_back(std::move(f));
  });
  return out;
}

SearchCommand ReadSearch(mxml_node_t* command) {
  SearchCommand search;
  search.queries = ReadQueries(command);
  search.filters = ReadFilters(command);
  // The two list readers accept null by themselves; this return keeps null from the scalar lookups
  // below and leaves SearchCommand's initial values in place.
  if (!command) return search;
  XMLHelper::GetString(command, QP::filterByPath, search.filterByPath);
  XMLHelper::GetInt(command, QP::maxResults, search.maxResults);
  XMLHelper::GetBool(command, QP::orOperator, search.orOperator);
  XMLHelper::GetFloat(command, QP::timeout, search.timeout);
  return search;
}

}  // namespace SearchCommandCodec
