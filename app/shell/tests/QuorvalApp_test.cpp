// The application object's toolbar items, saved toolbar upgrades, event rewrite, engine
// errors as exceptions and the alert runners.
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/QuorvalApp.h"
#include "shell/RegexExtraction.h"
#include "shell/ShellAlerts.h"
#include "shell/ShellException.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/UserDefaults.h"
#include "toolbelt/ErrorClasses.h"

// Qt Test runs only private slots as tests, so the public slots clicked() and segment() can serve
// as targets for the toolbar items without being run themselves.
class QuorvalAppTest : public QObject {
  Q_OBJECT
public slots:
  void clicked() { ++mClicks; }
  void segment(int index) { mSegments << index; }

private slots:
  void toolbarItems();
  void toolbarUpgrades();
  void eventRewrite();
  void engineErrorsBecomeExceptions();
  void alertRunnersAnswerByButton();
  void regexExtraction();

private:
  int mClicks = 0;
  QList<int> mSegments;
};

void QuorvalAppTest::toolbarItems() {
  // The two empty strings give neither a tooltip nor a palette label, so both must come out as
  // "Quick Preview".
  std::unique_ptr<MoreToolbarItem> item(QuorvalApp::modernToolbarItem(
      "QuickLookItemID", "document-preview", "Quick Preview", QString(), QString(), this, SLOT(clicked())));
  QCOMPARE(item->objectName(), QString("QuickLookItemID"));
  QCOMPARE(item->text(), QString("Quick Preview"));
  QCOMPARE(item->toolTip(), QString("Quick Preview"));  // the label when none is given
  QCOMPARE(item->property("paletteLabel").toString(), QString("Quick Preview"));
  auto* button = qobject_cast<QToolButton*>(item->itemWidget());
  QVERIFY(button);
  QCOMPARE(button->accessibleName(), QString("Quick Preview"));  // an icon-only button says its label
  item->setText("Hide Quick Preview");  // a retitled item: the button says the new label
  QCOMPARE(button->accessibleName(), QString("Hide Quick Preview"));
  item->setText("Quick Preview");
  QCOMPARE(button->size(), QSize(31, 25));
  button->click();
  item->trigger();
  // One click on the button and one trigger of the item reach the slot once each, giving 2; a
  // click that was also forwarded a second time would give 3.
  QCOMPARE(mClicks, 2);
  // The unique_ptr frees only the item, so the test deletes the widget itself. The same goes for
  // the menu and the control below.
  delete button;

  std::unique_ptr<MoreToolbarItem> segmented(QuorvalApp::segmentedToolbarItem(
      "ViewItemID", "View", "View Mode", {"view-list", "view-grid", "view-preview"},
      {"List", "Thumbnails", "Preview"}, this, SLOT(segment(int))));
  auto* control = qobject_cast<SegmentedControlWithMenu*>(segmented->itemWidget());
  QVERIFY(control);
  QCOMPARE(control->segmentCount(), 3);
  // Three segments of 26 plus 5 make 83; by the same sum a single segment gives 31, the width of
  // the plain button above.
  QCOMPARE(control->width(), 3 * 26 + 5);
  QCOMPARE(control->height(), 25);
  QCOMPARE(control->segment(1)->toolTip(), QString("Thumbnails"));
  QCOMPARE(control->segment(1)->accessibleName(), QString("Thumbnails"));  // an icon segment says its tip
  QCOMPARE(control->accessibleName(), QString("View"));
  control->segment(2)->click();
  // Segments are numbered from zero, so the third one sends 2.
  QCOMPARE(mSegments, QList<int>{2});
  QVERIFY(segmented->menu());
  QCOMPARE(segmented->menu()->actions().size(), 3);
  QCOMPARE(segmented->menu()->actions()[1]->text(), QString("Thumbnails"));
  // Each menu entry carries its segment's index as data, which lets the menu stand in for the
  // control.
  QCOMPARE(segmented->menu()->actions()[1]->data().toInt(), 1);
  QCOMPARE(segmented->property("paletteLabel").toString(), QString("View Mode"));
  delete segmented->menu();
  delete control;
}

