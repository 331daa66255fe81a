#include "preview/IndexedContent.h"

#include <QCoreApplication>

QString IndexedContent::boundedForPreview(const QString& text) {
  if (text.size() <= kLongestPreviewText) return text;
  // Cut at the last line break, else the last space, of the allowed length; a text without
  // either is cut where it must (never inside a surrogate pair).
  qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), kLongestPreviewText - 1);
  if (cut < kLongestPreviewText / 2) cut = text.lastIndexOf(QLatin1Char(' '), kLongestPreviewText - 1);
  if (cut < kLongestPreviewText / 2) {
    cut = kLongestPreviewText;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
  }
  return text.left(cut) + QStringLiteral("\n\n") +
         QCoreApplication::translate("PreviewController",
                                     "The preview shows the beginning of this document: open it to read the rest.");
}
