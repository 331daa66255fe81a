// The column refits shared by MoreTableView and MoreOutlineView.
#pragma once

#include <QHeaderView>
#include <algorithm>
#include <vector>

// Makes the last visible section fill what the other sections leave of `viewportWidth`.
void SizeLastSectionToFit(QHeaderView* header, int viewportWidth);

// Gives the visible sections for which `weight` is above 0 the width that the others leave of
// `viewportWidth`, shared in proportion to their weights (their chosen widths), none narrower
// than its header's title (nor the header's minimum section size): the columns span the view,
// so none is squeezed past its title and no horizontal scrolling appears as a window narrows
// while the titles fit, and the proportions come back as it widens again. A column held at its
// title's width leaves the rest of the room to the others.
template <typename Weight>
void FitSectionsUniformly(QHeaderView* header, int viewportWidth, Weight weight) {
  struct Share {
    int section, weight, floor;
    bool floored;
  };
  std::vector<Share> shares;
  int fixed = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    const int w = weight(i);
    if (w > 0) shares.push_back({i, w, std::max(header->minimumSectionSize(), header->sectionSizeHint(i)), false});
    else fixed += header->sectionSize(i);
  }
  if (shares.empty() || viewportWidth <= 0) return;
  // Columns whose share would be narrower than their title take the title's width, until the
  // shares of the others all fit theirs.
  int room = viewportWidth - fixed, weights = 0;
  for (const Share& s : shares) weights += s.weight;
  for (bool changed = true; changed && weights > 0;) {
    changed = false;
    for (Share& s : shares) {
      if (s.floored || double(room) * s.weight / weights >= s.floor) continue;
      s.floored = changed = true;
      room -= s.floor;
      weights -= s.weight;
    }
  }
  int given = 0, weightsGiven = 0;
  for (const Share& s : shares) {
    if (s.floored) {
      header->resizeSection(s.section, s.floor);
      continue;
    }
    weightsGiven += s.weight;
    // Each share ends where the running total says, so that the rounding adds up exactly.
    const int end = int(double(room) * weightsGiven / weights + 0.5);
    header->resizeSection(s.section, std::max(s.floor, end - given));
    given = end;
  }
}
