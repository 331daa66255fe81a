// The System Tray pane with the real tray helper (quorval-tray) on the test's own session
// bus: a domain without keys shows the helper switched on (Ctrl, twice) and writes those
// values, starting the helper; unticking stops it and ticking starts it again; a modifier
// change rewrites the keys and tells the helper without starting or stopping it. Each change
// of the pane is one write of the domain, off the main thread, and the helper hears of it
// once the file holds it.
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "../../search/tests/LocalIndexFixture.h"
#include "bedrock/CPreferences.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/PreferencePaneQuickLark.h"
#include "settings/QuickLark.h"

namespace {
// The helper's keys as its file holds them now, read as the helper reads them.
QString Stored() {
  const CPreferences domain(QuickLark::kDomain);
  return QString("%1 %2 %3")
      .arg(domain.GetBool(QuickLark::kEnabledKey).value_or(false))
      .arg(domain.GetInteger(QuickLark::kModifierKeysKey).value_or(-1))
      .arg(domain.GetInteger(QuickLark::kModifierKeysCountKey).value_or(-1));
}

// Counts the writes of the helper's domain, and those made on the main thread; a write can be
// held before its rename until it is let go.
class DomainWrites {
public:
  DomainWrites() {
    CPreferences::SetBeforeRenameHookForTest([this](const std::string& temp) {
      if (temp.find(std::string("/") + QuickLark::kDomain + ".plist.tmp-") == std::string::npos) return;
      ++mWrites;
      if (QThread::currentThread() == qApp->thread()) ++mOnMainThread;
      while (mHold) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the test lets it go
    });
  }
  ~DomainWrites() { CPreferences::SetBeforeRenameHookForTest(nullptr); }
  int writes() const { return mWrites; }
  int onMainThread() const { return mOnMainThread; }
  void hold(bool held) { mHold = held; }

private:
  std::atomic<int> mWrites{0}, mOnMainThread{0};
  std::atomic<bool> mHold{false};
};
}  // namespace

// What the file held each time the helper was told of a change.
class PrefsSignal : public QObject {
  Q_OBJECT
public:
  QStringList heard;
public slots:
  void updated() { heard << Stored(); }
};

class PreferencesQuickLarkTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { ShellPaths::setHelperProgramFolder(QUORVAL_BIN_DIR); }
  void cleanupTestCase() {
    QuickLark::stop();
    QTRY_VERIFY(!QuickLark::isRunning());
  }
  void thePaneStartsAndStopsTheHelper();
};

void PreferencesQuickLarkTest::thePaneStartsAndStopsTheHelper() {
  PrefsSignal prefs;
  QVERIFY(QDBusConnection::sessionBus().connect(QString(), QuickLark::kPath, QuickLark::kInterface,
                                                QuickLark::kPrefsUpdated, &prefs, SLOT(updated())));
  QVERIFY(!QuickLark::isRunning());
  DomainWrites writes;
  PreferencePaneQuickLark pane(nullptr);
  pane.load();
  QVERIFY(pane.mainBox()->isChecked());
  QStringList ticked;
  for (const auto& [box, bit] : pane.modifierBoxes())
    if (box->isChecked()) ticked << box->text();
  QCOMPARE(ticked, QStringList{"Ctrl"});
  QCOMPARE(pane.countPopup()->currentData().toInt(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(prefs.heard.size(), 1, 20000);
  QCOMPARE(prefs.heard.back(), QString("1 262144 2"));
  QCOMPARE(writes.writes(), 1);  // the three keys together
  QTRY_VERIFY_WITH_TIMEOUT(QuickLark::isRunning(), 20000);

  pane.mainBox()->click();
  QTRY_COMPARE_WITH_TIMEOUT(prefs.heard.size(), 2, 20000);
  QCOMPARE(prefs.heard.back(), QString("0 262144 2"));
  QCOMPARE(writes.writes(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(!QuickLark::isRunning(), 20000);
  for (const auto& [box, bit] : pane.modifierBoxes()) QVERIFY(!box->isEnabled());

  pane.mainBox()->click();
  QTRY_VERIFY_WITH_TIMEOUT(QuickLark::isRunning(), 20000);
  const int before = prefs.heard.size();
  pane.modifierBoxes()[1].first->click();  // Shift as well
  QTRY_COMPARE_WITH_TIMEOUT(prefs.heard.size(), before + 1, 20000);
  QCOMPARE(prefs.heard.back(), QString("1 393216 2"));
  QCOMPARE(writes.writes(), 4);

  // A change made while the one before is being written: the helper is told once, when the
  // file holds both.
  writes.hold(true);
  pane.modifierBoxes()[3].first->click();  // Alt
  QTRY_COMPARE_WITH_TIMEOUT(writes.writes(), 5, 20000);
  pane.countPopup()->setCurrentIndex(pane.countPopup()->findData(3));
  emit pane.countPopup()->activated(pane.countPopup()->currentIndex());
  writes.hold(false);
  QTRY_COMPARE_WITH_TIMEOUT(writes.writes(), 6, 20000);
  QTRY_COMPARE_WITH_TIMEOUT(prefs.heard.size(), before + 2, 20000);
  QCOMPARE(prefs.heard.back(), QString("1 917504 3"));
  QTest::qWait(300);  // nothing to wait for: the check is that no other message follows
  QCOMPARE(prefs.heard.size(), before + 2);
  QCOMPARE(writes.onMainThread(), 0);
  QVERIFY(QuickLark::isRunning());
}

QUORVAL_QTEST_MAIN(PreferencesQuickLarkTest)
#include "PreferencesQuickLark_test.moc"
#include "shell/ShellPaths.h"