void QuorvalAppTest::toolbarUpgrades() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // The old configuration has display mode 2 and size mode 1. The upgrade lays the overriding size
  // mode 2 over it, so the new one must hold 2 and 2: the first value kept, the second replaced.
  const CPropertyList::Dictionary old = {{"TB Display Mode", CPropertyList::Integer(2)},
                                         {"TB Size Mode", CPropertyList::Integer(1)}};
  const CPropertyList::Dictionary overriding = {{"TB Size Mode", CPropertyList::Integer(2)}};
  defaults.setObject("NSToolbar Configuration Old2", CPropertyList::MakeDictionary(old));
  // The form with a single name answers false when that configuration is missing. It must store
  // nothing either: a "New" written here would count as existing in the next call, and the display
  // mode from "Old2" would never arrive.
  QVERIFY(!QuorvalApp::upgradeToolbarFromOldOne("Missing", "New", overriding));
  // Names are tried in order, and a missing one is passed over.
  QVERIFY(QuorvalApp::upgradeToolbarFromOldOnes({"Missing", "Old2"}, "New", overriding));
  auto stored = defaults.dictionaryForKey("NSToolbar Configuration New");
  QVERIFY(stored);
  QCOMPARE(UserDefaults("x").domain(), std::string("x"));
  QVERIFY(stored->at("TB Display Mode").AsInteger() && *stored->at("TB Display Mode").AsInteger() == 2);
  QVERIFY(*stored->at("TB Size Mode").AsInteger() == 2);
  // An existing new configuration stays untouched.
  const CPropertyList::Dictionary other = {{"TB Size Mode", CPropertyList::Integer(9)}};
  // The answer is true although nothing is written: the size mode stays 2 and does not become 9.
  QVERIFY(QuorvalApp::upgradeToolbarFromOldOnes({"Old2"}, "New", other));
  QVERIFY(*defaults.dictionaryForKey("NSToolbar Configuration New")->at("TB Size Mode").AsInteger() == 2);
  // No old configuration at all: the overriding values become the configuration.
  QVERIFY(QuorvalApp::upgradeToolbarFromOldOnes({"None"}, "Fresh", other));
  // Unlike the form with a single name, the list form succeeds without any old configuration.
  QVERIFY(*defaults.dictionaryForKey("NSToolbar Configuration Fresh")->at("TB Size Mode").AsInteger() == 9);
}

void QuorvalAppTest::eventRewrite() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Builds a left button press at a fixed point, so that only the modifiers differ between cases.
  // rewriteEvent() changes the event in place and returns whether it did, which is why each case
  // checks both.
  auto press = [](Qt::KeyboardModifiers mods) {
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                       Qt::LeftButton, mods);
  };
  defaults.setBool("OpenDocumentsInTabsReverseOnControlKey", false);
  QMouseEvent off = press(Qt::MetaModifier);
  QVERIFY(!QuorvalApp::rewriteEvent(&off));
  QCOMPARE(off.modifiers(), Qt::MetaModifier);
  defaults.setBool("OpenDocumentsInTabsReverseOnControlKey", true);
  QMouseEvent on = press(Qt::MetaModifier | Qt::ShiftModifier);
  QVERIFY(QuorvalApp::rewriteEvent(&on));
  // Only Meta is taken away; Shift stays.
  QCOMPARE(on.modifiers(), Qt::ShiftModifier);
  // Removed so that later tests don't inherit the setting; the key cases below run with no stored
  // value.
  defaults.removeObjectForKey("OpenDocumentsInTabsReverseOnControlKey");

  QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, "\r");
  QVERIFY(QuorvalApp::rewriteEvent(&ctrlReturn));
  QCOMPARE(ctrlReturn.modifiers(), Qt::NoModifier);
  // The keypad's Enter is treated like Return, and Meta like Control, while Alt is kept.
  QKeyEvent metaEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::MetaModifier | Qt::AltModifier);
  QVERIFY(QuorvalApp::rewriteEvent(&metaEnter));
  QCOMPARE(metaEnter.modifiers(), Qt::AltModifier);
  // Control stays on other keys, or shortcuts such as this one would turn into plain letters.
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
  QVERIFY(!QuorvalApp::rewriteEvent(&ctrlA));
  QCOMPARE(ctrlA.modifiers(), Qt::ControlModifier);
  // The quit shortcut passes untouched, as a key press and as the shortcut's override.
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::ShortcutOverride}) {
    // Qt offers a key as ShortcutOverride before it sends the KeyPress. Losing Control in either
    // would keep the key from matching the shortcut.
    QKeyEvent ctrlQ(type, Qt::Key_Q, Qt::ControlModifier, "q");
    QVERIFY(!QuorvalApp::rewriteEvent(&ctrlQ));
    QCOMPARE(ctrlQ.modifiers(), Qt::ControlModifier);
  }
}

