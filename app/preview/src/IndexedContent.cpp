#include "preview/IndexedContent.h"

#include <QCoreApplication>

QString IndexedContent::boundedForPreview(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  // Cut at the last line break, else the last space, of the allowed length; a text without
  // either is cut where it must (never inside a surrogate pair).
  qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), limit - 1);
  if (cut < limit / 2) cut = text.lastIndexOf(QLatin1Char(' '), limit - 1);
  if (cut < limit / 2) {
    cut = limit;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
  }
  return text.left(cut) + QStringLiteral("\n\n") +
         QCoreApplication::translate("PreviewController",
                                     "The preview shows the beginning of this document: open it to read the rest.");
}
