// SearchCountText: the count line of a search tab from the engine's match counts: statuses
// 200 and 202 as their texts, the alert statuses (201, 203, 204) as an empty line, otherwise
// the number found, "of" the further matches and the part inside the search folder.
#pragma once

#include <QString>
#include <cstdint>

struct SearchCounts {
  int32_t listed = 0;
  int32_t further = 0;
  bool upTo = false;
  int32_t outsideFolder = 0;
  bool ranked = false;
  bool excerpts = false;
  bool spotlightAttributes = false;
  bool finished = false;
  int32_t status = 0;
  QString statusIndexName;
};

namespace SearchCountText {
// Statuses that the engine reports instead of results.
enum : int32_t {
  kIncorrectSearchString = 200,
  kNothingIndexed = 201,
  kAborted = 202,
  kNoStoredContents = 203,
  kCoreException = 204,
};
// folderName: the display name of the tab's search folder, empty without one.
QString text(const SearchCounts& counts, const QString& folderName = QString());
// The line while indexes launch: null when none launches and none failed.
QString launchingText(int32_t launching, int32_t failed);
}  // namespace SearchCountText
