// The column refits shared by MoreTableView and MoreOutlineView.
#pragma once

#include <QHeaderView>
#include <algorithm>
#include <vector>

// Makes the last visible section fill what the other sections leave of `viewportWidth`.
void SizeLastSectionToFit(QHeaderView* header, int viewportWidth);

// Gives the visible sections for which `weight` is above 0 the width that the others leave of
// `viewportWidth`, shared in proportion to their weights (their chosen widths), none narrower
// than the header's minimum section size: the columns span the view, so none is squeezed to
// nothing and no horizontal scrolling appears as a window narrows, and the proportions come
// back as it widens again.
template <typename Weight>
void FitSectionsUniformly(QHeaderView* header, int viewportWidth, Weight weight) {
  std::vector<std::pair<int, int>> sections;  // (section, weight)
  int fixed = 0, weights = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    const int w = weight(i);
    if (w > 0) {
      sections.emplace_back(i, w);
      weights += w;
    } else {
      fixed += header->sectionSize(i);
    }
  }
  const int room = viewportWidth - fixed;
  if (sections.empty() || weights <= 0 || viewportWidth <= 0) return;
  int given = 0, weightsGiven = 0;
  for (const auto& [section, w] : sections) {
    weightsGiven += w;
    // Each share ends where the running total says, so that the rounding adds up exactly.
    const int end = int(double(room) * weightsGiven / weights + 0.5);
    header->resizeSection(section, std::max(header->minimumSectionSize(), end - given));
    given = end;
  }
}
