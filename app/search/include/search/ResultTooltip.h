// ResultTooltip: the tooltip of a result row: "File", "Title" (left out when it is the file
// name), "Author", "Path", the date and "Size" on one line, "Tags", and the excerpt when the
// list does not show it (ResultTooltips shows it over a result view). Main thread only.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "searchcenter/QVTypes.h"

namespace ResultTooltip {
struct Context {
  QVSearchRef search = nullptr;
  QString dateName;                     // the header of the active date ("Date")
  bool includeExcerpt = false;          // the list does not show the excerpt…
  bool excerptsCanBeRequested = false;  // …and the results have excerpts
  int excerptWords = 0;                 // the length to ask for when the excerpt is missing
  std::vector<QuorvalSearchWord> searchWords;
};
// The tooltip's lines as plain text, or nothing while the row's infos are missing. A missing
// excerpt is asked for, for the next time.
std::optional<QString> toolTipForRow(int row, const Context& context);
// The same as rich text: headers in bold, the excerpt's hits in bold.
std::optional<QString> richToolTipForRow(int row, const Context& context);
}  // namespace ResultTooltip
