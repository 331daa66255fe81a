/*
 * Gives the title for an item type number. The translation under the type's key comes first, then
 * the translated English name from the table, and last "Other files" for numbers beyond the table.
 */
#include "shell/ItemTypeNames.h"

#include <QCoreApplication>
#include <iterator>

namespace {
// The English entries of the table "Categories" for the item types (the keys are not meant to
// be shown); indexed by type number.
const char* const sEnglishTypeNames[] = {
    QT_TRANSLATE_NOOP("Categories", "PDF documents"),
    QT_TRANSLATE_NOOP("Categories", "Web pages"),
    QT_TRANSLATE_NOOP("Categories", "Word processing documents"),
    QT_TRANSLATE_NOOP("Categories", "Spreadsheets"),
    QT_TRANSLATE_NOOP("Categories", "Presentations"),
    QT_TRANSLATE_NOOP("Categories", "Plain text"),
    QT_TRANSLATE_NOOP("Categories", "Source code"),
    QT_TRANSLATE_NOOP("Categories", "Mail messages"),
    QT_TRANSLATE_NOOP("Categories", "Mailboxes"),
    QT_TRANSLATE_NOOP("Categories", "Contacts"),
    QT_TRANSLATE_NOOP("Categories", "Calendar events"),
    QT_TRANSLATE_NOOP("Categories", "Images"),
    QT_TRANSLATE_NOOP("Categories", "Movies"),
    QT_TRANSLATE_NOOP("Categories", "Music and audio"),
    QT_TRANSLATE_NOOP("Categories", "Folders"),
    QT_TRANSLATE_NOOP("Categories", "Other files"),
    QT_TRANSLATE_NOOP("Categories", "Drawings"),
    QT_TRANSLATE_NOOP("Categories", "XML and JSON files"),
    QT_TRANSLATE_NOOP("Categories", "Log files"),
    QT_TRANSLATE_NOOP("Categories", "Archives"),
};
}  // namespace

QString ItemTypeNames::titleForType(uint32_t type) {
  const QByteArray key = QByteArray("!QVCategoryKind!Type!0!") + QByteArray::number(type) + "!";
  const QString translated = QCoreApplication::translate("Categories", key.constData());
  // translate() returns the key itself when it finds no entry, so equality means "not translated".
  // Type 11 asks for "!QVCategoryKind!Type!0!11!" and, failing that, takes table entry 11,
  // "Images".
  if (translated != QString::fromLatin1(key)) return translated;
  // The table has 20 entries, so 19 is the last valid index and type 20 gets "Other files". New
  // names belong at the end, as moving an entry renames its type.
  if (type < std::size(sEnglishTypeNames)) return QCoreApplication::translate("Categories", sEnglishTypeNames[type]);
  return QCoreApplication::translate("Categories", "Other files");
}
