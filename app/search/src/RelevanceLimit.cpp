/*
 * Turns a logarithmic slider position into a round result limit and that limit into label text,
 * with 0 standing for no limit throughout.
 */
#include "search/RelevanceLimit.h"

#include <QCoreApplication>
#include <cmath>

#include "toolkit/IntegerFormatter.h"

namespace RelevanceLimit {
namespace {
int64_t RoundHalfUp(int64_t n, int64_t step) { return (n + step / 2) / step * step; }
}  // namespace

int32_t roundedMaxResults(int64_t n) {
  if (n > 9999) return 0;
  if (n > 2000) return int32_t(RoundHalfUp(n, 1000));
  if (n > 200) return int32_t(RoundHalfUp(n, 100));
  return int32_t(RoundHalfUp(std::max<int64_t>(n, 0), 10));
}

int32_t maxResultsForSliderValue(float value, float minimum, float maximum, double boundsWidth) {
  const double range = double(maximum) - double(minimum);
  const double track = boundsWidth - 13.0;
  double exponent = minimum;
  // The value is snapped to a whole pixel first: from 1 to 4.1 at width 200, 2.5 lands on pixel 90
  // of 187, giving 310, rounded to 300.
  if (range > 0 && track > 0) {
    const double fraction = (double(value) - minimum) / range;
    const double pixel = std::floor(fraction * track + 0.5);
    exponent = float(minimum + range * pixel / track);
  }
  const double n = std::floor(std::pow(10.0, exponent));
  // Tested before the cast, because converting an infinite or NaN double to an integer is
  // undefined.
  if (!(n <= 9999)) return 0;  // also catches a non-finite power
  return roundedMaxResults(int64_t(n));
}

QString relevanceText(int32_t maxResults) {
  if (maxResults == 0)
    return QCoreApplication::translate("CategoriesController", "Show all items");
  return QCoreApplication::translate("CategoriesController", "%1 most relevant items")
      .arg(IntegerFormatter::stringForIntValue(maxResults));
}
}  // namespace RelevanceLimit
