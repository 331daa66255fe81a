// Alerts: button codes, the destructive mark, shortcuts, the do-not-show-again answers in
// "ignoreAlertsDict", and a real modal loop answered by a key press.
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/UserDefaults.h"

// Runs alert panels against a hook that receives the finished alert, reads or changes it, and
// returns the code of the button to press, so no window waits for a user. One test sets no hook
// and lets the real modal loop run, and others build an alert through AlertFixWidth and inspect it
// without running it. The hook and the stored answers outlive a call, so cleanup resets both after
// each test. The destructive button number outlives a call too, but the next alert built uses it
// up.
class AlertsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void cleanup() {
    // The hooks capture locals of the test by reference, so none may stay installed once the test
    // has returned.
    Alert::setRunHookForTesting({});
    UserDefaults::standardUserDefaults().removeObjectForKey("ignoreAlertsDict");
  }

  void modernPanelAnswersPerButton_data() {
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("answer");
    // Button positions count from zero, while the panel answers 1, 0 and -1 for the first, second
    // and third button.
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("second") << 1 << 0;
    QTest::newRow("third") << 2 << -1;
  }
  void modernPanelAnswersPerButton() {
    QFETCH(int, pressed);
    QFETCH(int, answer);
    QString shownDetails;
    int buttonCount = 0;
    Alert::setRunHookForTesting([&](Alert& alert) {
      shownDetails = alert.informativeText();
      buttonCount = int(alert.buttons().size());
      return Alert::codeForButton(pressed);
    });
    // The list fills the format in order: "Three" replaces %@, 3 replaces %ld, and %% becomes a
    // single percent sign.
    QCOMPARE(ModernRunAlertPanel("Title", "%@ files, %ld%%", "A", "B", "C", {"Three", 3}), answer);
    QCOMPARE(shownDetails, QString("Three files, 3%"));
    QCOMPARE(buttonCount, 3);
  }

  void modernPanelWithoutDetailsShowsNoText() {
    // Starts as true so that the test fails if the hook is never called.
    bool textShown = true;
    Alert::setRunHookForTesting([&](Alert& alert) {
      textShown = !alert.informativeText().isEmpty();
      return Alert::codeForButton(0);
    });
    QCOMPARE(ModernRunAlertPanel("Title", QString(), "OK"), 1);
    QVERIFY(!textShown);
  }

  void realModalLoopAnswersReturnAndEscape() {
    // Return presses the default (first) button; Escape the "Cancel" button.
    for (auto [key, expected] : {std::pair{Qt::Key_Return, 1}, std::pair{Qt::Key_Escape, 0}}) {
      // The timer is started before the panel because the panel call blocks; it fires inside the
      // panel's own event loop. The key is captured as a copy by name because lambdas before C++20
      // cannot capture a structured binding directly.
      QTimer::singleShot(50, [key = key] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        QTest::keyClick(modal, key);
      });
      QCOMPARE(ModernRunAlertPanel("Real", "Press a key", "Go", "Cancel"), expected);
    }
  }

  // Without a first title the other two titles are ignored as well, and the number 2 set
  // beforehand still goes back to -1, so it cannot reach a later alert.
  void emptyFirstTitleAddsNoButtonAndClearsMark() {
    AlertFixWidth::setDestructiveActionButtonNumber(2);
    auto alert = AlertFixWidth::alertWithMessage("M", QString(), "", "Second", "Third");
    QCOMPARE(alert->buttons().size(), 0);
    QCOMPARE(AlertFixWidth::destructiveActionButtonNumber(), -1);
  }

  void destructiveMarkIsConsumedByNextAlert() {
    AlertFixWidth::setDestructiveActionButtonNumber(2);
    // Number 2 has no button to mark in this one-button alert, yet it is used up here: the second
    // button of the next alert stays unmarked.
    auto one = AlertFixWidth::alertWithMessage("M", "I", "Only", QString(), QString());
    QVERIFY(!Alert::hasDestructiveAction(one->buttons()[0]));
    auto two = AlertFixWidth::alertWithMessage("M", "I", "A", "B", QString());
    QVERIFY(!Alert::hasDestructiveAction(two->buttons()[1]));
    AlertFixWidth::setDestructiveActionButtonNumber(2);
    auto three = AlertFixWidth::alertWithMessage("M", "I", "A", "Delete", "C");
    QVERIFY(!Alert::hasDestructiveAction(three->buttons()[0]));
    // The number counts from one and the button list from zero, so number 2 marks index 1,
    // "Delete".
    QVERIFY(Alert::hasDestructiveAction(three->buttons()[1]));
  }

  void shortcutsFromTitlesAndEscapeButton() {
    auto alert = AlertFixWidth::alertWithMessage("M", "I", "Save", "Don't Save", "Cancel");
    AlertFixWidth::setDefaultButton(*alert, Alert::FirstButton, Alert::ThirdButton, true);
    // Key sequences are parsed without regard to case, so this equals Ctrl+D. The first button
    // needs no shortcut of its own, being the default button.
    QCOMPARE(alert->buttons()[1]->shortcut(), QKeySequence("Ctrl+d"));
    QVERIFY(alert->buttons()[0]->shortcut().isEmpty());
    QVERIFY(alert->buttons()[0]->isDefault());
    QVERIFY(alert->accessoryView());  // so the width fix leaves it alone
  }

  void longTextIsWidened() {
    // Spaces are put into the long run of letters so that the text can wrap like ordinary words.
    auto alert = AlertFixWidth::alertWithMessage("M", QString(4000, 'x').replace(QRegularExpression("x{12}"), "xxxxxxxxxxx "), "OK", QString(), QString());
    const int before = alert->textWidth();
    AlertFixWidth::fixWidth(*alert);
    QVERIFY(alert->textWidth() > before);
    auto shortAlert = AlertFixWidth::alertWithMessage("M", "Short text", "OK", QString(), QString());
    AlertFixWidth::fixWidth(*shortAlert);
    // The short alert is compared with the width the long one had before fixWidth, which holds
    // because both start out equally wide.
    QCOMPARE(shortAlert->textWidth(), before);
  }

  void doNotShowAgainOnlyForFirstButton() {
    int shown = 0;
    int press = 1;
    Alert::setRunHookForTesting([&](Alert& alert) {
      ++shown;
      // The box is ticked in each alert shown, so the pressed button alone decides whether the
      // answer is stored.
      alert.suppressionButton()->setChecked(true);
      return Alert::codeForButton(press);
    });
    auto run = [] {
      // With 1000 as the last argument, the answer 1001 is not stored and the answer 1000 is. The
      // next test leaves this argument out, and there 1002 is stored.
      return AlertAccessoryViews::runIgnorableAlertPanel("Title", "Details", "OK", "Other", QString(), QString(), 1000);
    };
    QCOMPARE(run(), 1001);  // second button: not remembered
    QCOMPARE(shown, 1);
    press = 0;
    QCOMPARE(run(), 1000);  // first button: remembered
    QCOMPARE(shown, 2);
    QCOMPARE(run(), 1000);  // answered without showing
    QCOMPARE(shown, 2);
    auto stored = UserDefaults::standardUserDefaults().dictionaryForKey("ignoreAlertsDict");
    QVERIFY(stored);
    // The key joins title and details with " | ", so an alert with other details has its own
    // answer.
    QCOMPARE(stored->at("Title | Details"), CPropertyList::Integer(1000));
    // A second program reading the same store sees the answer.
    UserDefaults other("com.hvnsoft.Quorval");
    QVERIFY(other.dictionaryForKey("ignoreAlertsDict")->count("Title | Details"));
  }

  void storedValueOfAnotherKindIsIgnoredAndReplaced() {
    // One entry has the key of the alert below but holds a string instead of an integer; the other
    // belongs to something else and must survive the rewrite of the dictionary.
    CPropertyList::Dictionary dict{{"T | D", CPropertyList::String("junk")},
                                   {"BuildThumbnailCache", CPropertyList::Bool(true)}};
    UserDefaults::standardUserDefaults().setObject("ignoreAlertsDict", CPropertyList::MakeDictionary(dict));
    int shown = 0;
    Alert::setRunHookForTesting([&](Alert& alert) {
      ++shown;
      alert.suppressionButton()->setChecked(true);
      return Alert::codeForButton(2);
    });
    // The string cannot serve as an answer, so the alert is shown, and pressing index 2 returns
    // 1002 and overwrites "junk".
    QCOMPARE(AlertAccessoryViews::runIgnorableAlertPanel("T", "D", "A", "B", "C", "Never again"), 1002);
    QCOMPARE(shown, 1);
    auto stored = *UserDefaults::standardUserDefaults().dictionaryForKey("ignoreAlertsDict");
    QCOMPARE(stored.at("T | D"), CPropertyList::Integer(1002));
    QCOMPARE(stored.at("BuildThumbnailCache"), CPropertyList::Bool(true));  // others kept
  }

  void richDetailsShareThePlainSignature() {
    int shown = 0;
    Alert::setRunHookForTesting([&](Alert& alert) {
      ++shown;
      alert.suppressionButton()->setChecked(true);
      return Alert::codeForButton(0);
    });
    // Rich details are reduced to their plain text for the key, here "R | Bold text". The plain
    // call after it therefore finds the stored 1000 and the hook runs just once.
    AlertAccessoryViews::runIgnorableAlertPanel("R", AlertDetails::rich("<b>Bold</b> text"), "OK", QString(), QString(), QString());
    QCOMPARE(AlertAccessoryViews::runIgnorableAlertPanel("R", "Bold text", "OK", QString(), QString(), QString()), 1000);
    QCOMPARE(shown, 1);
  }
};

QUORVAL_QTEST_MAIN(AlertsTest)
#include "Alerts_test.moc"
