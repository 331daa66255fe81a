/*
 * Maps lower-case filename extensions to preview kinds and keeps that map in the user defaults.
 * The table is loaded on first use and then shared by the whole process. Lookups add unknown
 * extensions in memory, storing a changed kind writes the whole table back, and reloadFromDefaults
 * drops it so that the next access reads the defaults again.
 */
#include "preview/PreviewKinds.h"

#include <QCoreApplication>
#include <optional>

#include "toolkit/UserDefaults.h"

namespace {
std::optional<std::map<QString, int32_t>>& Table() {
  static std::optional<std::map<QString, int32_t>> sTable;
  return sTable;
}

std::map<QString, int32_t>& Loaded() {
  auto& table = Table();
  if (table) return *table;
  table.emplace();
  if (auto stored = UserDefaults::standardUserDefaults().dictionaryForKey(PreviewKinds::kDefaultsKey))
    for (const auto& [key, value] : *stored) {
      // Another program may have written anything here: only kinds are taken.
      const std::optional<double> number = value.AsReal();
      // The cast drops a fraction, so a stored 2.7 counts as kind 2, while -1 is skipped.
      if (number && PreviewKinds::isKind(int(*number))) (*table)[FromStd(key)] = int32_t(*number);
    }
  return *table;
}
}  // namespace

bool PreviewKinds::isKind(int kind) { return kind >= 0 && kind < kKindCount; }

QString PreviewKinds::userName(int kind) {
  static const char* const kNames[kKindCount] = {"Automatic", "Text with Metadata", "Plain Text", "Quick Preview",
                                                 "File Thumbnail"};
  return isKind(kind) ? QCoreApplication::translate("PreviewController", kNames[kind]) : QString();
}

bool PreviewKinds::highlightsHits(int kind) { return kind != PreviewTypeQuickLook && kind != PreviewTypeThumbnail; }

QString PreviewKinds::extensionOf(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // A leading or a final dot starts no extension: “.profile” and “notes.” give an empty string,
  // “a.tar.GZ” gives “gz”.
  if (dot <= 0 || dot == name.size() - 1) return QString("");
  return name.mid(dot + 1).toLower();
}

int32_t PreviewKinds::kindForExtension(const QString& extension) {
  auto& table = Loaded();
  // An extension already in the table keeps its kind; a new one is entered as automatic, in memory
  // until the next store.
  auto [it, added] = table.try_emplace(extension, PreviewTypeAutomatic);
  return it->second;
}

bool PreviewKinds::storeKindForExtension(const QString& extension, int32_t kind) {
  auto& table = Loaded();
  auto it = table.find(extension);
  // False also means that nothing was written, because the table already holds this kind.
  if (it != table.end() && it->second == kind) return false;
  table[extension] = kind;
  CPropertyList::Dictionary stored;
  for (const auto& [key, value] : table) stored[ToStd(key)] = CPropertyList::Integer(value);
  return UserDefaults::standardUserDefaults().setObject(kDefaultsKey, CPropertyList::MakeDictionary(std::move(stored)));
}

const std::map<QString, int32_t>& PreviewKinds::table() { return Loaded(); }

// This destroys the map, so a reference taken earlier from table() must not be used afterwards.
void PreviewKinds::reloadFromDefaults() { Table().reset(); }
