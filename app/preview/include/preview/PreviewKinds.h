// PreviewKinds: the five ways a previewed file can be shown, and the kind remembered for each
// lower-case filename extension. The remembered kinds live for the process in one table,
// read once from the user default "PreviewTypeByExtension" (extension → kind); an extension
// met for the first time is added with kind 0 in memory only, and a persistent change writes
// the whole table back under that key. Main thread only.
#pragma once

#include <QString>
#include <map>

namespace PreviewKinds {
enum Kind : int32_t {
  PreviewTypeAutomatic = 0,         // the file's own viewer by its type; else the indexed text
  PreviewTypeTextWithMetadata = 1,  // the indexed text with its metadata lines
  PreviewTypeText = 2,              // the indexed text alone (the Alt key's kind)
  PreviewTypeQuickLook = 3,         // the large picture the Quick Preview panel shows
  PreviewTypeThumbnail = 4,         // the file's thumbnail
};
constexpr int kKindCount = 5;
constexpr const char* kDefaultsKey = "PreviewTypeByExtension";

bool isKind(int kind);
// The kind in the user's words ("Automatic", "Text with Metadata", …; table "PreviewController").
QString userName(int kind);
// Hits are found and marked only where the indexed text or the file's own viewer shows.
bool highlightsHits(int kind);

// The lower-case extension of a path's file name without the dot; "" for none (a name that
// starts with its only dot, such as ".profile", has none).
QString extensionOf(const QString& path);

// The kind remembered for `extension`; a first look-up stores 0 for it, in memory only.
int32_t kindForExtension(const QString& extension);
// Remembers `kind` for `extension` and writes the whole table to the user default; answers
// whether it wrote (an equal remembered kind writes nothing).
bool storeKindForExtension(const QString& extension, int32_t kind);
// The table as it is in memory now.
const std::map<QString, int32_t>& table();
// Forgets the table, so that the next use reads the user default again (tests).
void reloadFromDefaults();
}  // namespace PreviewKinds
