// TextFormat: fills the placeholders of a strings-table text with its arguments, in order:
// "%@" (any value as text), "%d", "%i", "%ld", "%lld", "%u", "%lu", "%llu" (integers), "%f"
// (a real), "%s" (a string), "%C" (one character, given as a number or a string), and "%%"
// gives "%". An argument missing for a placeholder gives the empty text; an unknown
// placeholder is kept as it is. Positions ("%1$@") are not supported.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class TextFormat {
public:
  static QString fill(const QString& format, const QVariantList& arguments);
};
