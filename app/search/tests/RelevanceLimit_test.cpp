// The relevance slider's numbers: rounding bands, the "all results" end and the wording.
#include <cmath>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/RelevanceLimit.h"

class RelevanceLimitTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void rounding_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("rounded");
    // The casts are needed: a value's type must match its column's exactly, and a plain int does
    // not fit a qint64 column.
    QTest::newRow("tens stay") << qint64(150) << 150;
    QTest::newRow("ten, half up") << qint64(155) << 160;
    QTest::newRow("200 is a ten") << qint64(200) << 200;
    QTest::newRow("hundreds") << qint64(1234) << 1200;
    QTest::newRow("hundred, half up") << qint64(1250) << 1300;
    QTest::newRow("2000 is a hundred") << qint64(2000) << 2000;
    QTest::newRow("thousands") << qint64(2600) << 3000;
    QTest::newRow("9999 rounds up") << qint64(9999) << 10000;
    // The cut-off applies to n before rounding: 9999 still becomes 10000, while 10000 itself gives
    // 0, meaning no limit.
    QTest::newRow("above 9999 is all") << qint64(10000) << 0;
    QTest::newRow("far above") << qint64(123456) << 0;
  }
  void rounding() {
    QFETCH(qint64, n);
    QFETCH(int, rounded);
    QCOMPARE(RelevanceLimit::roundedMaxResults(n), rounded);
  }

  // A slider value is the base-10 logarithm of a count, snapped to a pixel and then rounded in the
  // same bands. A range of 4 over 200 positions makes 0.02 a pixel, so 3.08 is pixel 104, and
  // 10^3.08 = 1202 becomes 1200.
  void sliderPositions_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("maxResults");
    // A slider from 1 to 5 over a 213-pixel track (200 pixel positions).
    QTest::newRow("left end") << 1.0f << 10;
    QTest::newRow("log of 150") << float(std::log10(150.0)) << 150;
    QTest::newRow("pixel 104 is 1202") << 3.08f << 1200;
    // log10(1234) lies between pixels: it snaps to pixel 105, 10^3.1 = 1258.
    QTest::newRow("snapped to a pixel") << float(std::log10(1234.0)) << 1300;
    QTest::newRow("log of 2600") << float(std::log10(2600.0)) << 3000;
    QTest::newRow("right end") << 5.0f << 0;
    // 4.01 lies midway between pixel 150 (10^4 = 10000) and pixel 151 (10^4.02, about 10471); both
    // are past 9999, so either one gives 0.
    QTest::newRow("just past 9999") << 4.01f << 0;
  }
  void sliderPositions() {
    QFETCH(float, value);
    QFETCH(int, maxResults);
    QCOMPARE(RelevanceLimit::maxResultsForSliderValue(value, 1.0f, 5.0f, 213.0), maxResults);
  }

  void wording() {
    QCOMPARE(RelevanceLimit::relevanceText(0), QString("Show all items"));
    QCOMPARE(RelevanceLimit::relevanceText(1200), QString("1,200 most relevant items"));
  }
};

QUORVAL_QTEST_MAIN(RelevanceLimitTest)
#include "RelevanceLimit_test.moc"
