// TabSearch: building the engine search from the tab (sources, query strings, filters, search
// folder), starting it, polling its progress and merging two tabs' results.
#include <QCoreApplication>

#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTermWriter.h"
#include "search/TabSearch.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

// Clears bit 0x20 when the user default asks for it, but just for the two broad masks: 0xFF
// becomes 0xDF and 0xFE becomes 0xDE. A narrower mask that names the bit, such as 0x20 alone,
// passes unchanged.
uint32_t TabSearch::adjustSearchFieldMask(uint32_t mask) const {
  if ((mask == 0xFE || mask == 0xFF) && UserDefaults::standardUserDefaults().boolForKey("IgnoreOtherMetadata"))
    return mask & 0xDF;
  return mask;
}

// Saved under the key the constructor reads, so a tab created later begins with this mask.
void TabSearch::setSearchOnFields(uint32_t mask) {
  mQuery.setSearchOnFields(mask);
  UserDefaults::standardUserDefaults().setInteger("searchOnFields", int64_t(mask));
}

// Expects buildSearchString() to have run for the same text, since the highlight takes its words
// from mSearchWordList. Returns false if the tab has no search or no source could be added; the
// rows are then emptied and no run begins, which lets the caller ask for an index and try again.
bool TabSearch::start(const std::vector<QVSourceRef>& sources, const QString& fieldText) {
  mWriteSettingsTimer.start();
  mFilterSpotlightAttributes.clear();
  if (!setupSearch(mSearch, sources, fieldText, true, true, &mFilterSpotlightAttributes)) {
    mMatches->reset(0);
    return false;
  }
  mMatches->setHighlight(mSearchWordList, mFilterSpotlightAttributes);
  mMatches->reset(0);
  SearchEngineCalls::shared().performSearch(mSearch, mQuery.matchesAny(), mMaxResults, 0.0);
  mProgressTimer.start();
  mSearchInProgress = true;
  emit searchStarted();
  return true;
}

// Leaves mSearchInProgress and the poll timer as they are; finish() is what resets them.
void TabSearch::abort() {
  if (mSearch) SearchEngineCalls::shared().abortSearch(mSearch);
}

// Fills any search handle, not just the tab's own: the runner passes a temporary one to make a
// bookmark. The result tells whether at least one source was added. With usingSearchString false
// nothing but the sources goes in. Otherwise mQueryName is rewritten even when updateTabName is
// false, as that flag controls the signal alone.
bool TabSearch::setupSearch(QVSearchRef search, const std::vector<QVSourceRef>& sources, const QString& fieldText,
                            bool usingSearchString, bool updateTabName, QStringList* attributes) {
  if (attributes) attributes->clear();
  if (!search) return false;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.resetSearch(search);
  bool added = false;
  // addSource() stands left of the || so that it runs for each source; the other way round, the
  // first success would skip the rest.
  for (QVSourceRef source : sources) added = calls.addSource(search, source) || added;
  if (!usingSearchString || !added) return added;
  if (!mQuery.hasCriteria()) {
    // The field holds the search syntax ("-word", quotes, wildcards…): the engine parses it as
    // a pattern, where the all-words operator would drop what the syntax says.
    const QVQuery field{fieldText.toStdString(), adjustSearchFieldMask(mQuery.searchOnFields()),
                        SearchTermWriter::kSearchPattern, 0, 0};
    calls.addComplexSearchString(search, field);
    mQueryName = fieldText;
  } else {
    addCriteria(search, attributes);
  }
  calls.setSearchFilterByPath(search, mQuery.folderFilter().toUtf8().constData());
  if (updateTabName) emit queryNameChanged(mQueryName);
  return true;
}

