// The status displays and the tips, driven by figures of the test's own: what the progress
// gear shows per state, the launcher entry's signal as a dock receives it on the session
// bus, the tile's bar, the slow-index advice and its silencing, and the tips' schedule
// ("Remind Me Later", all seen, the first week).
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/DockStatus.h"
#include "shell/FullDiskAccessHelper.h"
#include "shell/IndexingProgressSource.h"
#include "shell/ProgressGear.h"
#include "shell/Tips.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
// Figures set by the test.
struct FakeProgress : IndexingProgressSource {
  // Begins in state 100, the idle one, so that a display created with fresh figures has nothing to
  // show.
  int state = 100, total = 0, done = 0, remaining = 0;
  void set(int s, int t, int d, int r) {
    state = s;
    total = t;
    done = d;
    remaining = r;
  }
  // Copies the present values at each call, so a test can change a field between two readings and
  // need not tell the display about it.
  bool read(QVIndexingProgress& p) override {
    p.state = state;
    p.total = total;
    p.done = done;
    p.remainingSeconds = remaining;
    return true;
  }
};

// The launcher-entry signals this session bus carries, as a dock sees them (through a
// connection of its own).
class LauncherListener : public QObject {
  Q_OBJECT
public:
  QList<QVariantMap> updates;
  QStringList uris;
  LauncherListener() {
    // A named connection of its own makes the signals travel over the bus as they would to another
    // process. The empty service and path match any sender and object. The slot's parameter types
    // must fit the signal's arguments, or the connection is not made.
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock").connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                                          SLOT(update(QString, QVariantMap)));
  }
public slots:
  // Both lists grow together, so the same index in each belongs to the same signal.
  void update(const QString& uri, const QVariantMap& properties) {
    uris << uri;
    updates << properties;
  }
};

// The time the tests work with, in seconds. It moves only when a test adds to it, so waiting
// periods of a week take no real time.
qint64 sNow = 1'800'000'000;
// A plain function on a global, because the clock is set as a function pointer, which a capturing
// lambda can't be.
qint64 Now() { return sNow; }

// Texts for each way a tip can pass or fail against product and version. The first line names the
// product and the lowest version, with a star for any; the second is the title and the rest the
// message, which may itself hold line breaks.
QHash<QString, QString> TipsData() {
  return {{"a", "*/*\nFirst tip\nThe first message."},
          {"b", "perso/12\nSecond tip\nThe second\nmessage."},
          {"c", "pro/*\nOther product\nNot for us."},
          {"d", "perso/abc\nOdd version\nShown everywhere."},
          {"e", "*/99\nToo new\nNot yet."},
          {"f", "*/*\nTwo lines only"}};
}
}  // namespace

class ShellStatusTest : public QObject {
  Q_OBJECT
private slots:
  void gearLook_data();
  void gearLook();
  void gearFramesFollowTheShading();
  void launcherEntryAndTile();
  void slowIndexAdvice();
  void tipsWhichApply();
  void tipsSchedule();
  void fullDiskAccessOnLinuxIsGranted();
  void fullDiskAccessWaitsForTheGrant();
};

void ShellStatusTest::gearLook_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<int>("total");
  QTest::addColumn<int>("done");
  QTest::addColumn<bool>("invisible");
  QTest::addColumn<int>("percent");  // -1: unchanged
  QTest::addColumn<QString>("tooltip");
  QTest::newRow("idle") << 100 << 0 << 0 << true << -1 << QString();
  QTest::newRow("disk full") << 1 << 0 << 0 << true << -1 << QString();
  // Half of the names are done, yet 0 is expected and not 50: this state shows no fraction.
  QTest::newRow("names") << 200 << 10 << 5 << false << 0 << "Indexing file names…";
  QTest::newRow("contents") << 201 << 1000 << 250 << false << 25 << "Indexing 1,000 files, 250 done";
  // One of three is 33.3 percent and is expected as 34, so the percentage is rounded up.
  QTest::newRow("updating") << 202 << 3 << 1 << false << 34 << "Updating 3 files, 1 done";
  QTest::newRow("finishing") << 203 << 4 << 4 << false << 100 << QString();
  QTest::newRow("busy") << 204 << 0 << 0 << false << 0 << "Processing 0 files, 0 done";
  // The total is raised to 1 before dividing, so there is no division by zero and 1 done gives 100
  // percent. The tooltip still names the real total of 0.
  QTest::newRow("total 0 counts as 1") << 201 << 0 << 1 << false << 100 << "Indexing 0 files, 1 done";
}

