/*
 * Turns version texts into comparable numbers or separate parts, tells test versions by their
 * letters and derives the feed address that goes with them.
 */
#include "shell/VersionChecker.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "shell/RegexExtraction.h"

namespace {
// The leading digits of `text` as a number (0 without any).
uint64_t LeadingNumber(QStringView text) {
  uint64_t n = 0;
  for (const QChar c : text) {
    if (!c.isDigit()) break;
    n = n * 10 + uint64_t(c.digitValue());
  }
  return n;
}

int GroupNumber(const QString& pattern, const QString& text) {
  return extractFirstCapturingGroupOfFirstOccurenceOfRegexInString(pattern, text, false).value_or("0").toInt();
}
}  // namespace

// Packs a version into one number so that versions compare with < and >: major from bit 32 up,
// then 8 bits each for minor, fix, stage and stage number. "12.1.3b2" becomes 12, 1, 3, kBeta, 2
// from high to low. The last four fields keep only their low 8 bits, so their values must stay
// within 0 to 255. Missing numbers count as 0, and an empty text gives 0.
uint64_t VersionChecker::getValueFromVersion(const QString& version) {
  if (version.isEmpty()) return 0;
  QString text = version;
  text.remove(u' ');
  uint64_t stage = kRelease, stageNumber = 0;
  for (const auto& [letter, kind] : {std::pair{u'a', kAlpha}, std::pair{u'b', kBeta}}) {
    const qsizetype at = text.indexOf(letter);
    if (at < 0) continue;
    stage = kind;
    stageNumber = LeadingNumber(QStringView(text).mid(at + 1));
    // The stage is cut off, so that only the dotted numbers are left to split.
    text.truncate(at);
    break;
  }
  const QStringList numbers = text.split(u'.');
  const uint64_t major = LeadingNumber(numbers.value(0));
  const uint64_t minor = LeadingNumber(numbers.value(1));
  const uint64_t fix = LeadingNumber(numbers.value(2));
  return (major << 32) | ((minor & 0xff) << 24) | ((fix & 0xff) << 16) | ((stage & 0xff) << 8) |
         (stageNumber & 0xff);
}

VersionChecker::Parts VersionChecker::version(const QString& text) {
  Parts parts;
  parts.major = GroupNumber(R"(^[^\d]*(\d+))", text);
  parts.minor = GroupNumber(R"(^[^\d]*\d+\.(\d+))", text);
  parts.bugFix = GroupNumber(R"(^[^\d]*\d+\.\d+\.(\d+))", text);
  parts.cycle = extractFirstCapturingGroupOfFirstOccurenceOfRegexInString(
                    R"(^[^\d]*\d+\.\d+(?:\.\d+)? *([^\d\. ]+))", text, false)
                    .value_or(QString());
  parts.cycleRelease = GroupNumber(R"(^[^\d]*\d+\.\d+(?:\.\d+)? *[^\d\. ]+ *(\d+))", text);
  return parts;
}

bool VersionChecker::versionIsBeta(const QString& version, bool beta, bool alpha, bool development) {
  return (beta && version.contains(u'b')) || (alpha && version.contains(u'a')) ||
         (development && version.contains(u'd'));
}

bool VersionChecker::currentAppVersionIsBeta(bool beta, bool alpha, bool development) {
  return versionIsBeta(QCoreApplication::applicationVersion(), beta, alpha, development);
}

QString VersionChecker::feedAddress(const QString& feed, bool testVersion, bool betaVersions, bool temporary) {
  static const QString kSuffix = QStringLiteral("_appcast");
  QString address = feed;
  // The ending is cut by its length, 8 characters, without a look at the text, so `feed` must end
  // in "_appcast": "quorval_appcast" becomes "quorval_beta_appcast". A shorter text leaves just
  // "_beta_appcast".
  if (testVersion || betaVersions) address = address.left(std::max<qsizetype>(0, address.size() - kSuffix.size())) + "_beta_appcast";
  if (temporary) address += "_tmp";
  return address;
}
