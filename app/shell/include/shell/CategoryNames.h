// CategoryNames: how the engine's category keys ("!QVCategoryKind!…") read to a person: the
// "Categories" strings table (the roots, the date buckets, the item types and labels), a
// language by its name, an extension as itself, and keys joined by " | " or ", " shown
// joined by " ▸ " and " — ". Main thread only (the table is built once, without a lock).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace CategoryNames {
// The "Categories" table's entry for a key, translated; nullopt when the table has none.
std::optional<QString> tableEntry(const QString& key);
// The name of an item type (0 to 19); "Other files" for any other number.
QString typeName(uint32_t type);
// The display name of a key: one pass with " | " shown as " ▸ ", then one with ", " shown
// as " — ".
QString localiseCategoryName(const QString& key);
// One pass: each part between separators takes its display value (a table entry, else the
// part itself; a language code its language's name; an extension the text between the
// prefix and the last character, "<none>" when that is empty); non-empty values are joined
// by the display separator.
QString localiseCategoryName(const QString& text, const QString& separator, const QString& displaySeparator);
}  // namespace CategoryNames