void ShellStatusTest::gearLook() {
  QFETCH(int, state);
  QFETCH(int, total);
  QFETCH(int, done);
  QFETCH(bool, invisible);
  QFETCH(int, percent);
  QFETCH(QString, tooltip);
  const ProgressGear::Look look = ProgressGear::lookFor(state, total, done);
  QCOMPARE(look.invisible, invisible);
  // The percentage is optional; a missing one becomes the -1 that the table uses for it.
  QCOMPARE(look.percent.value_or(-1), percent);
  QCOMPARE(look.tooltip, tooltip);
}

// Runs a real gear from hidden to shown and back, calling timer() by hand after each change of the
// figures, and compares how dark its frames are at different percentages.
void ShellStatusTest::gearFramesFollowTheShading() {
  FakeProgress figures;
  QWidget window;
  ProgressGear gear(&window, &figures);
  window.show();
  QVERIFY(gear.isInvisible());
  figures.set(201, 64, 16, 0);
  gear.timer();
  QVERIFY(!gear.isInvisible());
  // 16 of 64 files are a quarter.
  QCOMPARE(gear.shownPercent(), 25);
  QCOMPARE(gear.toolTip(), QString("Indexing 64 files, 16 done"));
  QCOMPARE(ProgressGear::framesForPercent(25).size(), 12);
  // More of the gear is dark with less done.
  auto dark = [](const QPixmap& p) {
    // Counts the pixels that are nearly opaque, with an alpha above 200 of 255; fainter ones are
    // left out. The counts are only compared with each other, so the exact drawing may change.
    const QImage i = p.toImage();
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x) n += qAlpha(i.pixel(x, y)) > 200;
    return n;
  };
  QVERIFY(dark(ProgressGear::framesForPercent(10).front()) > dark(ProgressGear::framesForPercent(90).front()));
  figures.state = 100;
  gear.timer();
  QVERIFY(gear.isInvisible());
}

void ShellStatusTest::launcherEntryAndTile() {
  // Created before the dock, so that it is already listening when the first signal goes out.
  LauncherListener listener;
  FakeProgress figures;
  DockStatus dock(&figures);
  QCOMPARE(dock.refresh(sNow), 15.0);  // idle: every 15 s, nothing shown
  QVERIFY(!dock.tileState().progressVisible);

  figures.set(201, 200, 50, 600);
  // The result is the number of seconds until the next refresh: with indexing under way the dock
  // asks for one every second instead of every fifteen.
  QCOMPARE(dock.refresh(sNow), 1.0);
  QVERIFY(dock.tileState().progressVisible && !dock.tileState().indeterminate);
  // Signals arrive through the event loop, hence the repeated try. The test for an empty list must
  // come first, since back() on an empty list is not allowed.
  QTRY_VERIFY(!listener.updates.isEmpty() && listener.updates.back().value("progress-visible").toBool());
  QCOMPARE(listener.uris.back(), QString("application://quorval-search.desktop"));
  // 50 of 200 files are done, which gives 0.25. The count is what is left to do: 200 - 50 = 150.
  QCOMPARE(listener.updates.back().value("progress").toDouble(), 0.25);
  QCOMPARE(listener.updates.back().value("count").toLongLong(), 150);
  const QImage determinate = dock.tileImage();

  // Total 0 (unknown): the barber pole, and no fraction on the launcher.
  figures.set(201, 0, 10, 600);
  dock.refresh(sNow);
  QVERIFY(dock.tileState().indeterminate);
  // Until the new signal arrives, the last update still holds 0.25. Waiting for 0.0 makes sure
  // that the next line looks at the new one.
  QTRY_COMPARE(listener.updates.back().value("progress").toDouble(), 0.0);
  QVERIFY(listener.updates.back().value("progress-visible").toBool());
  QVERIFY(dock.tileImage() != determinate);

  figures.state = 100;
  dock.refresh(sNow);
  QTRY_VERIFY(!listener.updates.back().value("progress-visible").toBool());
}

