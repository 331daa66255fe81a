#include "search/ProximityScale.h"

#include <QCoreApplication>
#include <cmath>

#include "toolkit/IntegerFormatter.h"

namespace ProximityScale {

uint32_t proximityForSliderValue(int sliderValue) {
  const double x = double(sliderValue) / kSliderMax;
  double p = std::pow(10.0, 4.0 * x);
  if (x < 0.25) p -= 1.0;
  if (p > 0.0 && p < 1.0) return 1;
  return uint32_t(p);
}

int sliderValueForProximity(int64_t proximity) {
  if (proximity < 0) return -1;
  const double p = double(proximity);
  // The small end of the track is shifted by one word, as in proximityForSliderValue; a
  // rounding guard keeps exact powers of ten on their quarter mark (log10(100) * 2500 = 5000).
  const double value = 2500.0 * std::log10(p < 10 ? p + 1.0 : p);
  return int(std::trunc(value + 1e-9));
}

QString tooltipForSliderValue(int sliderValue) {
  auto tr = [](const char* english) { return QCoreApplication::translate("ProximityTooltips", english); };
  const double y = 4.0 * sliderValue / kSliderMax;
  const char* distance = y < 0.5   ? "Very near"
                         : y < 1.5 ? "Around one line"
                         : y < 2.5 ? "Around a few lines"
                         : y < 3.5 ? "Around one page"
                                   : "Around a few pages";
  const QString words =
      tr("maximum distance = %1 words")
          .arg(IntegerFormatter::stringForIntegerValue(int64_t(proximityForSliderValue(sliderValue))));
  return tr("%1 (%2)").arg(tr(distance), words);
}

}  // namespace ProximityScale
