/*
 * Formats an integer with the digits and grouping of the default locale.
 */
#include "toolkit/IntegerFormatter.h"

#include <QLocale>

QString IntegerFormatter::stringForIntegerValue(int64_t value) { return QLocale().toString(qlonglong(value)); }
