/*
 * Copies a UTF-16 string without its unpaired surrogates, which have no valid UTF-8 form, before
 * encoding it. Proper pairs are kept.
 */
#include "toolkit/ValidatedUTF8String.h"

QString ValidatedUTF8String::stringByStrippingInvalidUnicode(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate()) {
      if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        out += c;
        // Takes the low half here and steps past it, so the loop does not drop it as unpaired.
        out += text.at(++i);
      }
      continue;  // a lone high surrogate
    }
    if (c.isLowSurrogate()) continue;  // a low surrogate without its high one
    out += c;
  }
  return out;
}

QByteArray ValidatedUTF8String::utf8String(const QString& text) { return stringByStrippingInvalidUnicode(text).toUtf8(); }
