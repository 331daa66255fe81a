/*
 * Turns a fraction into percent text in the default locale: 0.256 becomes "25.60 %" in English.
 */
#include "toolkit/PercentFormatter.h"

#include <QLocale>

QString PercentFormatter::stringForDoubleValue(double fraction) {
  return QLocale().toString(fraction * 100.0, 'f', 2) + QStringLiteral(" %");
}
