/*
 * Reads lines of the form "key" = "value"; into a hash. The path variant decodes the file first,
 * trying UTF-8 and then UTF-16, and hands the text to the parser.
 */
#include "toolkit/StringsFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

// Text that does not match is skipped without an error, and a repeated key keeps its last value.
// Escapes are resolved in values only; keys stay as written.
QHash<QString, QString> StringsFile::dictionaryWithContentsOfStringsFile(const QString& text) {
  static const QRegularExpression sLine(QStringLiteral("\"(.*)\"[ ]*=[ ]*\"(.*)\";"));
  QHash<QString, QString> pairs;
  // No option lets "." cross a line end, so each match lies on one line.
  for (auto it = sLine.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    QString value = match.captured(2);
    value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    value.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    pairs.insert(match.captured(1), value);
  }
  return pairs;
}

std::optional<QHash<QString, QString>> StringsFile::dictionaryWithContentsOfStringsFileAtPath(const QString& path,
                                                                                             QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  // Stateless makes a sequence cut off at the end of the data count as an error.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) {
    // Without the big-endian byte order mark the text is taken as little-endian.
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    QStringDecoder utf16(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    text = utf16.decode(bytes);
    // UTF-16 units take two bytes, so an odd size rules it out even when the decoder reports no
    // error.
    if (utf16.hasError() || bytes.size() % 2 != 0) {
      if (error) *error = QStringLiteral("The file is neither UTF-8 nor UTF-16 text.");
      return std::nullopt;
    }
  }
  return dictionaryWithContentsOfStringsFile(text);
}
