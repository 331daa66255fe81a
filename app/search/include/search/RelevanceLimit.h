// The categories sidebar's relevance slider: its position is the base-10 logarithm of the
// number of most relevant results to keep, rounded to a number a person reads easily.
// Pure functions, any thread.
#pragma once

#include <cstdint>

#include <QString>

namespace RelevanceLimit {
// n above 9999 gives 0 (all results); 2001…9999 the nearest thousand, 201…2000 the nearest
// hundred, up to 200 the nearest ten (halves up).
int32_t roundedMaxResults(int64_t n);
// The slider's value snapped to one of its pixel positions (track width minus the knob's
// 13 pixels), then 10 to that power, rounded as above. 0 means all results.
int32_t maxResultsForSliderValue(float value, float minimum, float maximum, double boundsWidth);
// "<n> most relevant items", or "Show all items" for 0.
QString relevanceText(int32_t maxResults);
}  // namespace RelevanceLimit
