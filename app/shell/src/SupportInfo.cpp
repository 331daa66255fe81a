/*
 * Builds the texts and addresses with which the application points its user to support: web pages,
 * release notes and a prepared feedback mail. Fixed values sit in one table behind
 * settingsString(), which lets a translation override them, and the other functions draw their
 * address or page pattern from it. A mail is made from a subject, which ticketSubject() can
 * supply, and a body that repeats this subject and adds the application and system versions.
 */
#include "shell/SupportInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>

#include "toolkit/SystemHelpers.h"
#include "toolkit/TextFormat.h"

namespace {
// The built-in values of the table; a translation of the table replaces them.
const struct {
  const char* key;
  const char* value;
} kValues[] = {
    {"Quorval web site", "https://quorval.example.org/"},
    {"Quorval user forum", "https://quorval.example.org/forum/"},
    {"Quorval getting started URL", "https://quorval.example.org/getting-started/"},
    {"Quorval help web site", "https://quorval.example.org/help/"},
    {"Release Notes URL", "https://quorval.example.org/release-notes/%@.html"},
    {"Quorval feedback address", "feedback@quorval.example.org"},
    {"Quorval engineering address", "engineering@quorval.example.org"},
    {"Do's and don'ts FAQ URL", "https://quorval.example.org/faq/#indexing-large-amounts-of-data"},
    {"Tips URL", "https://quorval.example.org/tips/%@.html"},
    {"PDF Importer FAQ URL", "https://quorval.example.org/faq/#pdf-parsers"},
};
}  // namespace

namespace SupportInfo {

// Only "x86_64" is reworded; another architecture, such as "arm64", is passed on as Qt names it.
QString processorText() {
  const QString arch = QSysInfo::currentCpuArchitecture();
  return arch == "x86_64" ? QStringLiteral("Intel 64-bit") : arch;
}

// Qt's translate() returns the key itself when it has no translation, so a result that differs
// from the key wins and an equal one leads to the table. A key found in neither place comes back
// unchanged, so a mistyped key shows up as text instead of an empty string.
QString settingsString(const char* key) {
  const QString translated = QCoreApplication::translate("Settings-str", key);
  if (translated != QLatin1String(key)) return translated;
  for (const auto& entry : kValues) {
    if (qstrcmp(entry.key, key) == 0) return QString::fromUtf8(entry.value);
  }
  return translated;
}

// Appends six letters to the translated prefix, consonant and vowel in turn, so that the code can
// be spoken. `pick` gets the number of letters to choose from, 20 or 6, and must return an index
// from 0 to one below it. A `pick` that returns 0 each time gives "BABABA".
QString ticketSubject(const std::function<int(int)>& pick) {
  static const QString kConsonants = QStringLiteral("BCDFGHJKLMNPQRSTVWXZ");
  static const QString kVowels = QStringLiteral("AEIOUY");
  QString subject = QCoreApplication::translate("Support", "Quorval Personal feedback #");
  for (int i = 0; i < 6; ++i) {
    const QString& letters = i % 2 == 0 ? kConsonants : kVowels;
    subject += letters[pick(int(letters.size()))];
  }
  return subject;
}

QUrl feedbackMail(const QString& subject) {
  const QString language = QLocale().uiLanguages().value(0, QStringLiteral("en"));
  const QString body =
      subject + "\n" +
      TextFormat::fill(QStringLiteral("Quorval version: %@ - %@ - %@"),
                       {QCoreApplication::applicationVersion(), processorText(), language}) +
      "\n" +
      TextFormat::fill(QStringLiteral("System version: %@"),
                       {QString("%1.%2.%3 (%4)")
                            .arg(GetSystemVersionMajor())
                            .arg(GetSystemVersionMinor())
                            .arg(GetSystemVersionBugFix())
                            .arg(QSysInfo::prettyProductName())}) +
      "\n\n";
  // Subject and body are escaped before they enter the address: a raw "#" or "&" in them would
  // otherwise end the field early. The "#" of the untranslated ticket subject becomes "%23", a
  // line break "%0A".
  const QString escapedSubject = QString::fromLatin1(QUrl::toPercentEncoding(subject));
  const QString escapedBody = QString::fromLatin1(QUrl::toPercentEncoding(body));
  // The three texts go into one arg() call, which replaces the markers in a single pass. With
  // chained calls, a sequence such as "%20" in the escaped subject could be taken for a marker by
  // the next call.
  return QUrl(QString("mailto:%1?subject=%2&body=%3")
                  .arg(settingsString("Quorval feedback address"), escapedSubject, escapedBody));
}

// The product name takes the place of "%@" in the page pattern, so the address ends in
// "QVPersonal.html", or in "QVPersonalBeta.html" for a test version.
QUrl releaseNotes(bool testVersion) {
  return QUrl(TextFormat::fill(settingsString("Release Notes URL"),
                               {testVersion ? QStringLiteral("QVPersonalBeta") : QStringLiteral("QVPersonal")}));
}

}  // namespace SupportInfo
