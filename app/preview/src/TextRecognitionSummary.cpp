/*
 * Turns the counts of a recognition job into one or two translated sentences. With no eligible
 * file the headline says that nothing was recognized. With some success the headline gives that
 * number and errorText supplies the second string, while with failures alone the error text itself
 * becomes the headline.
 */
#include "preview/TextRecognitionSummary.h"

#include <QCoreApplication>

#include "toolkit/IntegerFormatter.h"
#include "toolkit/TextFormat.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("PDF_OCRManager-str", english); }
QString Fill(const char* format, int64_t count) {
  return TextFormat::fill(Tr(format), {IntegerFormatter::stringForIntegerValue(count)});
}
}  // namespace

QString TextRecognitionSummary::errorText(const TextRecognitionCounts& counts) {
  // Files that were not eligible are no failures: done 5, eligible 3 and successes 1 give 2.
  const int64_t failures = counts.eligible - counts.successes;
  if (failures == 1) return counts.done == 1 ? Tr("An error occurred.") : Tr("An error occurred for one file.");
  if (failures >= 2) return Fill("An error occurred for %@ files.", failures);
  return QString();
}

TextRecognitionSummary TextRecognitionSummary::of(const TextRecognitionCounts& counts) {
  if (counts.eligible == 0) {
    return {counts.done == 1 ? Tr("No text has been recognized")
                             : Fill("No text has been recognized in any of %@ PDF documents", counts.done),
            QString()};
  }
  if (counts.successes > 0)
    return {Fill("Some text has been recognized in %@ PDF documents", counts.successes), errorText(counts)};
  // With no success, failures equals eligible, which is not zero here, so the headline has text.
  return {errorText(counts), QString()};
}