// Sends the criterion rows to the engine and collects two by-products: the tab's name from the
// query rows, and in attributes the keys found in certain regex filters, which start() passes on
// for highlighting.
void TabSearch::addCriteria(QVSearchRef search, QStringList* attributes) {
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  bool matchAllAdded = false;
  mQueryName.clear();
  const std::vector<CriterionRecord>& criteria = mQuery.criteria();
  for (size_t i = 0; i < criteria.size(); ++i) {
    const CriterionRecord& row = criteria[i];
    QVQuery query;
    if (row.getQuery(&query)) {
      query.searchFields = adjustSearchFieldMask(query.searchFields);
      QString name;
      // A second "all documents" row is not sent again but still adds its name.
      if (query.queryOperator == SearchTermWriter::kFindAllDocuments && matchAllAdded) {
        name = Tr("All Documents");
      } else if (query.queryOperator == SearchTermWriter::kIncludesAnchoredExactString && query.searchString.empty()) {
        // an empty exact string adds nothing
      } else {
        calls.addComplexSearchString(search, query);
        if (query.queryOperator == SearchTermWriter::kFindAllDocuments) {
          matchAllAdded = true;
          name = Tr("All Documents");
        } else {
          name = QString::fromStdString(query.searchString);
        }
      }
      // Names are joined by single spaces, and empty ones leave no gap: rows giving "red", "" and
      // "fox" make "red fox".
      if (i == 0) mQueryName = name;
      else if (!name.isEmpty()) mQueryName += (mQueryName.isEmpty() ? "" : " ") + name;
    }
    QVFilter filter;
    QString error;
    int64_t position = CriterionRecord::kNotFound;
    if (!row.getFilter(&filter, &error, &position)) continue;
    // A position other than kNotFound marks a bad expression. This filter is left out while the
    // remaining rows still apply. The message counts from one, so position 4 is shown as character
    // 5.
    if (position != CriterionRecord::kNotFound) {
      const QString title = Tr("Regular expression error at character %1: %2").arg(position + 1).arg(error);
      // Shown after this run is built, not in the middle of building it.
      QTimer::singleShot(0, this, [this, title] { emit filterError(title); });
      continue;
    }
    // The kind picks the engine call: 200 is a file type, below 100 a text filter, and whatever is
    // left goes in as a date filter.
    if (filter.filterKind == 200) calls.addFileTypeFilter(search, uint32_t(filter.fileType));
    else if (filter.filterKind < 100) {
      calls.addTextFilter(search, filter);
      if (attributes && filter.filterKind == 50 && filter.filterRegexResultOperator != 4 &&
          filter.filterRegexResultOperator != 200) {
        // The key is the expression's final comment "(?#key)".
        const QString expression = QString::fromStdString(filter.filterString);
        // Takes the first "(?#" from the left. In "[A-Z]+(?#name)" open is 6 and close is 13, so
        // the key is the 4 characters from index 9, "name". An unclosed comment gives no key, and
        // a key already listed is not added twice.
        const qsizetype open = expression.indexOf("(?#");
        if (open >= 0 && open + 3 < expression.size()) {
          const qsizetype close = expression.indexOf(')', open + 3);
          if (close >= 0) {
            const QString key = expression.mid(open + 3, close - open - 3);
            if (!attributes->contains(key)) attributes->append(key);
          }
        }
      }
    }
    else calls.addDateFilter(search, filter);
  }
}

