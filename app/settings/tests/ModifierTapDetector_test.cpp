// The tray helper's keyboard shortcut: key sequences as a person types them, each with the
// shortcut it completes or not. "+C" is Ctrl down, "-C" Ctrl up, "x" a typed key (down and
// up); S Shift, A Alt; a number is a pause in milliseconds.
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "settings/ModifierTapDetector.h"

namespace {
constexpr int64_t kShift = 0x20000, kCtrl = 0x40000, kAlt = 0x80000;

int64_t Bit(QChar key) {
  switch (key.unicode()) {
    case 'C': return kCtrl;
    case 'S': return kShift;
    case 'A': return kAlt;
    default: return 0;
  }
}

// Plays the sequence; answers how many times the shortcut was completed.
int Play(ModifierTapDetector& detector, const QString& sequence) {
  int completed = 0;
  int64_t ms = 1000;
  for (const QString& step : sequence.split(' ', Qt::SkipEmptyParts)) {
    bool isPause = false;
    const int pause = step.toInt(&isPause);
    if (isPause) {
      ms += pause;
    } else if (step[0] == '+') {
      detector.keyPressed(Bit(step[1]), ms);
    } else if (step[0] == '-') {
      completed += detector.keyReleased(Bit(step[1]), ms);
    } else {
      detector.keyPressed(0, ms);
      completed += detector.keyReleased(0, ms + 1);
    }
    ms += 30;  // a person's key strokes are some tens of milliseconds apart
  }
  return completed;
}
}  // namespace

class ModifierTapDetectorTest : public QObject {
  Q_OBJECT
private slots:
  void sequences_data() {
    QTest::addColumn<qint64>("keys");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("completed");
    QTest::newRow("Ctrl twice") << qint64(kCtrl) << qint64(2) << "+C -C +C -C" << 1;
    QTest::newRow("releases reported twice") << qint64(kCtrl) << qint64(2) << "+C -C -C +C -C -C" << 1;
    QTest::newRow("Ctrl once of twice") << qint64(kCtrl) << qint64(2) << "+C -C" << 0;
    QTest::newRow("Ctrl four times: twice done") << qint64(kCtrl) << qint64(2) << "+C -C +C -C +C -C +C -C" << 2;
    QTest::newRow("three times asked, three pressed") << qint64(kCtrl) << qint64(3) << "+C -C +C -C +C -C" << 1;
    QTest::newRow("a pause too long between") << qint64(kCtrl) << qint64(2) << "+C -C 600 +C -C" << 0;
    QTest::newRow("a pause too long, then twice") << qint64(kCtrl) << qint64(2) << "+C -C 600 +C -C +C -C" << 1;
    QTest::newRow("held for a click") << qint64(kCtrl) << qint64(2) << "+C 700 -C +C -C" << 0;
    QTest::newRow("Ctrl+C typed between") << qint64(kCtrl) << qint64(2) << "+C -C +C x -C" << 0;
    QTest::newRow("a typed key resets") << qint64(kCtrl) << qint64(2) << "+C -C x +C -C" << 0;
    QTest::newRow("another modifier with it") << qint64(kCtrl) << qint64(2) << "+C +S -S -C +C -C" << 0;
    QTest::newRow("Ctrl+Alt together twice") << qint64(kCtrl | kAlt) << qint64(2) << "+C +A -A -C +A +C -C -A" << 1;
    QTest::newRow("Ctrl alone of Ctrl+Alt") << qint64(kCtrl | kAlt) << qint64(2) << "+C -C +C -C" << 0;
    QTest::newRow("no keys chosen") << qint64(0) << qint64(2) << "+C -C +C -C" << 0;
  }
  void sequences() {
    QFETCH(qint64, keys);
    QFETCH(qint64, count);
    QFETCH(QString, sequence);
    QFETCH(int, completed);
    ModifierTapDetector detector(keys, count);
    QCOMPARE(Play(detector, sequence), completed);
  }
};

QUORVAL_QTEST_MAIN(ModifierTapDetectorTest)
#include "ModifierTapDetector_test.moc"
