// StringsFile: the reader of strings files ("key" = "value"; lines; comments and other
// lines ignored; \n, \t and \" in values). Safe for concurrent access (no state).
#pragma once

#include <QHash>
#include <QString>
#include <optional>

class StringsFile {
public:
  // The file read as UTF-8, else as UTF-16 (with or without a byte-order mark); nullopt
  // with `error` set when it cannot be read as either.
  static std::optional<QHash<QString, QString>> dictionaryWithContentsOfStringsFileAtPath(const QString& path,
                                                                                         QString* error = nullptr);
  // The pairs of strings-file text; a later equal key replaces an earlier one.
  static QHash<QString, QString> dictionaryWithContentsOfStringsFile(const QString& text);
};
