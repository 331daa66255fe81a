// The System Tray pane with the real tray helper (quorval-tray) on the test's own session
// bus: a domain without keys shows the helper switched on (Ctrl, twice) and writes those
// values at once, starting the helper; unticking stops it and ticking starts it again; a
// modifier change rewrites the keys and tells the helper without starting or stopping it.
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include "../../search/tests/LocalIndexFixture.h"
#include "bedrock/CPreferences.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/PreferencePaneQuickLark.h"
#include "settings/QuickLark.h"

class PrefsSignal : public QObject {
  Q_OBJECT
public:
  int count = 0;
public slots:
  void updated() { ++count; }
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
  PreferencePaneQuickLark pane(nullptr);
  pane.load();
  QVERIFY(pane.mainBox()->isChecked());
  QStringList ticked;
  for (const auto& [box, bit] : pane.modifierBoxes())
    if (box->isChecked()) ticked << box->text();
  QCOMPARE(ticked, QStringList{"Ctrl"});
  QCOMPARE(pane.countPopup()->currentData().toInt(), 2);
  auto stored = [] {
    const CPreferences domain(QuickLark::kDomain);
    return QString("%1 %2 %3")
        .arg(domain.GetBool(QuickLark::kEnabledKey).value_or(false))
        .arg(domain.GetInteger(QuickLark::kModifierKeysKey).value_or(-1))
        .arg(domain.GetInteger(QuickLark::kModifierKeysCountKey).value_or(-1));
  };
  QCOMPARE(stored(), QString("1 262144 2"));
  QTRY_VERIFY_WITH_TIMEOUT(QuickLark::isRunning(), 20000);
  QTRY_VERIFY(prefs.count >= 1);

  pane.mainBox()->click();
  QCOMPARE(stored(), QString("0 262144 2"));
  QTRY_VERIFY_WITH_TIMEOUT(!QuickLark::isRunning(), 20000);
  for (const auto& [box, bit] : pane.modifierBoxes()) QVERIFY(!box->isEnabled());

  pane.mainBox()->click();
  QTRY_VERIFY_WITH_TIMEOUT(QuickLark::isRunning(), 20000);
  const int before = prefs.count;
  pane.modifierBoxes()[1].first->click();  // Shift as well
  QCOMPARE(stored(), QString("1 393216 2"));
  QTRY_COMPARE(prefs.count, before + 1);
  QVERIFY(QuickLark::isRunning());
}

QUORVAL_QTEST_MAIN(PreferencesQuickLarkTest)
#include "PreferencesQuickLark_test.moc"
#include "shell/ShellPaths.h"
