// CriterionRecord: what one criterion row holds (its field choice, operator, options, text,
// dates and Spotlight attribute) and the engine records it yields: at most one query
// (QVQuery) and at most one filter (QVFilter). Regular expressions of filters are checked
// with PCRE2 before a search runs. Values, no widgets: the criterion row fills one.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <limits>

#include "searchcenter/QVTypes.h"

struct CriterionRecord {
  // The row's field choice: a field mask above 0, or one of these kinds.
  enum FieldTag : int32_t { kDateRow = -1, kTextualRow = -2, kFileTypeRow = -3, kSpotlightRow = -4 };
  static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

  int32_t fieldTag = 255;
  uint32_t queryOperator = 0;  // search operator code 0–12
  uint32_t proximity = 1;
  uint32_t ignoreMask = 0;  // exact-string ignore bits (query) / string options (filter)
  uint32_t regexOptions = 0;
  bool stringOptionsTokens = false;  // the token item of the string-options menu
  bool regexOptionsTokens = false;   // the token item of the regex-options menu
  QString text;
  int32_t fileType = 0;
  // Date rows
  int32_t dateField = 100;
  int32_t dateOperator = 100;
  QString ageText;     // empty: no number entered
  int32_t ageUnit = 0;  // 0 day, 1 week, 2 month, 3 year
  QDate date;
  QDate endDate;
  // Textual rows
  int32_t textualField = 1;
  int32_t textualOperator = 0;
  // Spotlight-attribute rows
  QString attributeKey;
  int32_t attributeOperator = 1;
  int32_t numberUnit = -1;  // -1: the number-unit menu is not shown
  int32_t dateUnit = -1;    // -1: the date-unit menu is not shown

  // The query of the row; false for date and textual rows.
  bool getQuery(QVQuery* query) const;
  // The filter of the row; false for field-mask rows. With errorText or errorPosition, a
  // regular expression (operators 4 and 9) is checked: the position stays kNotFound when it
  // compiles. An invalid expression still yields the filter.
  bool getFilter(QVFilter* filter, QString* errorText = nullptr, int64_t* errorPosition = nullptr) const;

  // The expression that captures a Spotlight attribute's value, and the key read back.
  static QString spotlightExpression(const QString& key);
  static QString spotlightKeyOfExpression(const QString& expression);
  // An age in seconds shown in its largest exact unit (years, months, weeks, else days), or
  // an empty number with the unit of a stored complement (-1 to -4).
  static void ageForSeconds(int32_t seconds, QString* number, int32_t* unit);
  // PCRE2's verdict on a pattern with the regular-expression option bits.
  static bool checkRegularExpression(const QString& pattern, uint32_t options, QString* errorText,
                                     int64_t* errorPosition);
  // The token separator: the user default "StringSeparator" when `tokens`, else empty.
  static std::string tokenSeparator(bool tokens);
};
