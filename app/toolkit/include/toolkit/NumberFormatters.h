// IntegerFormatter and PercentFormatter: the shared number wordings of the application,
// in the current locale. Main thread only.
#pragma once

#include <QString>
#include <cstdint>

// Integers with digit grouping ("#,##0"): 1234567 reads 1,234,567 in English.
class IntegerFormatter {
public:
  static QString stringForIntValue(int value) { return stringForIntegerValue(value); }
  static QString stringForIntegerValue(int64_t value);
};

// Fractions as percentages with two decimals ("#,##0.00 %"): 0.4567 reads 45.67 %.
class PercentFormatter {
public:
  static QString stringForDoubleValue(double fraction);
};
