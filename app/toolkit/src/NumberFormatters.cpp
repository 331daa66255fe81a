/*
 * Formats numbers for the default locale; percentages take a fraction, so 0.5 shows "50.00" before
 * the sign.
 */
#include "toolkit/NumberFormatters.h"

#include <QLocale>

QString IntegerFormatter::stringForIntegerValue(int64_t value) { return QLocale().toString(qlonglong(value)); }

QString PercentFormatter::stringForDoubleValue(double fraction) {
  return QLocale().toString(fraction * 100.0, 'f', 2) + QStringLiteral(" %");
}
