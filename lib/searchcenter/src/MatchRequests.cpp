/*
 * Asks the indexes for more about a search's rows, such as excerpts, attributes and document
 * content, and for word suggestions. A Request method takes a tag from the search book, writes an
 * XML command and posts it to a source. A Take method puts a reply's data into the rows or a queue
 * and signals the search, and the Next methods pop those queues from the front. Replies are
 * matched to rows by source and document ID, not by row number.
 */
#include "MatchRequests.h"

#include <mxml.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "QueryDocument.h"
#include "Search.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcodec/SearchCommandCodec.h"

namespace QP = QuorvalProtocol;

namespace {

constexpr const char* kExcerptSeparator = "\xE2\x80\x96\xE2\x86\x82\xE2\x80\x96";  // "‖ↂ‖"
constexpr int32_t kExcerptsPerDocument = 3;

template <class F>
void ForEachElement(mxml_node_t* parent, const char* name, F&& f) {
  // A null parent gives no iterations, so callers can pass on the result of a failed element
  // lookup. Only direct children are visited, and text nodes between them are skipped.
  for (mxml_node_t* child = parent ? mxmlGetFirstChild(parent) : nullptr; child;
       child = mxmlGetNextSibling(child)) {
    const char* element = mxmlGetType(child) == MXML_ELEMENT ? mxmlGetElement(child) : nullptr;
    if (element && std::strcmp(element, name) == 0) f(child);
  }
}

}  // namespace

void MatchRequests::RequestInfos(int32_t first, int32_t last) {
  ++mInfosRequestRanges;
  // With 10 rows a request for -5 to 20 becomes 0 to 9. With no rows `last` becomes -1 and the
  // call ends, though the request was already counted.
  first = std::max(first, 0);
  last = std::min(last, mSearch.RowCount() - 1);
  if (first > last) return;
  mInfosRequestRows += uint64_t(last - first + 1);
  // Every row arrives with its record; what may still be missing is its excerpt.
  if (mExcerptWords > 0 && mSearch.GetCounts().excerpts) {
    // Grouped by source, so each index gets one command listing all its documents instead of one
    // command per row.
    std::map<SearchSource*, std::vector<SearchMatch*>> bySource;
    for (int32_t r = first; r <= last; ++r) {
      SearchMatch* m = mSearch.MutableRow(r);
      // Rows that have an excerpt or wait for one are skipped, so going over the same rows again
      // sends nothing new.
      if (m->hasExcerpt || m->excerptAsked) continue;
      m->excerptAsked = true;
      bySource[m->source].push_back(m);
    }
    for (auto& [index, list] : bySource) {
      QueryDocument document(QP::getDocExcerpt, mSearch.Center().Book().NewTag(
                                                    &mSearch, index, SearchBook::Kind::kExcerpts));
      mxml_node_t* command = document.Command();
      SearchCommandCodec::WriteQueries(command, mSearch.Criteria());
      XMLHelper::AddBool(command, QP::orOperator, mSearch.Any());
      XMLHelper::AddInt(command, QP::excerptsLengthInWords, mExcerptWords);
      for (SearchMatch* m : list) XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
      document.PostTo(index);
    }
  }
  // Announced at once, since the rows can be shown without excerpts; TakeExcerpts announces a
  // range again when the texts arrive.
  mAvailable.emplace_back(first, last);
  mSearch.Signal();
}

bool MatchRequests::NextAvailableRange(int32_t* first, int32_t* last) {
  if (mAvailable.empty()) return false;
  // Either pointer may be null; the range is removed from the queue all the same.
  if (first) *first = mAvailable.front().first;
  if (last) *last = mAvailable.front().second;
  mAvailable.pop_front();
  return true;
}

void MatchRequests::RequestExcerpts(int32_t first, int32_t last, int32_t words) {
  // Kept even if nothing is requested below, because RequestInfos uses it for its own excerpt
  // requests; 0 or less switches those off.
  mExcerptWords = words;
  first = std::max(first, 0);
  last = std::min(last, mSearch.RowCount() - 1);
  if (first > last || words <= 0) return;
  std::map<SearchSource*, std::vector<SearchMatch*>> bySource;
  for (int32_t r = first; r <= last; ++r) {
    SearchMatch* m = mSearch.MutableRow(r);
    // Unlike RequestInfos this asks again for rows that already have an excerpt, so a new length
    // can replace the old text. The mark keeps RequestInfos from asking for the same rows as well.
    m->excerptAsked = true;
    bySource[m->source].push_back(m);
  }
  for (auto& [index, list] : bySource) {
    QueryDocument document(
        QP::getDocMultipleExcerpts,
        mSearch.Center().Book().NewTag(&mSearch, index, SearchBook::Kind::kMultipleExcerpts));
    mxml_node_t* command = document.Command();
    SearchCommandCodec::WriteQueries(command, mSearch.Criteria());
    XMLHelper::AddBool(command, QP::orOperator, mSearch.Any());
    XMLHelper::AddInt(command, QP::excerptsLengthInWords, words);
    XMLHelper::AddInt(command, QP::maxNumberOfExcerptsPerDoc, kExcerptsPerDocument);
    XMLHelper::AddBool(command, QP::sortExcerptsByRank, true);
    for (SearchMatch* m : list) {
      XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
      XMLHelper::AddString(command, QP::path, m->path);
    }
    document.PostTo(index);
  }
}

