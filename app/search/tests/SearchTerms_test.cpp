// The term writer of criteria (query-string syntax) and the query and filter records of
// criterion rows, with the PCRE2 check of their regular expressions.
#include <QTest>

#include "lexon/QuorvalQuery.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CriterionRecord.h"
#include "search/SearchTermWriter.h"

namespace {
// Turns one UTF-16 unit into a QString, so that the expected terms below can be joined with + from
// the parser's own delimiters.
QString D(char16_t c) { return QString(QChar(c)); }
const QString R = D(QuorvalQueryText::sRegExpSearchStringDelimiter);
const QString A = D(QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter);
const QString U = D(QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
const QString O = D(QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
const QString C = D(QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter);
}  // namespace

// Qt Test runs the private slots in turn and feeds termWriter the rows of termWriter_data, matched
// by name. The slots share no members, so each one builds its own records and can be run alone.
class SearchTermsTest : public QObject {
  Q_OBJECT
private slots:
  void termWriter_data();
  void termWriter();
  void writtenTermsParseBack();
  void rowsYieldTheirQueryAndFilter();
  void datesAgesAndSpotlightValues();
  void regularExpressionsAreCheckedWithPcre2();
};

// Each row starts its name with the operator number. The u suffixes matter: a value's type must
// match its column, and QFETCH asks for the same type again.
void SearchTermsTest::termWriter_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<uint>("op");
  QTest::addColumn<uint>("proximity");
  QTest::addColumn<uint>("ignore");
  QTest::addColumn<uint>("regex");
  QTest::addColumn<QString>("term");
  // Two plain words share one pair of quotes with the {5}. In the next row a phrase has quotes of
  // its own, so the {5} stands in front and each part is quoted separately.
  QTest::newRow("6 proximity two words") << "w1 w2" << 6u << 5u << 0u << 0u << "\"{5} w1 w2\"";
  QTest::newRow("6 word and phrase") << "w1 \"w2 w3\"" << 6u << 5u << 0u << 0u << "{5} \"w1\" \"w2 w3\"";
  QTest::newRow("6 no words") << "" << 6u << 5u << 0u << 0u << "\"{5} \"";
  // The regex value is a bit mask: 17 is 16 + 1, where 16 writes (*UCP) and 1 writes the i. With
  // 16 alone the option group stays, but empty, as (?).
  QTest::newRow("9 case-insensitive UCP") << "a.c" << 9u << 0u << 0u << 17u
                                         << "-" + R + "(*UCP)(?i)a.c" + R;
  QTest::newRow("8 UCP alone") << "x" << 8u << 0u << 0u << 16u << R + "(*UCP)(?)x" + R;
  // A delimiter inside the text becomes the characters \xe001, which leaves the outer two as the
  // only real delimiters in the term.
  QTest::newRow("8 delimiter escaped") << "a" + R + "b" + R << 8u << 0u << 0u << 0u
                                       << R + "a\\xe001b\\xe001" + R;
  // The ignore value is a mask over the letters c, d, p, b, m, k, lowest bit first: 5 is 1 + 4, so
  // c and p. 63 sets all six.
  QTest::newRow("11 ignore c p") << "x" + U + "y" << 11u << 0u << 5u << 0u << "-" + U + O + "cp" + C + "x" + U + "y" + U;
  QTest::newRow("7 anchored all letters") << "ab" << 7u << 0u << 63u << 0u << A + O + "cdpbmk" + C + "ab" + A;
  // Empty text gives an empty term, without delimiters or option letters, although the mask is
  // set.
  QTest::newRow("10 empty") << "" << 10u << 0u << 1u << 0u << "";
  QTest::newRow("3 empty") << "some words" << 3u << 0u << 0u << 0u << "";
  QTest::newRow("5 empty") << "some words" << 5u << 0u << 0u << 0u << "";
  QTest::newRow("4 as typed") << "a OR -b" << 4u << 0u << 0u << 0u << "a OR -b";
  QTest::newRow("12 as typed") << "doesnotmatter" << 12u << 0u << 0u << 0u << "doesnotmatter";
  QTest::newRow("0 minus dropped phrase kept") << "-w1 \"w2 w3\"" << 0u << 0u << 0u << 0u << "w1 \"w2 w3\"";
  QTest::newRow("2 one pair of quotes") << "w1* \"w2\"" << 2u << 0u << 0u << 0u << "\"w1* w2\"";
  QTest::newRow("2 no words") << "" << 2u << 0u << 0u << 0u << "\"\"";
}

void SearchTermsTest::termWriter() {
  QFETCH(QString, text);
  QFETCH(uint, op);
  QFETCH(uint, proximity);
  QFETCH(uint, ignore);
  QFETCH(uint, regex);
  QFETCH(QString, term);
  QCOMPARE(SearchTermWriter::formatSearchString(text, op, proximity, ignore, regex), term);
}

void SearchTermsTest::writtenTermsParseBack() {
  // What the writer produces is what the query parser reads.
  struct Case {
    QString text;
    uint32_t op, ignore, regex;
  } cases[] = {{"h.rb", 8, 0, 1}, {"harbour wall", 10, 1, 0}, {"w1 w2", 6, 0, 0}, {"w1 \"w2 w3\"", 0, 0, 0}};
  for (const Case& c : cases) {
    // The proximity of 3 shows in the operator 6 case, which becomes "{3} w1 w2" inside its
    // quotes.
    const QString term = SearchTermWriter::formatSearchString(c.text, c.op, 3, c.ignore, c.regex);
    std::vector<QuorvalSearchWord> words;
    const std::u16string utf16 = term.toStdU16String();
    QVERIFY2(QuorvalQueryText::ParseSearchString(utf16.c_str(), words), qPrintable(term));
    // Checked apart from the return value, since a parser that accepted the term but found no
    // words in it would pass the line above.
    QVERIFY2(!words.empty(), qPrintable(term));
  }
}

// A text row gives only a query and a date row only a filter, while file type and Spotlight rows
// give both. The filter is reset before it is filled again, so that a value left from an earlier
// row can't satisfy a check.
void SearchTermsTest::rowsYieldTheirQueryAndFilter() {
  QVQuery q;
  QVFilter f;
  CriterionRecord fields;
  fields.fieldTag = 3;
  fields.queryOperator = 6;
  fields.proximity = 4;
  fields.text = "harbour lights";
  QVERIFY(fields.getQuery(&q));
  QCOMPARE(q.searchString, std::string("harbour lights"));
  QCOMPARE(q.searchFields, 3u);
  QCOMPARE(q.queryOperator, 6u);
  QCOMPARE(q.proximity, 4u);
  QVERIFY(!fields.getFilter(&f));

  CriterionRecord date;
  date.fieldTag = CriterionRecord::kDateRow;
  QVERIFY(!date.getQuery(&q));
  QVERIFY(date.getFilter(&f));

  CriterionRecord type;
  // The file type travels in the filter. The query gets a fixed text under operator 12, which the
  // term writer passes on as typed.
  type.fieldTag = CriterionRecord::kFileTypeRow;
  type.fileType = 7;
  QVERIFY(type.getQuery(&q));
  QCOMPARE(q.searchString, std::string("doesnotmatter"));
  QCOMPARE(q.queryOperator, 12u);
  QCOMPARE(q.searchFields, 255u);
  f = {};
  QVERIFY(type.getFilter(&f));
  QCOMPARE(f.filterKind, 200);
  QCOMPARE(f.fileType, 7);

  CriterionRecord spotlight;
  spotlight.fieldTag = CriterionRecord::kSpotlightRow;
  spotlight.attributeKey = "kMDItemAuthors";
  spotlight.attributeOperator = -2;
  QVERIFY(spotlight.getQuery(&q));
  QCOMPARE(q.searchFields, 256u);
  f = {};
  QVERIFY(spotlight.getFilter(&f));
  QCOMPARE(f.filterKind, 50);
  QCOMPARE(f.filterOperator, 4);
  // Entries are separated by ‖ and a key from its value by ＝. In "a＝1‖kMDItemAuthors＝x‖b＝2" the
  // optional prefix takes "a＝1‖" and the group captures "x". The closing (?#...) is a regex
  // comment: it names the key without affecting the match.
  QCOMPARE(QString::fromStdString(f.filterString),
           QString("^(?:.*‖)?kMDItemAuthors＝([^‖]*)(?:‖.*)?$(?#kMDItemAuthors)"));
  QCOMPARE(CriterionRecord::spotlightKeyOfExpression(QString::fromStdString(f.filterString)),
           QString("kMDItemAuthors"));
  QCOMPARE(f.filterRegexResultOperator, 200);  // a Boolean "no"
  QCOMPARE(f.filterRegexResultValue, std::string("0"));
  QCOMPARE(CriterionRecord::spotlightKeyOfExpression("^x$"), QString());
}

void SearchTermsTest::datesAgesAndSpotlightValues() {
  CriterionRecord age;
  age.fieldTag = CriterionRecord::kDateRow;
  age.dateOperator = 100;
  age.ageText = "2";
  // Unit 1 is weeks: 2 × 7 × 86400 = 1209600 seconds.
  age.ageUnit = 1;
  QVFilter f;
  QVERIFY(age.getFilter(&f));
  QCOMPARE(f.ageInSeconds, 1209600);
  // Without a number the unit must still survive: unit 2 is stored as -3, and ageForSeconds below
  // turns that back into an empty number and unit 2.
  age.ageText.clear();
  age.ageUnit = 2;
  f = {};
  QVERIFY(age.getFilter(&f));
  QCOMPARE(f.ageInSeconds, -3);

  QString number;
  int32_t unit = -1;
  CriterionRecord::ageForSeconds(1209600, &number, &unit);
  QCOMPARE(number, QString("2"));
  QCOMPARE(unit, 1);
  // 1296000 seconds are 15 days, not a whole number of weeks, so the answer falls back to days,
  // unit 0. The 14 days above came out as 2 weeks.
  CriterionRecord::ageForSeconds(1296000, &number, &unit);
  QCOMPARE(number, QString("15"));
  QCOMPARE(unit, 0);
  CriterionRecord::ageForSeconds(-3, &number, &unit);
  QCOMPARE(number, QString());
  QCOMPARE(unit, 2);

  // A range with its days the wrong way round is filled in order.
  CriterionRecord range;
  range.fieldTag = CriterionRecord::kDateRow;
  range.dateOperator = 105;
  range.date = QDate(2026, 3, 10);
  range.endDate = QDate(2026, 3, 1);
  f = {};
  QVERIFY(range.getFilter(&f));
  QCOMPARE(f.dateRangeStart, QDateTime(QDate(2026, 3, 1).startOfDay()).toSecsSinceEpoch());
  // The range ends at the start of the day after the later date, so 10 March is covered in full.
  QCOMPARE(f.dateRangeEnd, QDateTime(QDate(2026, 3, 11).startOfDay()).toSecsSinceEpoch());

  CriterionRecord value;
  value.fieldTag = CriterionRecord::kSpotlightRow;
  value.attributeKey = "kMDItemPixelHeight";
  value.attributeOperator = 201;
  // Unit 11 multiplies by 1000, and does so to both ends of the range.
  value.numberUnit = 11;
  value.text = "10-20";
  f = {};
  QVERIFY(value.getFilter(&f));
  QCOMPARE(f.filterRegexResultValue, std::string("10000-20000"));
  // Clearing the number unit lets the date unit apply: unit 6 counts years of 365 days, so 3
  // becomes 1095.
  value.numberUnit = -1;
  value.dateUnit = 6;
  value.text = "3";
  f = {};
  QVERIFY(value.getFilter(&f));
  QCOMPARE(f.filterRegexResultValue, std::string("1095"));
}

void SearchTermsTest::regularExpressionsAreCheckedWithPcre2() {
  CriterionRecord row;
  row.fieldTag = CriterionRecord::kTextualRow;
  row.textualOperator = 9;
  row.text = "(";
  QVFilter f;
  QString error;
  int64_t position = 0;
  QVERIFY(row.getFilter(&f, &error, &position));  // still a filter
  // The offset is the end of the one-character pattern, where PCRE2 notices that the parenthesis
  // was never closed.
  QCOMPARE(position, int64_t(1));
  QVERIFY2(error.contains("missing closing parenthesis"), qPrintable(error));

  row.text = "harb(o|ou)r";
  f = {};
  // The error and position still hold the failure from before, so a valid expression has to clear
  // both.
  QVERIFY(row.getFilter(&f, &error, &position));
  QCOMPARE(position, CriterionRecord::kNotFound);
  QVERIFY(error.isEmpty());

  // Without out-parameters nothing is checked.
  row.text = "(";
  QVERIFY(row.getFilter(&f));
}

QUORVAL_QTEST_MAIN(SearchTermsTest)
#include "SearchTerms_test.moc"
