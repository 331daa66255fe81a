/*
 * Turns category keys into text for display. A table built once maps the fixed keys (ages, labels,
 * kinds and the bare prefixes) to translated names, while language and extension keys carry their
 * value in the key itself and are taken apart when the table has no entry for them. Joined keys
 * are split in two passes, one for each separator, and text that matches nothing passes through
 * unchanged.
 */
#include "shell/CategoryNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <iterator>

namespace {
constexpr const char* kCategories = "Categories";
// What follows this prefix is a language code; after the extension prefix comes the extension and
// a closing "!".
const QString kLanguagePrefix = QStringLiteral("!QVCategoryKind!Language!");
const QString kExtensionPrefix = QStringLiteral("!QVCategoryKind!Extension!");

// The English entries of the item types (the keys are not meant to be shown), by number.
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

// The label colours by label number 1 to 7.
const char* const sLabelNames[] = {
    QT_TRANSLATE_NOOP("Categories", "Gray"),   QT_TRANSLATE_NOOP("Categories", "Green"),
    QT_TRANSLATE_NOOP("Categories", "Purple"), QT_TRANSLATE_NOOP("Categories", "Blue"),
    QT_TRANSLATE_NOOP("Categories", "Yellow"), QT_TRANSLATE_NOOP("Categories", "Red"),
    QT_TRANSLATE_NOOP("Categories", "Orange"),
};

QString Tr(const char* english) { return QCoreApplication::translate(kCategories, english); }

// The table is filled at the first call and then kept, so the translator has to be installed by
// then: a later change of language does not reach these entries.
const QHash<QString, QString>& Table() {
  static const QHash<QString, QString> sTable = [] {
    QHash<QString, QString> table;
    const QString age = "!QVCategoryKind!AgeFlat!";
    table.insert("!QVCategoryKind!Relevance!", Tr("Relevance"));
    table.insert("!QVCategoryKind!Location!", Tr("Location"));
    table.insert(age, Tr("Date"));
    table.insert("!QVCategoryKind!Label!", Tr("Label"));
    table.insert(kLanguagePrefix, Tr("Language"));
    table.insert(kExtensionPrefix, Tr("Extension"));
    table.insert("!QVCategoryKind!Type!", Tr("Kind"));
    table.insert(age + "0DaysAgo!", Tr("Today"));
    table.insert(age + "1DaysAgo!", Tr("Yesterday"));
    // The counted ages run to 6 days, 3 weeks, 11 months and 9 years, with one open entry after
    // them. The singular forms have lines of their own because their text differs. For n = 3 the
    // key ends in "AgeFlat!3DaysAgo!" and the text is "3 days ago".
    for (int n = 2; n < 7; ++n) table.insert(age + QString("%1DaysAgo!").arg(n), Tr("%1 days ago").arg(n));
    table.insert(age + "1WeeksAgo!", Tr("1 week ago"));
    for (int n = 2; n < 4; ++n) table.insert(age + QString("%1WeeksAgo!").arg(n), Tr("%1 weeks ago").arg(n));
    table.insert(age + "1MonthsAgo!", Tr("1 month ago"));
    for (int n = 2; n < 12; ++n) table.insert(age + QString("%1MonthsAgo!").arg(n), Tr("%1 months ago").arg(n));
    table.insert(age + "1YearsAgo!", Tr("1 year ago"));
    for (int n = 2; n < 10; ++n) table.insert(age + QString("%1YearsAgo!").arg(n), Tr("%1 years ago").arg(n));
    table.insert(age + "10OrMoreYearsAgo!", Tr("10 or more years ago"));
    // The type number is the index into sEnglishTypeNames, so reordering that array would rename
    // types: number 1 is "Web pages".
    for (uint32_t type = 0; type < std::size(sEnglishTypeNames); ++type)
      table.insert(QString("!QVCategoryKind!Type!0!%1!").arg(type), Tr(sEnglishTypeNames[type]));
    // Labels count from 1 and the array from 0, so label 1 reads entry 0, "Gray". The bound 7 must
    // match the array's length.
    for (int label = 1; label <= 7; ++label)
      table.insert(QString("!QVCategoryKind!Label!%1!").arg(label), Tr(sLabelNames[label - 1]));
    return table;
  }();
  return sTable;
}

// A language code or locale identifier ("fr", "pt_BR") by its English name, else the code.
QString LanguageName(const QString& code) {
  const QLocale locale(code);
  // QLocale falls back to the C locale for a code it does not know; such a code is shown as it
  // stands.
  if (code.isEmpty() || locale.language() == QLocale::C) return code;
  QString name = QLocale::languageToString(locale.language());
  // QLocale supplies a likely territory even for "fr", so it is named only when the code itself
  // has a second part: "pt_BR" gives "Portuguese (Brazil)", "fr" just "French".
  if (code.contains('_') || code.contains('-')) name += " (" + QLocale::territoryToString(locale.territory()) + ")";
  return name;
}
}  // namespace

namespace CategoryNames {

std::optional<QString> tableEntry(const QString& key) {
  const auto it = Table().constFind(key);
  if (it == Table().constEnd()) return std::nullopt;
  return *it;
}

QString typeName(uint32_t type) {
  // A translation may name the type by its key rather than by its English name.
  const QByteArray key = QByteArray("!QVCategoryKind!Type!0!") + QByteArray::number(type) + "!";
  const QString translated = QCoreApplication::translate(kCategories, key.constData());
  // translate() returns its source text when there is no translation, so an unchanged key means
  // none was found and the English name is tried next.
  if (translated != QString::fromLatin1(key)) return translated;
  if (type < std::size(sEnglishTypeNames)) return Tr(sEnglishTypeNames[type]);
  return Tr("Other files");
}

QString localiseCategoryName(const QString& key) {
  // The inner call splits on " | ", the outer one splits its result on ", ". A language key for
  // "fr" and an extension key for "pdf" joined by " | " become "French ▸ pdf"; joined by ", " they
  // pass the inner call untouched and become "French — pdf".
  return localiseCategoryName(localiseCategoryName(key, " | ", " ▸ "), ", ", " — ");
}

QString localiseCategoryName(const QString& text, const QString& separator, const QString& displaySeparator) {
  QString result;
  for (const QString& part : text.split(separator)) {
    // Finder's own label names have no counterpart here: a label reads as its colour.
    QString value = tableEntry(part).value_or(part);
    // A part that still joins several keys is one for the next pass: read as one key, its
    // first prefix would swallow the others.
    const bool severalKeys = separator != ", " && value.contains(", ");
    if (!severalKeys && value.startsWith(kLanguagePrefix)) {
      value = LanguageName(value.mid(kLanguagePrefix.size()));
    } else if (!severalKeys && value.startsWith(kExtensionPrefix)) {
      value = value.mid(kExtensionPrefix.size());
      value.chop(1);
      if (value.isEmpty()) value = QCoreApplication::translate("CategoriesController", "<none>");
    }
    // An empty part adds no separator, so the result neither starts with one nor has two in a row.
    if (!result.isEmpty() && !value.isEmpty()) result += displaySeparator;
    result += value;
  }
  return result;
}

}  // namespace CategoryNames