void MatchRequests::TakeExcerpts(SearchSource* index, mxml_node_t* reply, bool multiple) {
  // The reply is gathered by document ID first, so one pass over the rows is enough whatever order
  // the documents come in.
  std::map<uint64_t, std::string> texts;
  ForEachElement(reply, QP::document, [&](mxml_node_t* node) {
    int64_t id = 0;
    XMLHelper::GetInt64(node, QP::documentID, id);
    std::string text;
    if (multiple) {
      ForEachElement(XMLHelper::GetElement(node, QP::documentExcerptList), QP::documentExcerpt,
                     [&](mxml_node_t* piece) {
                       // The separator goes between pieces only. A document without pieces gets an
                       // empty text, which still marks its row as having an excerpt.
                       if (!text.empty()) text += kExcerptSeparator;
                       text += XMLHelper::GetOwnText(piece);
                     });
    } else {
      XMLHelper::GetString(node, QP::documentExcerpt, text);
    }
    texts[uint64_t(id)] = std::move(text);
  });
  int32_t first = -1, last = -1;
  for (int32_t r = 0; r < mSearch.RowCount(); ++r) {
    SearchMatch* m = mSearch.MutableRow(r);
    // An ID is looked up only for rows of the answering index, so an equal ID in another index is
    // not touched.
    if (m->source != index) continue;
    auto it = texts.find(m->id);
    if (it == texts.end()) continue;
    m->excerpt = it->second;
    m->hasExcerpt = true;
    if (first < 0) first = r;
    last = r;
  }
  // One range covers everything from the first to the last filled row: texts for rows 2 and 7
  // announce 2 to 7, including rows between them that did not change. A reply that fits no row
  // announces nothing.
  if (first >= 0) {
    mAvailable.emplace_back(first, last);
    mSearch.Signal();
  }
}

void MatchRequests::RequestAttributes(int32_t row) {
  SearchMatch* m = mSearch.MutableRow(row);
  // Attributes are asked for once per row; the mark below also stops a second request while the
  // first is under way.
  if (!m || m->hasAttributes || m->attributesAsked) return;
  m->attributesAsked = true;
  QueryDocument document(
      QP::getDocSpotlightAttributes,
      mSearch.Center().Book().NewTag(&mSearch, m->source, SearchBook::Kind::kAttributes));
  XMLHelper::AddInt64(document.Command(), QP::id, int64_t(m->id));
  document.PostTo(m->source);
}

void MatchRequests::TakeAttributes(SearchSource* index, mxml_node_t* reply) {
  std::map<uint64_t, std::string> texts;
  ForEachElement(reply, QP::document, [&](mxml_node_t* node) {
    int64_t id = 0;
    XMLHelper::GetInt64(node, QP::documentID, id);
    XMLHelper::GetString(node, QP::documentSpotlightAttributes, texts[uint64_t(id)]);
  });
  for (int32_t r = 0; r < mSearch.RowCount(); ++r) {
    SearchMatch* m = mSearch.MutableRow(r);
    auto it = m->source == index ? texts.find(m->id) : texts.end();
    if (it == texts.end()) continue;
    m->attributes = it->second;
    m->hasAttributes = true;
    // Each filled row is announced as a range of its own, so rows that did not change are not
    // reported.
    mAvailable.emplace_back(r, r);
    mSearch.Signal();
  }
}

// Returns the tag under which the content will arrive, or 0 if nothing was sent. Bit 0 of the
// options counts only together with withMetadata: options 1 with metadata skips the main text,
// options 1 without it does not.
uint32_t MatchRequests::RequestContent(int32_t row, int32_t options, bool withMetadata) {
  const SearchMatch* m = mSearch.Row(row);
  if (!m) return 0;
  const uint32_t tag =
      mSearch.Center().Book().NewTag(&mSearch, m->source, SearchBook::Kind::kContent, m->id);
  QueryDocument document(QP::getDocContent, tag);
  mxml_node_t* command = document.Command();
  XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
  XMLHelper::AddBool(command, QP::extractIfOutdated, true);
  // Option bit 0: the metadata alone, without the document's text.
  XMLHelper::AddBool(command, QP::skipMainContent, (options & 1) != 0 && withMetadata);
  // No reply can come for a command that was not posted, so its tag is taken out of the book
  // again.
  if (!document.PostTo(m->source)) {
    mSearch.Center().Book().DropTag(tag);
    return 0;
  }
  return tag;
}