// Builds the text whose words are highlighted; the engine gets its queries separately, in
// setupSearch(). Without criteria it is the field's text, otherwise the terms of the suitable rows
// joined by spaces. mergeTabs() later reads this string from both tabs.
void TabSearch::buildSearchString(const QString& fieldText) {
  if (!mQuery.hasCriteria()) {
    mSearchString = fieldText;
  } else {
    mSearchString.clear();
    auto append = [this](const QString& term) {
      if (term.isEmpty()) return;
      if (!mSearchString.isEmpty()) mSearchString += ' ';
      mSearchString += term;
    };
    for (const CriterionRecord& row : mQuery.criteria()) {
      QVQuery query;
      QVFilter filter;
      if (row.getQuery(&query)) {
        const QString text = query.queryOperator == SearchTermWriter::kFindAllDocuments
                                 ? QString()
                                 : QString::fromStdString(query.searchString);
        // Query rows without bit 0x01 in their mask add no words to highlight.
        if (query.searchFields & 0x01)
          append(SearchTermWriter::formatSearchString(text, query.queryOperator, query.proximity,
                                                      query.exactStringIgnoreMask, 0));
      } else if (row.getFilter(&filter) && (filter.filterKind == 5 || filter.filterKind == 7) &&
                 (filter.filterOperator == 0 || filter.filterOperator == 4)) {
        const QString all = QString::fromStdString(filter.filterString);
        const QString separator = QString::fromStdString(filter.filterTokenSeparator);
        // An empty separator means one single value. It needs its own case because split() with an
        // empty separator would cut the text into characters. With ";" the filter "red;fox" gives
        // two terms.
        const QStringList values = separator.isEmpty() ? QStringList{all} : all.split(separator);
        QStringList terms;
        for (const QString& value : values) {
          const bool regex = filter.filterOperator == 4;
          terms << SearchTermWriter::formatSearchString(
              value, regex ? SearchTermWriter::kIncludesRegExp : SearchTermWriter::kIncludesUnanchoredExactString, 0,
              regex ? 0 : uint32_t(filter.filterIgnoreMask), uint32_t(filter.filterRegexOptions));
        }
        append(terms.join(' '));
      }
    }
  }
  mSearchWordList.clear();
  const std::u16string utf16 = mSearchString.toStdU16String();
  QuorvalQueryText::ParseSearchString(utf16.c_str(), mSearchWordList);
}

// Does nothing once the run is over, and then does not rearm the timer either.
void TabSearch::pollProgress() {
  if (!mSearch || !mSearchInProgress) return;
  uint32_t phase = 0;
  float fraction = -1;
  SearchEngineCalls::shared().getSearchProgress(mSearch, &phase, &fraction);
  emit progressPolled(phase, fraction);
  mProgressTimer.start();
}

// The flag is cleared before the signal, so a listener that asks searchInProgress() already sees
// the run as ended.
void TabSearch::finish() {
  mProgressTimer.stop();
  mSearchInProgress = false;
  emit searchFinished();
}

// Only prepares the merge: name, words and highlight change now, while the engine works in
// runPendingMerge(). For "red" and "fox", operator 1 gives the name "OR" and the words "red fox";
// operator 2 gives "AND NOT" and just "red".
void TabSearch::mergeTabs(TabSearch* a, TabSearch* b, uint32_t mergeOperator) {
  mMergeA = a;
  mMergeB = b;
  mMergeOperator = mergeOperator;
  mMergePending = true;
  // Only the first tab's words are highlighted for "and not".
  const QString first = a ? a->searchString() : QString();
  const QString second = b ? b->searchString() : QString();
  mSearchString = mergeOperator == 2 ? first : first + " " + second;
  static const char* const kNames[] = {"AND", "OR", "AND NOT", "XOR"};
  // Guards the four-entry table; a larger operator keeps the previous name.
  if (mergeOperator < 4) mQueryName = Tr(kNames[mergeOperator]);
  emit queryNameChanged(mQueryName);
  mSearchWordList.clear();
  const std::u16string utf16 = mSearchString.toStdU16String();
  QuorvalQueryText::ParseSearchString(utf16.c_str(), mSearchWordList);
  mMatches->setHighlight(mSearchWordList, {});
}

void TabSearch::runPendingMerge(const std::vector<QVSourceRef>& sources) {
  if (!mMergePending) return;
  // Cleared before the checks, so a request is either run or dropped, but not tried again.
  mMergePending = false;
  // A merged tab that closed meanwhile took its search with it: nothing to combine.
  if (!mSearch || !mMergeA || !mMergeB) return;
  QVSearchRef a = mMergeA->search();
  QVSearchRef b = mMergeB->search();
  if (!a || !b) return;
  // Adds the sources and returns before the query, path filter and name are touched, so the name
  // set by mergeTabs() stays.
  setupSearch(mSearch, sources, QString(), false);
  mMatches->reset(0);
  QVMergeSearches(a, b, mMergeOperator, mSearch);
  // Unlike start(), this does not arm the poll timer; the flag falls when the counts report the
  // end and finish() runs.
  mSearchInProgress = true;
}
