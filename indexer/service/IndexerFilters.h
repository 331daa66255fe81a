// IndexerFilters: the per-search filter state and the engine's per-result filter callback.
// A search sets the reordered filter list, the or-operator flag, the path prefix and the
// record version, and hands this object to the engine's filtering stage, which calls Start,
// then Filter once per candidate, then Stop. Start splits the tokens and compiles the
// regular expressions (operators 4 and 9) once per search; a metadata-attribute filter
// (kind 50) compares the value its expression captures (AttributeValueTest).
//
// Owned by the SearchService; indexer thread only (the engine calls back on the thread that runs
// the search). Nothing throws but std::bad_alloc; a stored text the engine cannot give reads
// as empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IndexerDocData.h"
#include "service/AttributeValueTest.h"
#include "service/FilterRegex.h"
#include "service/IndexerQueryTerms.h"
#include "lexon/QuorvalCallbacks.h"

class IndexerFilters : public QuorvalDocDataFilter {
public:
  // Called for each accepted document while a result tree is being built.
  using AcceptedHandler = std::function<void(int32_t docID, float rank, const char* record,
                                             int32_t size)>;

  void SetFilters(std::vector<QVFilter> filters) { mFilters = std::move(filters); }
  const std::vector<QVFilter>& Filters() const { return mFilters; }
  void SetOrOperator(bool on) { mOrOperator = on; }
  void SetPathPrefix(std::string prefix) { mPathPrefix = std::move(prefix); }
  void SetVersion(int32_t major, int32_t minor) {
    mMajor = major;
    mMinor = minor;
  }
  void SetFirstWeekday(int32_t day) { mFirstWeekdayGiven = day; }
  void SetAcceptedHandler(AcceptedHandler handler) { mAccepted = std::move(handler); }
  // The current time in seconds (a test may fix it).
  void SetClock(std::function<int64_t()> now) { mNow = std::move(now); }
  int32_t FilteredOutByPathCount() const { return mFilteredOutByPath; }
  void ResetCounts() { mFilteredOutByPath = 0; }

  void StartFilteringDocData(Quorval* engine) override;
  bool FilterDocData(Quorval* engine, int docID, float rank, const char* record,
                     int size) override;
  void StopFilteringDocData(Quorval* engine) override;

  // With the or-operator flag a true result decides (listResult true); without it a false
  // one does (listResult false). Returns true when the list result is decided.
  virtual bool EvaluateFilterListResultForFilterResult(bool filterResult, bool& listResult);
  virtual ~IndexerFilters() = default;

private:
  // -1: the operator is not valid for the kind; else 0 or 1.
  int FilterResult(Quorval* engine, int docID, size_t index, const IndexerDocData::Fields& f);
  int TextTest(const QVFilter& filter, const std::vector<std::u16string>& tokens,
               std::u16string text);
  // Operators 4 and 9: the filter's expressions over the text; a metadata-attribute filter
  // (kind 50) also compares the value its expression captured.
  int RegexTest(size_t index, const std::u16string& text);
  int DateTest(const QVFilter& filter, int64_t d);
  int64_t Now() const;

  std::vector<QVFilter> mFilters;
  std::vector<std::vector<std::u16string>> mTokens;
  // Per filter, made once per search: the compiled expressions of operators 4 and 9 and the
  // comparison of a metadata-attribute filter.
  struct RegexState {
    std::vector<std::unique_ptr<FilterRegex>> patterns;
    std::unique_ptr<FilterRegex> valueRegex;
    AttributeValueTest::Comparison comparison;
  };
  std::vector<RegexState> mRegexes;
  static RegexState RegexStateOf(const QVFilter& filter, int64_t now);
  bool mOrOperator = false;
  std::string mPathPrefix;
  int32_t mMajor = 3;
  int32_t mMinor = 0;
  int32_t mFirstWeekdayGiven = 0;
  int32_t mFirstWeekday = 0;
  int32_t mFilteredOutByPath = 0;
  AcceptedHandler mAccepted;
  std::function<int64_t()> mNow;
};