// Drives the dock with times of its own choosing. The advice appears when the estimate has stayed
// high for 301 seconds without a break: 7201 counts as high, 7000 does not. The rest checks that
// it closes, comes back and can be silenced.
void ShellStatusTest::slowIndexAdvice() {
  // An entry left by an earlier run could keep the advice from appearing at all.
  UserDefaults::standardUserDefaults().removeObjectForKey("ignoreAlertsDict");
  FakeProgress figures;
  figures.set(201, 100, 1, 7201);
  DockStatus dock(&figures);
  const qint64 t0 = sNow;
  dock.refresh(t0);                          // counting starts
  dock.refresh(t0 + 300);                    // not yet 301 s
  QVERIFY(!dock.adviceAlert());
  figures.remaining = 7000;                  // the estimate drops: the count starts again
  dock.refresh(t0 + 301);
  figures.remaining = 8000;
  dock.refresh(t0 + 302);
  // The count began again at t0 + 302, so 300 seconds have passed here and the advice must stay
  // away. One second later it is due.
  dock.refresh(t0 + 602);
  QVERIFY(!dock.adviceAlert());
  dock.refresh(t0 + 603);
  QVERIFY(dock.adviceAlert());
  QVERIFY(dock.adviceAlert()->isVisible());
  // The estimate follows this text, so only the beginning is compared.
  QVERIFY(dock.adviceAlert()->messageText().startsWith("Your index seems quite slow to build (current estimation: "));
  QCOMPARE(dock.adviceAlert()->informativeText(), QString("Please read our FAQ section “Indexing Large Amounts of Data”."));

  // Indexing ends while it is open: it closes, and may come back later.
  figures.state = 100;
  dock.refresh(t0 + 604);
  QVERIFY(!dock.adviceAlert());
  figures.set(201, 100, 1, 9000);
  dock.refresh(t0 + 1000);
  // The end of indexing also ended the old count. The new one began at t0 + 1000, and 301 seconds
  // later the advice is back.
  dock.refresh(t0 + 1301);
  QVERIFY(dock.adviceAlert());
  // "Continue" with the box ticked: silenced for good.
  dock.adviceAlert()->suppressionButton()->setChecked(true);
  // The box must be ticked before the click: the alert is gone afterwards, and its pointer with
  // it.
  dock.adviceAlert()->buttons().at(1)->click();
  QVERIFY(!dock.adviceAlert());
  const auto ignored = UserDefaults::standardUserDefaults().dictionaryForKey("ignoreAlertsDict");
  QVERIFY(ignored && ignored->count("Do's and don'ts FAQ"));
  QCOMPARE(ignored->at("Do's and don'ts FAQ").AsInteger().value_or(0), 1001);
  // A second dock knows nothing of the first, so its silence must come from the stored defaults.
  // The 1000 seconds are well past the 301 that would otherwise bring up the advice.
  DockStatus later(&figures);
  later.refresh(t0);
  later.refresh(t0 + 1000);
  QVERIFY(!later.adviceAlert());
}

// Of the six tips, "c" is for another product, "e" asks for version 99 and "f" has no message,
// which leaves three. The version that can't be read as a number does not exclude "d".
void ShellStatusTest::tipsWhichApply() {
  Tips tips(TipsData(), "12.0", {"a", "b", "c", "d", "e", "f"});
  QCOMPARE(tips.countRelevantTips(), 3);  // a, b, d
  QString title, message;
  // The two results that are not wanted here are passed as null.
  QVERIFY(tips.parseTip("b", &title, &message, nullptr, nullptr));
  QCOMPARE(title, QString("Second tip"));
  QCOMPARE(message, QString("The second\nmessage."));
  Tips older(TipsData(), "11.4", {"a", "b"});
  QCOMPARE(older.countRelevantTips(), 1);  // "b" needs 12
}