void MatchRequests::TakeContent(SearchSource* index, uint32_t tag, uint64_t id,
                                mxml_node_t* reply) {
  Content c;
  c.tag = tag;
  c.sourceID = index->indexID;
  c.documentID = id;
  // The order here is the order of Content's texts: a reader finds the path at index 0 and the
  // tags at index 8. The list, the loop's limit and the readers must change together.
  static const char* const sFields[9] = {QP::contentPath,          QP::contentContent,
                                         QP::contentTitle,         QP::contentDisplayName,
                                         QP::contentPeople,        QP::contentKeywords,
                                         QP::contentOtherMetadata, QP::contentSpotlightAttributes,
                                         QP::contentTags};
  for (int i = 0; i < 9; ++i) XMLHelper::GetString(reply, sFields[i], c.texts[i]);
  mContents.push_back(std::move(c));
  mSearch.Signal();
}

bool MatchRequests::NextContent(Content* content) {
  // With an empty queue *content stays as it was. The pointer is required here, unlike those of
  // the other Next methods.
  if (mContents.empty()) return false;
  *content = std::move(mContents.front());
  mContents.pop_front();
  return true;
}

uint32_t MatchRequests::RequestPartialWords(SearchSource* source, const std::string& word,
                                            bool startingWith, uint32_t maxEditDistance,
                                            uint32_t count, float rankFactor) {
  // A null source stands for the search's first one. Only an index can answer, so a source of
  // another kind gives 0.
  if (!source) source = mSearch.FirstSource();
  if (!source || source->kind != kQVSourceKindIndex) return 0;
  const uint32_t tag =
      mSearch.Center().Book().NewTag(&mSearch, source, SearchBook::Kind::kPartialWords);
  QueryDocument document(QP::getPartialWordSuggestions, tag);
  mxml_node_t* command = document.Command();
  XMLHelper::AddString(command, QP::partialWord, word);
  XMLHelper::AddBool(command, QP::wordsStartingWith, startingWith);
  XMLHelper::AddInt(command, QP::wordsWithMaxEditDistance, int32_t(maxEditDistance));
  XMLHelper::AddFloat(command, QP::distanceRankFactor, rankFactor);
  XMLHelper::AddInt(command, QP::nbSuggestions, int32_t(count));
  if (!document.PostTo(source)) {
    mSearch.Center().Book().DropTag(tag);
    return 0;
  }
  return tag;
}

void MatchRequests::TakePartialWords(uint32_t tag, mxml_node_t* reply) {
  std::vector<std::string> words;
  ForEachElement(reply, QP::suggestion,
                 [&](mxml_node_t* node) { words.push_back(XMLHelper::GetOwnText(node)); });
  // Queued even when the list is empty, so the caller learns that its request was answered without
  // suggestions.
  mPartialWords.emplace_back(tag, std::move(words));
  mSearch.Signal();
}

bool MatchRequests::NextPartialWords(uint32_t* tag, std::vector<std::string>* words) {
  if (mPartialWords.empty()) return false;
  if (tag) *tag = mPartialWords.front().first;
  // The words are moved out, since the entry is dropped right after; without a `words` pointer
  // they are lost.
  if (words) *words = std::move(mPartialWords.front().second);
  mPartialWords.pop_front();
  return true;
}

uint32_t MatchRequests::RequestQuerySuggestion(uint32_t maxEditDistance, float rankFactor) {
  SearchSource* source = mSearch.FirstSource();
  // Needs a source to ask and at least one query to improve on. All criteria are sent, but only to
  // the first source, so the suggestion rests on that source alone.
  if (!source || mSearch.Queries().empty()) return 0;
  const uint32_t tag =
      mSearch.Center().Book().NewTag(&mSearch, source, SearchBook::Kind::kQuerySuggestion);
  QueryDocument document(QP::getQuerySuggestion, tag);
  mxml_node_t* command = document.Command();
  SearchCommandCodec::WriteQueries(command, mSearch.Criteria());
  XMLHelper::AddInt(command, QP::wordsWithMaxEditDistance, int32_t(maxEditDistance));
  XMLHelper::AddFloat(command, QP::distanceRankFactor, rankFactor);
  if (!document.PostTo(source)) {
    mSearch.Center().Book().DropTag(tag);
    return 0;
  }
  return tag;
}
