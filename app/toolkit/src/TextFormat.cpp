/*
 * Expands a printf-like format against a list of variants, read from left to right with one
 * argument per conversion. Conversions it does not know are copied to the output unchanged and use
 * up no argument.
 */
#include "toolkit/TextFormat.h"

#include <QLocale>

namespace {
QString IntegerText(const QVariant& value) {
  bool ok = false;
  qlonglong n = value.toLongLong(&ok);
  // Text such as "2.7" is no integer, so it is read as a double and cut to 2.
  if (!ok) n = qlonglong(value.toDouble());
  return QString::number(n);
}
}  // namespace

QString TextFormat::fill(const QString& format, const QVariantList& arguments) {
  QString out;
  out.reserve(format.size() + 16);
  int next = 0;
  // When the arguments run out, an invalid variant stands in: %d then prints 0 and %@ prints
  // nothing.
  auto take = [&]() { return next < arguments.size() ? arguments.at(next++) : QVariant(); };
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c != u'%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    int j = i + 1;
    while (j < format.size() && format.at(j) == u'l') ++j;  // length modifiers
    if (j >= format.size()) {
      out += format.mid(i);
      break;
    }
    const QChar conv = format.at(j);
    // Integer conversions accept length modifiers, the others do not: "%ld" takes an argument,
    // while "%lf" is copied as it stands.
    const bool lengthGiven = j > i + 1;
    if (conv == u'%' && !lengthGiven) {
      out += u'%';
    } else if (conv == u'@' && !lengthGiven) {
      QVariant v = take();
      out += v.typeId() == QMetaType::Double ? QLocale().toString(v.toDouble()) : v.toString();
    } else if (conv == u'd' || conv == u'i' || conv == u'u') {
      out += IntegerText(take());
    } else if (conv == u'f' && !lengthGiven) {
      out += QString::number(take().toDouble(), 'f', 6);
    } else if (conv == u's' && !lengthGiven) {
      out += take().toString();
    } else if (conv == u'C' && !lengthGiven) {
      QVariant v = take();
      out += v.typeId() == QMetaType::QString ? v.toString().left(1) : QString(QChar(char16_t(v.toUInt())));
    } else {
      out += format.mid(i, j - i + 1);
    }
    // Moves to the conversion letter; the loop's own step then passes it.
    i = j;
  }
  return out;
}
