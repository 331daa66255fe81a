// FileTags: the tags of a file as the desktop keeps them: the extended attribute
// "user.xdg.tags", names joined by commas (the crawler reads the same attribute). Safe for
// concurrent access (no state).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class FileTags {
public:
  static constexpr const char* kAttribute = "user.xdg.tags";

  // The file's tags (empty when it has none); nullopt when they cannot be read (missing
  // file, no permission). Links are not followed.
  static std::optional<QStringList> read(const QString& path);
  // Writes the tags (an empty list removes the attribute); false when that fails.
  static bool write(const QString& path, const QStringList& tags);

  // "Red, Work" → ["Red", "Work"]: blanks around names and empty names are dropped.
  static QStringList parse(const QByteArray& value);
  // ["Red", "Work"] → "Red,Work"; commas inside a name (which the list cannot hold) and
  // surrounding blanks are dropped, empty names left out.
  static QByteArray join(const QStringList& tags);
};
