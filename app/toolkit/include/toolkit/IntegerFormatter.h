// IntegerFormatter: integers with digit grouping ("#,##0") in the current locale: 1234567
// reads 1,234,567 in English. Main thread only.
#pragma once

#include <QString>
#include <cstdint>

class IntegerFormatter {
public:
  static QString stringForIntValue(int value) { return stringForIntegerValue(value); }
  static QString stringForIntegerValue(int64_t value);
};
