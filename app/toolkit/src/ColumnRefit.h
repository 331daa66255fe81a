// The column refits shared by MoreTableView and MoreOutlineView.
#pragma once

#include <QHeaderView>
#include <algorithm>
#include <vector>

// Makes the last visible section fill what the other sections leave of `viewportWidth`.
void SizeLastSectionToFit(QHeaderView* header, int viewportWidth);

// Shares the difference between `viewportWidth` and the visible sections' total among the
// visible sections for which `fits` is true, in proportion to their widths, none narrower
// than the header's minimum section size: the columns always span the view, so none is
// squeezed to nothing and no horizontal scrolling appears as a window narrows.
template <typename Fits>
void FitSectionsUniformly(QHeaderView* header, int viewportWidth, Fits fits) {
  std::vector<int> sections;
  int used = 0, fitting = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    used += header->sectionSize(i);
    if (fits(i)) {
      sections.push_back(i);
      fitting += header->sectionSize(i);
    }
  }
  const int difference = viewportWidth - used;
  if (difference == 0 || fitting <= 0 || viewportWidth <= 0) return;
  int given = 0;
  for (size_t k = 0; k < sections.size(); ++k) {
    const int size = header->sectionSize(sections[k]);
    // The last section takes the rounding so that the total is exact.
    const int share = k + 1 == sections.size() ? difference - given
                                                : int(double(difference) * size / fitting);
    const int width = std::max(header->minimumSectionSize(), size + share);
    given += width - size;
    header->resizeSection(sections[k], width);
  }
}
