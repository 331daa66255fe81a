// PercentFormatter: fractions as percentages with two decimals ("#,##0.00 %") in the
// current locale: 0.4567 reads 45.67 %. Main thread only.
#pragma once

#include <QString>

class PercentFormatter {
public:
  static QString stringForDoubleValue(double fraction);
};