void QuorvalAppTest::engineErrorsBecomeExceptions() {
  // The arguments after the class are what, when, err and name, as the expected text shows: 2, 3,
  // 13, "open" become "what=2, when=3, err=13, name=open". AddLevel() puts the launch level after
  // this one, and the reason lists the levels in that order.
  HierarchicalException e(kFileErrorClass, 2, 3, 13, "open");
  e.AddLevel(EngineErrors::kClass, 8, 1, 1008, "launch");
  const ShellException shell = ShellException::fromHierarchical(e);
  QCOMPARE(shell.name(), QString("HierarchicalException"));
  QCOMPARE(shell.reason(),
           QString("### HIERARCHICAL EXCEPTION CAUGHT in [SearchCenterController launchIndexer:] ###\n"
                   "    class=file, what=2, when=3, err=13, name=open\n"
                   "    class=SCen, what=8, when=1, err=1008, name=launch\n"));
}

void QuorvalAppTest::alertRunnersAnswerByButton() {
  QStringList defaults;
  QList<bool> destructive;
  int press = Alert::FirstButton;
  // The hook answers in place of a person. It holds press by reference, so changing press between
  // the calls changes the next answer.
  Alert::setRunHookForTesting([&](Alert& alert) {
    for (QPushButton* b : alert.buttons()) {
      if (b->isDefault()) defaults << b->text();
      destructive << Alert::hasDestructiveAction(b);
    }
    return press;
  });
  // Answers and the last argument share one numbering: 1 is the first button, 0 the second, -1 the
  // third. Here 0 makes "B" the default, while pressing the first button returns 1.
  QCOMPARE(RunAlertPanelWithStyleAndDefaultButton(Alert::WarningStyle, "T", "50% done", "A", "B", "C", 0), 1);
  press = Alert::SecondButton;
  QCOMPARE(RunAlertPanelWithStyleAndDefaultButton(Alert::WarningStyle, "T", "d", "A", "B", "C", -1), 0);
  press = Alert::ThirdButton;
  // The empty third title adds no button, yet a ThirdButton answer still maps to -1.
  QCOMPARE(RunCriticalAlertPanel("T", "d", "Force", "Cancel", QString(), 1), -1);
  QCOMPARE(defaults, (QStringList{"B", "C", "Force"}));
  // Three, three and two buttons make eight entries. The only true one, the seventh, is "Force",
  // the first button of the critical alert.
  QCOMPARE(destructive, (QList<bool>{false, false, false, false, false, false, true, false}));
  // The hook refers to this function's locals, so it must not outlive the call.
  Alert::setRunHookForTesting(nullptr);
}

void QuorvalAppTest::regexExtraction() {
  using std::nullopt;
  // The first occurrence is "v12", so its group gives "12" and "v3" is never considered.
  QCOMPARE(extractFirstCapturingGroupOfFirstOccurenceOfRegexInString("v(\\d+)", "a v12 v3", false),
           std::optional<QString>("12"));
  // The last argument decides what a failed match gives: the whole input when true, no value when
  // false.
  QCOMPARE(extractFirstCapturingGroupOfFirstOccurenceOfRegexInString("x(\\d+)", "a v12", true),
           std::optional<QString>("a v12"));
  QCOMPARE(extractFirstCapturingGroupOfFirstOccurenceOfRegexInString("x(\\d+)", "a v12", false),
           std::optional<QString>());
  // The pattern does match here, so the fallback to the whole input does not apply even with true.
  QCOMPARE(extractFirstCapturingGroupOfFirstOccurenceOfRegexInString("a(b)?c", "ac", true),
           std::optional<QString>());  // the group did not take part
  QCOMPARE(extractFirstCapturingGroupOfFirstOccurenceOfRegexInString("(", "(", true),
           std::optional<QString>("("));  // an invalid pattern matches nothing
  // The first occurrence is "k=;", whose second group took no part. In the list it becomes an
  // empty string, which keeps the positions of the groups, where the function for a single group
  // gives no value.
  QCOMPARE(extractCapturingGroupsOfFirstOccurenceOfRegexInString("(\\w+)=(\\d+)?;", "k=;x=1;"),
           std::optional<QStringList>(QStringList{"k", ""}));
  // No match gives no value at all, not an empty list.
  QCOMPARE(extractCapturingGroupsOfFirstOccurenceOfRegexInString("z(\\d)", "abc"),
           std::optional<QStringList>());
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT is included at the end.
QUORVAL_QTEST_MAIN(QuorvalAppTest)
#include "QuorvalApp_test.moc"
