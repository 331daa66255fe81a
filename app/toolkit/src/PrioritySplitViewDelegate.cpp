/*
 * Divides a change in a split view's total length among its panes, one priority group after
 * another. The setters record each pane's group, minimum length and whether it may collapse;
 * resizeSubviews uses these to work out new lengths, and the two constrain methods use the minimum
 * lengths to limit a divider's travel.
 */
#include "toolkit/PrioritySplitViewDelegate.h"

#include <QtGlobal>
#include <cmath>

void PrioritySplitViewDelegate::setPriority(int priority, double minimumLength, bool collapsible, int viewIndex) {
  setPriority(priority, viewIndex);
  setMinimumLength(minimumLength, viewIndex);
  setCollapsible(collapsible, viewIndex);
}

// Appends without looking for duplicates: a pane set twice is counted twice and gets two shares,
// so call this once for each pane.
void PrioritySplitViewDelegate::setPriority(int priority, int viewIndex) { mViewIndicesByPriority[priority].append(viewIndex); }
void PrioritySplitViewDelegate::setMinimumLength(double minimumLength, int viewIndex) { mLengthsByViewIndex[viewIndex] = minimumLength; }
double PrioritySplitViewDelegate::minimumLengthForViewAtIndex(int viewIndex) const { return mLengthsByViewIndex.value(viewIndex, 0.0); }
void PrioritySplitViewDelegate::setCollapsible(bool collapsible, int viewIndex) { mCollapsibleByViewIndex[viewIndex] = collapsible; }
bool PrioritySplitViewDelegate::canCollapse(int viewIndex) const { return mCollapsibleByViewIndex.value(viewIndex, false); }

// A group divides what remains evenly, and a pane stopped by its minimum passes the rest on. With
// lengths 100 and 100, minimums 90 and 0 and a change of -50, the first share is -25: the pane
// stops at 90 and -40 remains, which takes the second to 60. Growth has no upper limit, so the
// first group with a usable pane takes it.
std::vector<double> PrioritySplitViewDelegate::resizeSubviews(std::vector<double> lengths, double change,
                                                              int* collapsedIndex, double* shortfall) const {
  double remaining = change;
  int valid = 0;
  const int panes = int(lengths.size());
  for (auto group = mViewIndicesByPriority.cbegin(); group != mViewIndicesByPriority.cend(); ++group) {
    const QVector<int>& indices = group.value();
    // More passes are needed when a later pane hits its minimum while an earlier one still has
    // room. The cap ends the slow approach to zero that this can produce.
    for (int pass = 0; pass < 64 && !indices.isEmpty(); ++pass) {
      bool progress = false;
      const int n = int(indices.size());
      for (int j = 0; j < n; ++j) {
        const int index = indices[j];
        if (index < 0 || index >= panes) continue;
        // Counted in the first pass of each group, which is why later groups are still visited
        // when nothing remains.
        if (pass == 0) ++valid;
        const double length = lengths[size_t(index)], minimum = minimumLengthForViewAtIndex(index);
        const double share = remaining / double(n - j);
        double leftOver = 0;
        if (share > 0 || length + share >= minimum) {
          lengths[size_t(index)] = length + share;
        } else if (share < 0) {
          lengths[size_t(index)] = minimum;
          leftOver = length - minimum + share;
        } else {
          leftOver = share;
        }
        remaining = remaining - share + leftOver;
        if (share != leftOver) progress = true;
      }
      if (!progress || std::fabs(remaining) < 1e-9) break;
    }
  }
  if (valid != panes)
    qWarning("Number of valid views in priority list is less than the subview count of split view.");
  if (collapsedIndex) *collapsedIndex = -1;
  if (shortfall) *shortfall = 0;
  // Smaller remainders are treated as rounding. Otherwise the first collapsible pane by index, not
  // by priority, goes to 0; the other lengths are left alone and the caller learns of it from
  // collapsedIndex.
  if (std::fabs(remaining) >= 0.5) {
    for (int i = 0; i < panes; ++i)
      if (canCollapse(i)) {
        if (collapsedIndex) *collapsedIndex = i;
        lengths[size_t(i)] = 0;
        return lengths;
      }
    if (shortfall) *shortfall = remaining;
  }
  return lengths;
}

// The divider after pane `index` may not come closer to that pane's start than its minimum: a
// start of 200 and a minimum of 80 give 280.
double PrioritySplitViewDelegate::constrainMinCoordinate(const std::vector<double>& positions,
                                                         const std::vector<double>& lengths, int index) const {
  return positions[size_t(index)] + minimumLengthForViewAtIndex(index);
}

// The limit keeps the next pane at its minimum. Start 200, length 100, next length 150 and next
// minimum 60 give 300 + 150 - 60 = 390.
double PrioritySplitViewDelegate::constrainMaxCoordinate(const std::vector<double>& positions,
                                                         const std::vector<double>& lengths, int index) const {
  const double end = positions[size_t(index)] + lengths[size_t(index)];
  const double next = size_t(index + 1) < lengths.size() ? lengths[size_t(index + 1)] : 0;
  return end + next - minimumLengthForViewAtIndex(index + 1);
}