void ShellStatusTest::tipsSchedule() {
  // Must be in place before the first Tips object is made, so that its first launch is recorded in
  // the test's time and not in real time.
  Tips::setClockForTesting(&Now);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey("tips");
  defaults.removeObjectForKey("ignoreAlertsDict");
  {
    // First launch: nothing for a week; on demand at once.
    Tips tips(TipsData(), "12", {"a", "b", "d"});
    tips.showTipAutomatically(false);
    QVERIFY(!tips.tipAlert());
    // One second short of the week: still nothing. The next step reaches the week exactly, and
    // that is enough.
    sNow += Tips::kWeek - 1;
    tips.showTipAutomatically(true);
    QVERIFY(!tips.tipAlert());
    sNow += 1;
    tips.showTipAutomatically(true);
    QVERIFY(tips.tipAlert());
    // The tips come in the order of the key list, so the first one is "a".
    QCOMPARE(tips.currentTipKey(), QString("a"));
    QStringList titles;
    for (QPushButton* b : tips.tipAlert()->buttons()) titles << b->text();
    // The clicks below choose buttons by index, so this order matters to them: 0 closes, 2 puts
    // off and 3 goes on to the next tip.
    QCOMPARE(titles, (QStringList{"Close", "Tell Me How", "Remind Me Later", "Next Tip"}));
    QCOMPARE(tips.tipAlert()->suppressionButton()->text(), QString("Do not show tips on launch"));
    // "Remind Me Later": a week before it comes back at launch.
    tips.tipAlert()->buttons().at(2)->click();
    QVERIFY(!tips.tipAlert());
  }
  {
    // A new object stands for a new launch. What the last one decided can reach it only through
    // the stored defaults.
    Tips tips(TipsData(), "12", {"a"});
    tips.showTipAutomatically(true);
    QVERIFY(!tips.tipAlert());  // put off
    sNow += Tips::kWeek;
    // Its one tip is "a", so closing it leaves nothing unseen for the next block.
    Tips due(TipsData(), "12", {"a"});
    due.showTipAutomatically(true);
    QVERIFY(due.tipAlert());
    due.tipAlert()->buttons().at(0)->click();  // Close: seen
  }
  {
    // Everything seen: the menu command offers to see them again.
    Tips tips(TipsData(), "12", {"a"});
    QStringList asked;
    Alert::setRunHookForTesting([&](Alert& alert) {
      asked << alert.messageText();
      QStringList buttons;
      for (QPushButton* b : alert.buttons()) buttons << b->text();
      asked << buttons.join("|");
      // Answers the question with its first button, after which the tips begin again with "a".
      return int(Alert::FirstButton);  // See Again
    });
    tips.showTipManually();
    Alert::setRunHookForTesting(nullptr);
    QCOMPARE(asked, (QStringList{"You have already seen all the tips", "See Again|Cancel"}));
    QVERIFY(tips.tipAlert());
    QCOMPARE(tips.currentTipKey(), QString("a"));
    // "Do not show tips on launch": the menu still shows them, launch does not.
    tips.tipAlert()->suppressionButton()->setChecked(true);
    int askedAgain = 0;
    Alert::setRunHookForTesting([&](Alert&) {
      ++askedAgain;
      return int(Alert::SecondButton);  // Cancel
    });
    // "a" is the only tip in the list, so there is no next one and the question comes again. This
    // time the hook cancels, and no tip stays open.
    tips.tipAlert()->buttons().at(3)->click();  // Next Tip: none left, so asked again
    Alert::setRunHookForTesting(nullptr);
    QCOMPARE(askedAgain, 1);
    QVERIFY(!tips.tipAlert());
  }
  // "b" has not been shown in this test, so there is a tip to offer; launch stays quiet all the
  // same, and the menu command brings it up.
  Tips fresh(TipsData(), "12", {"b"});
  fresh.showTipAutomatically(true);
  QVERIFY(!fresh.tipAlert());
  fresh.showTipManually();
  QVERIFY(fresh.tipAlert());
  // The clock is shared by all Tips objects, so the test's one is taken out again at the end.
  Tips::setClockForTesting(nullptr);
}

