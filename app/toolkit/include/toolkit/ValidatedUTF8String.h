// ValidatedUTF8String: UTF-8 that is always valid: every text handed to the engine goes
// through it. Invalid UTF-16 (a lone high or low surrogate) is dropped instead of failing.
// Safe for concurrent access (no state).
#pragma once

#include <QByteArray>
#include <QString>

class ValidatedUTF8String {
public:
  // The text without lone surrogates; a valid pair stays.
  static QString stringByStrippingInvalidUnicode(const QString& text);
  // The UTF-8 of the stripped text; never fails.
  static QByteArray utf8String(const QString& text);
};
