// Sizes, counts, percentages and remaining times in words; the estimate from a fraction;
// the window timer following its window.
#include <QWidget>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/PercentFormatter.h"
#include "toolkit/WindowTimer.h"

// Checks the static formatters against tables of inputs and expected texts, then the two classes
// that depend on time. The estimator reads a clock function supplied by the test, so elapsed time
// is set by adding to a variable and nothing has to wait. WindowTimer runs in real time against a
// real window, so its checks wait for each change of state.
class FormattersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fileSizes_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // Qt Test checks the type of each streamed value against its column, so the numbers need these
    // casts.
    QTest::newRow("0") << quint64(0) << "0 B";
    QTest::newRow("999") << quint64(999) << "999 B";
    QTest::newRow("1000") << quint64(1000) << "1 kB";
    QTest::newRow("1536") << quint64(1536) << "1.5 kB";
    // Rounding carries over: 9.999 becomes 10 kB and not 9.9 kB.
    QTest::newRow("9999") << quint64(9999) << "10 kB";
    QTest::newRow("10000") << quint64(10000) << "10 kB";
    QTest::newRow("123456") << quint64(123456) << "123 kB";
    QTest::newRow("25e6") << quint64(25000000) << "25 MB";
    QTest::newRow("1.2e9") << quint64(1200000000) << "1.2 GB";
    // TB is the largest unit, so a huge size grows in digits and gets grouped: 2^64 - 1 bytes are
    // about 18,446,744 TB.
    QTest::newRow("max") << quint64(UINT64_MAX) << "18,446,744 TB";
  }
  void fileSizes() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileSizeFormatter::stringForFileSize(bytes), text);
  }

  void countsAndPercentages() {
    QCOMPARE(IntegerFormatter::stringForIntValue(1234567), QString("1,234,567"));
    // The value does not fit in 32 bits, so the wide type must be kept all the way.
    QCOMPARE(IntegerFormatter::stringForIntegerValue(-9000000000LL), QString("-9,000,000,000"));
    // The input is a fraction: 0.4567 times 100 is 45.67.
    QCOMPARE(PercentFormatter::stringForDoubleValue(0.4567), QString("45.67 %"));
  }

  void durations_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const QString none;
    QTest::newRow("-5") << qint64(-5) << none << "Estimating…";
    // The format wraps a real duration only. "Estimating…", "Finishing…" and "Till the end of
    // time…" are returned without it.
    QTest::newRow("-5 fmt") << qint64(-5) << "Left: %@" << "Estimating…";
    QTest::newRow("0") << qint64(0) << "Left: %@" << "Finishing…";
    // Short times go to the nearest 5 seconds: 7 gives 5 and 8 gives 10.
    QTest::newRow("7") << qint64(7) << none << "About 5 seconds";
    QTest::newRow("7 fmt") << qint64(7) << "Left: %@" << "Left: About 5 seconds";
    QTest::newRow("8") << qint64(8) << none << "About 10 seconds";
    QTest::newRow("30") << qint64(30) << none << "Less than a minute";
    QTest::newRow("90") << qint64(90) << none << "About a minute";
    // The step from one minute to two lies just past a minute and a half: 90 seconds is still
    // "About a minute".
    QTest::newRow("91") << qint64(91) << none << "About 2 minutes";
    QTest::newRow("20 min") << qint64(1200) << none << "About 20 minutes";
    QTest::newRow("22 min") << qint64(22 * 60) << none << "About 20 minutes";
    QTest::newRow("23 min") << qint64(23 * 60) << none << "About 25 minutes";
    QTest::newRow("58 min") << qint64(58 * 60) << none << "About an hour";
    // Past an hour the minutes are rounded to tens: 95 becomes 100, which is an hour and 40
    // minutes, and 115 becomes 120, which is 2 hours.
    QTest::newRow("95 min") << qint64(95 * 60) << none << "About an hour and 40 minutes";
    QTest::newRow("115 min") << qint64(115 * 60) << none << "About 2 hours";
    QTest::newRow("169 min") << qint64(169 * 60) << none << "About 2 hours and 50 minutes";
    QTest::newRow("5 h") << qint64(5 * 3600) << none << "About 5 hours";
    QTest::newRow("1 day") << qint64(86400) << none << "About a day";
    // Exactly half a unit goes up: 36 hours are 1.5 days and give 2.
    QTest::newRow("36 h") << qint64(36 * 3600) << none << "About 2 days";
    QTest::newRow("45 days") << qint64(45 * 86400) << none << "About 2 months";
    QTest::newRow("year") << qint64(365 * 86400) << none << "Till the end of time…";
    QTest::newRow("year fmt") << qint64(365 * 86400) << "Left: %@" << "Till the end of time…";
  }
  void durations() {
    QFETCH(qint64, seconds);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(DurationEstimator::stringForDuration(seconds, format), text);
  }

  void estimates_data() {
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<qint64>("remaining");
    QTest::newRow("3 s") << qint64(3) << 0.5 << qint64(-1);
    // Too little time has passed for so small a fraction, so the answer is -1 for unknown. After
    // 12 seconds the same fraction is used.
    QTest::newRow("7 s, 0.005") << qint64(7) << 0.005 << qint64(-1);
    // 0.005 done in 12 seconds leaves 0.995, and 12 * 0.995 / 0.005 = 2388 seconds.
    QTest::newRow("12 s, 0.005") << qint64(12) << 0.005 << qint64(2388);
    // Nothing done gives no rate to divide by, however long it has been running.
    QTest::newRow("nothing done") << qint64(60) << 0.0 << qint64(-1);
    QTest::newRow("done") << qint64(5) << 1.0 << qint64(0);
    QTest::newRow("half") << qint64(10) << 0.5 << qint64(10);
  }
  void estimates() {
    QFETCH(qint64, elapsed);
    QFETCH(double, fraction);
    QFETCH(qint64, remaining);
    int64_t now = 1000;
    // The estimator takes its starting time from the clock when it is built, so now may move
    // forward only after this line.
    DurationEstimator estimator([&] { return now; });
    now += elapsed;
    QCOMPARE(DurationEstimator::remainingSeconds(fraction, elapsed), remaining);
    // The object has to reach the same result from its own clock as the static function does from
    // the given elapsed time; -1 reads "Estimating…".
    QCOMPARE(estimator.stringForValue(fraction), DurationEstimator::stringForDuration(remaining));
  }

  void windowTimerFollowsItsWindow() {
    QWidget window;
    int ticks = 0;
    // The intervals are for the active, the background and the hidden window, in that order.
    WindowTimer timer(&window, 0.02, -1, 0.5);
    QObject::connect(&timer, &WindowTimer::fired, [&] { ++ticks; });
    QCOMPARE(timer.currentInterval(), 0.5);  // not yet shown: the hidden delay
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(timer.currentInterval(), 0.02);
    QTRY_VERIFY(ticks >= 3);
    window.hide();
    QTRY_COMPARE(timer.currentInterval(), 0.5);
    // Resigning active with a negative background delay stops the timer.
    window.show();
    // The window system decides whether the window becomes active again, so the expected value
    // follows its state and is worked out anew on each try.
    QTRY_COMPARE(timer.currentInterval(), window.isActiveWindow() ? 0.02 : -1.0);
  }
};

QUORVAL_QTEST_MAIN(FormattersTest)
#include "Formatters_test.moc"
