/*
 * Turns a row of search settings into a QVQuery or a QVFilter, and tests regular expressions with
 * PCRE2. The fieldTag decides the outcome: a tag above 0 gives a query, date and textual rows give
 * a filter, and file type and Spotlight rows give both. getFilter hands Spotlight values to
 * ConvertSpotlightValue and works out the dates and ages of date rows itself. Two helpers read
 * stored filters back: spotlightKeyOfExpression undoes spotlightExpression, and ageForSeconds
 * undoes the age coding in getFilter.
 */
#include "search/CriterionRecord.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

#include "toolkit/UserDefaults.h"

namespace {
// Seconds per age unit, indexed by ageUnit. A month is a twelfth of a 365-day year, so 12 months
// equal 1 year exactly.
constexpr int32_t kAgeFactors[] = {86400, 604800, 2628000, 31536000};

int64_t LocalMidnight(const QDate& day) { return QDateTime(day.startOfDay()).toSecsSinceEpoch(); }

// A number, optionally followed by one separator and a second number; the first number is 0
// when the text does not start with one.
struct NumberPair {
  double first = 0, second = 0;
  QChar separator;
  bool range = false;
};
// The text 10-20 gives first 10, the separator - and second 20. strtod counts UTF-8 bytes, so the
// rest is cut from the UTF-8 string and converted back.
NumberPair ReadNumberPair(const QString& text) {
  NumberPair pair;
  const std::string utf8 = text.toStdString();
  const char* start = utf8.c_str();
  char* end = nullptr;
  pair.first = std::strtod(start, &end);
  if (end == start) pair.first = 0;
  const int used = int(end - start);
  const QString rest = QString::fromStdString(utf8.substr(size_t(used)));
  if (!rest.isEmpty()) {
    pair.range = true;
    pair.separator = rest.front();
    pair.second = rest.mid(1).toDouble();
  }
  return pair;
}

QString UTCMinutes(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString("yyyy-MM-dd HH:mm");
}

double NumberUnitFactor(int32_t tag) {
  switch (tag) {
    case 2: return 60;
    case 3: return 3600;
    case 4: return 86400;
    case 11: return 1000;
    case 12: return 1000000;
    case 13: return 1000000000;
    default: return 1;
  }
}

// The value conversions of a Spotlight filter.
void ConvertSpotlightValue(const CriterionRecord& row, QVFilter* filter) {
  QString value = row.text;
  // A number unit takes precedence over a date unit. With unit 3, 2-3 becomes 7200-10800.
  if (row.numberUnit > 0) {
    const NumberPair n = ReadNumberPair(value);
    const double f = NumberUnitFactor(row.numberUnit);
    value = n.range ? QString::asprintf("%0.15lg", n.first * f) + n.separator + QString::asprintf("%0.15lg", n.second * f)
                    : QString::asprintf("%0.15lg", n.first * f);
  } else if (row.dateUnit >= 5) {
    // Months and years become whole days, cut off toward zero: 3 months are 91.3125 days, stored
    // as 91.
    const NumberPair n = ReadNumberPair(value);
    const double f = row.dateUnit == 5 ? 30.4375 : row.dateUnit == 6 ? 365.25 : 1;
    const long a = long(std::trunc(double(long(n.first)) * f));
    const long b = long(std::trunc(double(long(n.second)) * f));
    value = n.range ? QString::number(a) + n.separator + QString::number(b) : QString::number(a);
  }
  int32_t op = row.attributeOperator;
  if (op == 304 || op == 305) {
    const QDate last = op == 304 ? row.date : row.endDate;
    // The range ends at the start of the day after the last, so the last day counts whole. At
    // UTC+2, on 2024-03-10 gives 2024-03-09 22:00|2024-03-10 22:00.
    value = UTCMinutes(LocalMidnight(row.date)) + "|" + UTCMinutes(LocalMidnight(last.addDays(1)));
  } else if (op == 302 || op == 303) {
    value = UTCMinutes(LocalMidnight(op == 303 ? row.date.addDays(1) : row.date));
  } else if (op == -1 || op == -2) {
    // Booleans travel as a number comparison: operator 200, the menu's equals sign, against 1 or
    // 0.
    value = op == -1 ? "1" : "0";
    op = 200;
  }
  filter->filterRegexResultOperator = op;
  filter->filterRegexResultValue = value.toStdString();
}
}  // namespace

std::string CriterionRecord::tokenSeparator(bool tokens) {
  return tokens ? UserDefaults::standardUserDefaults().stringForKey("StringSeparator").toStdString() : std::string();
}

bool CriterionRecord::getQuery(QVQuery* q) const {
  switch (fieldTag) {
    case kFileTypeRow:
      *q = QVQuery{"doesnotmatter", 255, 12, 1, 0};
      return true;
    case kSpotlightRow:
      *q = QVQuery{attributeKey.toStdString(), 256, 2, 1, 0};
      return true;
    case kDateRow:
    case kTextualRow: return false;
  }
  if (fieldTag <= 0) return false;
  *q = QVQuery{text.toStdString(), uint32_t(fieldTag), queryOperator, proximity, ignoreMask};
  return true;
}

