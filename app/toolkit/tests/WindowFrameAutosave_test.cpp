// Window frames kept under autosave names: written when the window moves or hides, applied
// to the next window of that name, ignored when unreadable or off every screen.
#include <QTest>
#include <QWidget>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"
#include "toolkit/WindowFrameAutosave.h"

// Checks both directions through the shared UserDefaults: one test lets a window write its frame
// and a second window read it back, the other plants a bad string under the key before a window
// takes the name. The result of setFrameAutosaveName tells whether a stored frame was applied.
class WindowFrameAutosaveTest : public QObject {
  Q_OBJECT
private slots:
  void aFrameIsKeptForTheNextWindow() {
    {
      QWidget window;
      window.setGeometry(100, 100, 300, 200);
      // False as long as no usable frame is stored under "Kept", so the defaults must start
      // without one.
      QVERIFY(!WindowFrameAutosave::setFrameAutosaveName(&window, "Kept"));
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      window.setGeometry(40, 50, 320, 210);
      window.hide();
    }
    // Holds x, y, width and height of the last geometry, not the 100 100 300 200 set before
    // naming.
    QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("NSWindow Frame Kept"), QString("40 50 320 210"));
    QWidget next;
    next.setGeometry(0, 0, 100, 100);
    QVERIFY(WindowFrameAutosave::setFrameAutosaveName(&next, "Kept"));
    QCOMPARE(next.geometry(), QRect(40, 50, 320, 210));
  }

  void unusableFramesAreIgnored_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("unreadable") << "forty 50 320 210";
    QTest::newRow("too few numbers") << "40 50 320";
    QTest::newRow("empty size") << "40 50 0 210";
    // Four numbers and a real size, so only the position can rule this one out.
    QTest::newRow("off every screen") << "-90000 -90000 300 200";
  }
  void unusableFramesAreIgnored() {
    QFETCH(QString, stored);
    // Stored before the window is named, since naming is what reads it; each row overwrites the
    // last one's string.
    UserDefaults::standardUserDefaults().setString("NSWindow Frame Odd", stored);
    QWidget window;
    window.setGeometry(10, 20, 300, 200);
    QVERIFY(!WindowFrameAutosave::setFrameAutosaveName(&window, "Odd"));
    QCOMPARE(window.geometry(), QRect(10, 20, 300, 200));
  }
};

QUORVAL_QTEST_MAIN(WindowFrameAutosaveTest)
#include "WindowFrameAutosave_test.moc"
