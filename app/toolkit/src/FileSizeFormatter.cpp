/*
 * Writes a byte count as a short localized size. format() takes the largest unit the count
 * reaches, each unit being a power of base(), and shows at most one decimal below ten units and
 * whole numbers above. stringForFileSize() does the same through one shared formatter.
 */
#include "toolkit/FileSizeFormatter.h"

#include <QLocale>
#include <cmath>

#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// "#,##0": whole numbers with grouping.
QString Whole(double value) { return QLocale().toString(qlonglong(std::nearbyint(value))); }

// "0.#": at most one decimal, none when it is 0, no grouping.
QString OneDecimal(double value) {
  // Rounding to tenths comes first, so that 1.96 turns into 20 tenths and is written as 2, without
  // a decimal.
  const double tenths = std::nearbyint(value * 10.0);
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  if (std::fmod(tenths, 10.0) == 0) return locale.toString(qlonglong(tenths / 10.0));
  return locale.toString(tenths / 10.0, 'f', 1);
}
}  // namespace

FileSizeFormatter& FileSizeFormatter::fileSizeFormatter() {
  static FileSizeFormatter sFileSizeFormatter;
  return sFileSizeFormatter;
}

QString FileSizeFormatter::stringForFileSize(uint64_t bytes) { return fileSizeFormatter().format(bytes); }

QString FileSizeFormatter::format(uint64_t n) const {
  const uint64_t b = uint64_t(base());
  struct Range {
    uint64_t unit;
    const char* key;
  };
  static const Range kUnits[] = {{b * b * b * b, QT_TRANSLATE_NOOP("FileSizes", "%@ TB")},
                                 {b * b * b, QT_TRANSLATE_NOOP("FileSizes", "%@ GB")},
                                 {b * b, QT_TRANSLATE_NOOP("FileSizes", "%@ MB")},
                                 {b, QT_TRANSLATE_NOOP("FileSizes", "%@ kB")}};
  // The units run from largest to smallest, so the first one not above n is the right one.
  for (const Range& range : kUnits) {
    if (n < range.unit) continue;
    const double shown = double(n) / double(range.unit);
    // With a base of 1000, 1234 bytes show as 1.2 kB and 12345 as 12 kB.
    const QString number = n < 10 * range.unit ? OneDecimal(shown) : Whole(shown);
    return TextFormat::fill(FileSizesTr::tr(range.key), {number});
  }
  return TextFormat::fill(FileSizesTr::tr("%@ B"), {Whole(double(n))});
}