// Returns whether the row has a filter, not whether its pattern compiles: a bad regular expression
// still returns true and shows in errorText and errorPosition alone. Both are reset first, so no
// old message remains when false is returned.
bool CriterionRecord::getFilter(QVFilter* f, QString* errorText, int64_t* errorPosition) const {
  if (errorText) errorText->clear();
  if (errorPosition) *errorPosition = kNotFound;
  if (fieldTag > 0) return false;
  f->filterString = text.toStdString();
  switch (fieldTag) {
    case kFileTypeRow:
      f->filterKind = 200;
      f->fileType = fileType;
      break;
    case kDateRow:
      f->filterKind = dateField;
      f->filterOperator = dateOperator;
      break;
    case kTextualRow:
      f->filterKind = textualField;
      f->filterOperator = textualOperator;
      break;
    case kSpotlightRow:
      f->filterKind = 50;
      f->filterOperator = 4;
      f->filterString = spotlightExpression(attributeKey).toStdString();
      ConvertSpotlightValue(*this, f);
      break;
    default: return false;
  }
  f->filterIgnoreMask = int32_t(ignoreMask);
  f->filterRegexOptions = int32_t(regexOptions);
  // 4 and 9 are the matching operators, plain and negated; they decide which token switch applies.
  const bool regex = f->filterOperator == 4 || f->filterOperator == 9;
  f->filterTokenSeparator = tokenSeparator(regex ? regexOptionsTokens : stringOptionsTokens);
  if (fieldTag == kDateRow) {
    switch (dateOperator) {
      case 100:
      case 101: {
        bool number = false;
        const int32_t n = ageText.trimmed().toInt(&number);
        const int32_t unit = std::clamp(ageUnit, 0, 3);
        // An empty or unreadable age is stored as the complement of the unit, -1 to -4, so the
        // unit survives. The unsigned product wraps without undefined behaviour: 68 years fit in
        // 32 bits, 69 come out negative.
        f->ageInSeconds = ageText.trimmed().isEmpty() || !number
                              ? ~unit
                              : int32_t(uint32_t(n) * uint32_t(kAgeFactors[unit]));  // 32-bit, as stored
        break;
      }
      case 102:
      case 104: f->date = LocalMidnight(date); break;
      case 103: f->date = LocalMidnight(date.addDays(1)); break;
      case 105: {
        const QDate first = std::min(date, endDate), last = std::max(date, endDate);
        f->dateRangeStart = LocalMidnight(first);
        f->dateRangeEnd = LocalMidnight(last.addDays(1));
        break;
      }
    }
  }
  if ((errorText || errorPosition) && regex) {
    QString message;
    int64_t position = kNotFound;
    checkRegularExpression(QString::fromStdString(f->filterString), regexOptions, &message, &position);
    if (errorText) *errorText = message;
    if (errorPosition) *errorPosition = position;
  }
  return true;
}

// On success the outputs stay untouched, so callers set them beforehand, as getFilter does.
// errorPosition counts UTF-16 units, which are also QString positions.
bool CriterionRecord::checkRegularExpression(const QString& pattern, uint32_t options, QString* errorText,
                                             int64_t* errorPosition) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
  pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
  uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
  if (options & 1) flags |= PCRE2_CASELESS;
  if (options & 2) flags |= PCRE2_MULTILINE;
  if (options & 4) flags |= PCRE2_DOTALL;
  if (options & 8) flags |= PCRE2_UNGREEDY;
  if (options & 16) flags |= PCRE2_UCP;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                   flags, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (code) {
    pcre2_code_free(code);
    return true;
  }
  PCRE2_UCHAR buffer[1024];
  const int length = pcre2_get_error_message(error, buffer, 1024);
  if (errorText) *errorText = length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length) : QString();
  if (errorPosition) *errorPosition = int64_t(offset);
  return false;
}

// Matches key＝value entries divided by ‖ and captures the key's value as group 1. The closing
// (?#key) is a regex comment: it changes no match but lets spotlightKeyOfExpression find the key
// again.
QString CriterionRecord::spotlightExpression(const QString& key) {
  return QString("^(?:.*‖)?%1＝([^‖]*)(?:‖.*)?$(?#%1)").arg(key);
}

QString CriterionRecord::spotlightKeyOfExpression(const QString& expression) {
  const qsizetype start = expression.indexOf("(?#");
  if (start < 0 || start + 3 >= expression.size()) return {};
  const qsizetype end = expression.indexOf(')', start + 3);
  return end < 0 ? QString() : expression.mid(start + 3, end - start - 3);
}

void CriterionRecord::ageForSeconds(int32_t seconds, QString* number, int32_t* unit) {
  // These values mark an age without a number; the complement restores the unit, so -3 gives unit
  // 2.
  if (seconds < 0 && seconds >= -4) {
    number->clear();
    *unit = ~seconds;
    return;
  }
  // The largest unit that divides evenly wins: 1209600 comes back as 2 weeks, but 7 days return as
  // 1 week and 0 as 0 years.
  for (int u = 3; u >= 1; --u)
    if (seconds % kAgeFactors[u] == 0) {
      *number = QString::number(seconds / kAgeFactors[u]);
      *unit = u;
      return;
    }
  *number = QString::number(seconds / kAgeFactors[0]);
  *unit = 0;
}
