// ProximityScale: the proximity slider of a criterion row. Its integer value s (0 to 10000)
// stands for a distance in words that grows tenfold every quarter of the track, so that a few
// words and a few pages both have room; and the slider's tooltip names the distance. Pure
// functions.
#pragma once

#include <QString>
#include <cstdint>

namespace ProximityScale {
inline constexpr int kSliderMax = 10000;

// p = 10^(4s/10000), minus 1 in the first quarter; a p between 0 and 1 counts as 1, else it is
// truncated.
uint32_t proximityForSliderValue(int sliderValue);
// The slider value of a proximity (inverse of the above); -1 for a negative proximity, which
// leaves the slider where it is.
int sliderValueForProximity(int64_t proximity);
// "Very near (maximum distance = 5 words)" and the like ("ProximityTooltips" table).
QString tooltipForSliderValue(int sliderValue);
}  // namespace ProximityScale