void ShellStatusTest::fullDiskAccessOnLinuxIsGranted() {
  FullDiskAccessHelper helper;
  QSignalSpy checked(&helper, &FullDiskAccessHelper::checked);
  QSignalSpy granted(&helper, &FullDiskAccessHelper::granted);
  int alerts = 0;
  // Counts each alert and answers it with the first button. The count must stay at 0, and an
  // unexpected alert would not block the test.
  Alert::setRunHookForTesting([&](Alert&) { return ++alerts, int(Alert::FirstButton); });
  helper.checkFullDiskAccessForApps({"/usr/bin/quorval-search"});
  // The answer may come only after control has returned to the event loop, so the count is tried
  // repeatedly.
  QTRY_COMPARE(checked.count(), 1);
  QCOMPARE(checked.front().at(0).toBool(), true);
  QVERIFY(checked.front().at(1).toStringList().isEmpty());
  helper.requestFullDiskAccessForApps({"/usr/bin/quorval-search"}, "Quorval needs Full Disk Access", "details");
  QTRY_COMPARE(granted.count(), 1);
  QCOMPARE(alerts, 0);  // nothing to ask
  QVERIFY(!helper.checking());
  Alert::setRunHookForTesting(nullptr);
}

// Replaces the checker with one whose answers the test sets, then plays through refusing,
// accepting, waiting, being granted and cancelling. timer() is called by hand, so each reading
// happens at a known point.
void ShellStatusTest::fullDiskAccessWaitsForTheGrant() {
  struct Fake : FullDiskAccessChecker {
    // The flag says whether the permissions could be read; the list names the applications that
    // still lack access.
    FullDiskAccessChecker::Result result{true, {"/apps/Server"}};
    qint64 time = 10;
    Result check(const QStringList&) override { return result; }
    qint64 storeModificationTime() override { return time; }
  };
  auto owned = std::make_unique<Fake>();
  // The helper takes over ownership, so a plain pointer is kept to change the answers later. It is
  // valid as long as the helper lives.
  Fake* fake = owned.get();
  FullDiskAccessHelper helper(std::move(owned));
  QSignalSpy granted(&helper, &FullDiskAccessHelper::granted);
  // The hook holds this by reference, so setting it anew changes the reply to the next alert
  // without a new hook.
  int answer = Alert::SecondButton;  // "Ignore"
  QStringList buttons;
  Alert::setRunHookForTesting([&](Alert& alert) {
    for (QPushButton* b : alert.buttons()) buttons << b->text();
    return answer;
  });
  helper.requestFullDiskAccessForApps({"/apps/Server"}, "Access needed", "details");
  // Each alert adds its buttons to the list, so the comparison has to come before the second
  // request.
  QCOMPARE(buttons, (QStringList{"Enable Full Disk Access…", "Ignore"}));
  QVERIFY(!helper.checking());
  answer = Alert::FirstButton;
  helper.requestFullDiskAccessForApps({"/apps/Server"}, "Access needed", "details");
  Alert::setRunHookForTesting(nullptr);
  // Choosing to enable access starts the waiting; after "Ignore" there was none.
  QVERIFY(helper.checking());
  helper.timer();
  // The application is still on the missing list, so a tick alone does not count as a grant.
  QCOMPARE(granted.count(), 0);
  fake->result.missing.clear();  // the user granted it
  helper.timer();
  QCOMPARE(granted.count(), 1);
  // Unreadable permissions: the store's change is the grant, once per change.
  fake->result = {false, {"/apps/Server"}};
  helper.timer();
  // With the flag false, the list is no evidence either way, and the store's time is still 10:
  // nothing new to report.
  QCOMPARE(granted.count(), 1);
  fake->time = 11;
  helper.timer();
  helper.timer();
  // The change from 10 to 11 is reported by the first of the two ticks. The second finds the time
  // unchanged, so the total is 2 and not 3.
  QCOMPARE(granted.count(), 2);
  helper.cancel();
  QVERIFY(!helper.checking());
}

// Both the listener and the test class carry Q_OBJECT in this source file, so the .moc include
// below has to supply the meta-object code for the two of them.
QUORVAL_QTEST_MAIN(ShellStatusTest)
#include "ShellStatus_test.moc"
