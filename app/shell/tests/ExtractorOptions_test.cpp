// The extractor options and the troubleshooting dialog: values of earlier versions moved
// from the application domains into the shared one (where the crawler reads them), the boxes
// as the shared domain sets them, what OK writes and Cancel keeps, and the troubleshooting
// dialog's steps in order (its extractor step opens the options dialog, its benchmark box
// stays hidden, its report step writes the request and, with no report program installed,
// says where the logs are).
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QTest>
#include <QTimer>

#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/FirstAid.h"
#include "shell/OtherMDICtrl.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/UserDefaults.h"

namespace {
using Kind = CPropertyList::Kind;

UserDefaults& App() { return UserDefaults::standardUserDefaults(); }
UserDefaults& Shared() { return UserDefaults::sharedUserDefaults(); }

void ClearAll() {
  UserDefaults pro("com.hvnsoft.QuorvalPro");
  for (const char* key : {"DisabledMDImporters", "PreferAntiword", "PreferGumbo", "PreferMailCore",
                          "PlainTextFileLimitMB", "PlainTextPreferredEncodings", "PreferXpdf", "Benchmark",
                          "rebuildIndexAtStartup"}) {
    App().removeObjectForKey(key);
    Shared().removeObjectForKey(key);
    pro.removeObjectForKey(key);
  }
}

// Answers the next modal window named `name` with `act`, then accepts it (unless `act`
// closed it).
void WhenModal(const QString& name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
    if (modal->isVisible()) QMetaObject::invokeMethod(modal, "accept");
  });
  timer->start();
}
}  // namespace

class ExtractorOptionsTest : public QObject {
  Q_OBJECT
private slots:
  void init() { ClearAll(); }
  void valuesMoveToTheSharedDomain();
  void plainTextBox_data();
  void plainTextBox();
  void okWritesAndCancelKeepsTheMoves();
  void troubleshootingStepsInOrder();
  void theReportStepWithoutItsHelperSaysWhereTheLogsAre();
};

void ExtractorOptionsTest::valuesMoveToTheSharedDomain() {
  // The application's value wins over the shared one, and leaves the application's domain.
  App().setBool("PreferGumbo", true);
  Shared().setBool("PreferGumbo", false);
  UserDefaults("com.hvnsoft.QuorvalPro").setBool("PreferGumbo", false);
  std::optional<CPropertyList> value = OtherMDICtrl::mutableCopySharedUserDefaultObjectForKey("PreferGumbo", Kind::kBool);
  QVERIFY(value && value->AsBool() == true);
  QVERIFY(!App().objectForKey("PreferGumbo"));
  QCOMPARE(Shared().boolForKey("PreferGumbo"), true);
  // Else the other edition's.
  UserDefaults("com.hvnsoft.QuorvalPro").setBool("PreferXpdf", true);
  QVERIFY(OtherMDICtrl::mutableCopySharedUserDefaultObjectForKey("PreferXpdf", Kind::kBool));
  QVERIFY(!UserDefaults("com.hvnsoft.QuorvalPro").objectForKey("PreferXpdf"));
  QCOMPARE(Shared().boolForKey("PreferXpdf"), true);
  // A value of another kind is moved all the same, and counts as absent.
  App().setString("PreferAntiword", "YES");
  const std::optional<CPropertyList> fallback = CPropertyList::Bool(false);
  value = OtherMDICtrl::mutableCopySharedUserDefaultObjectForKey("PreferAntiword", Kind::kBool, fallback);
  QVERIFY(value && value->AsBool() == false);
  QVERIFY(!App().objectForKey("PreferAntiword"));
  QCOMPARE(Shared().stringForKey("PreferAntiword"), QString("YES"));
}

void ExtractorOptionsTest::plainTextBox_data() {
  QTest::addColumn<QVariant>("limit");      // invalid: absent
  QTest::addColumn<QVariant>("encodings");  // invalid: absent
  QTest::addColumn<bool>("checkedAfterLoad");
  QTest::addColumn<bool>("turnOn");
  QTest::addColumn<QVariant>("limitAfterSave");
  QTest::newRow("none, turned on: 10 MB") << QVariant() << QVariant() << false << true << QVariant(10);
  QTest::newRow("none, left off") << QVariant() << QVariant() << false << false << QVariant();
  QTest::newRow("a limit stays") << QVariant(3) << QVariant() << true << true << QVariant(3);
  QTest::newRow("encodings alone: no limit added") << QVariant() << QVariant("utf-8") << true << true << QVariant();
  QTest::newRow("turned off: both go") << QVariant(3) << QVariant("utf-8") << true << false << QVariant();
}

void ExtractorOptionsTest::plainTextBox() {
  QFETCH(QVariant, limit);
  QFETCH(QVariant, encodings);
  QFETCH(bool, checkedAfterLoad);
  QFETCH(bool, turnOn);
  QFETCH(QVariant, limitAfterSave);
  if (limit.isValid()) Shared().setInteger("PlainTextFileLimitMB", limit.toInt());
  if (encodings.isValid()) Shared().setString("PlainTextPreferredEncodings", encodings.toString());
  OtherMDICtrl dialog;
  dialog.load();
  QCOMPARE(dialog.preferBuiltinTextBox()->isChecked(), checkedAfterLoad);
  dialog.preferBuiltinTextBox()->setChecked(turnOn);
  dialog.save();
  QCOMPARE(Shared().objectForKey("PlainTextFileLimitMB").has_value(), limitAfterSave.isValid());
  if (limitAfterSave.isValid()) QCOMPARE(Shared().integerForKey("PlainTextFileLimitMB"), limitAfterSave.toInt());
  QCOMPARE(Shared().objectForKey("PlainTextPreferredEncodings").has_value(), turnOn && encodings.isValid());
}

void ExtractorOptionsTest::okWritesAndCancelKeepsTheMoves() {
  Shared().setStringArray("DisabledMDImporters", {"Ziplight"});
  App().setBool("PreferAntiword", true);
  Shared().setBool("PreferMailCore", true);
  // Cancel: the move stays, nothing else is written.
  WhenModal("OtherMDImporters", [](QWidget* window) {
    auto* dialog = static_cast<OtherMDICtrl*>(window);
    QVERIFY(dialog->preferAntiwordBox()->isChecked());
    QVERIFY(dialog->preferMailCoreBox()->isChecked());
    dialog->preferGumboBox()->setChecked(true);
    QMetaObject::invokeMethod(dialog, "reject");
  });
  OtherMDICtrl::run();
  QVERIFY(!App().objectForKey("PreferAntiword"));
  QCOMPARE(Shared().boolForKey("PreferAntiword"), true);
  QVERIFY(!Shared().objectForKey("PreferGumbo"));
  // OK: a ticked box stores YES, an unticked one removes its key; the importers stay.
  WhenModal("OtherMDImporters", [](QWidget* window) {
    auto* dialog = static_cast<OtherMDICtrl*>(window);
    dialog->preferMailCoreBox()->setChecked(false);
    dialog->preferXpdfBox()->setChecked(true);
  });
  OtherMDICtrl::run();
  QCOMPARE(Shared().boolForKey("PreferAntiword"), true);
  QVERIFY(!Shared().objectForKey("PreferMailCore"));
  QCOMPARE(Shared().boolForKey("PreferXpdf"), true);
  QCOMPARE(Shared().stringArrayForKey("DisabledMDImporters"), QStringList{"Ziplight"});
}

void ExtractorOptionsTest::troubleshootingStepsInOrder() {
  FirstAid dialog;
  dialog.show();
  QVERIFY(!dialog.benchmarkGroup()->isVisible());
  QVERIFY(dialog.extractorOptionsBox()->isVisible());
  // Nothing ticked: nothing happens.
  dialog.apply();
  QVERIFY(!App().objectForKey("rebuildIndexAtStartup"));
  dialog.extractorOptionsBox()->setChecked(true);
  dialog.rebuildBox()->setChecked(true);
  dialog.benchmarkBox()->setChecked(true);
  bool optionsShown = false;
  WhenModal("OtherMDImporters", [&](QWidget* window) {
    optionsShown = true;
    // The rebuild is asked after the options dialog.
    QVERIFY(!App().objectForKey("rebuildIndexAtStartup"));
    static_cast<OtherMDICtrl*>(window)->preferGumboBox()->setChecked(true);
  });
  dialog.apply();
  QVERIFY(optionsShown);
  QCOMPARE(Shared().boolForKey("PreferGumbo"), true);
  QCOMPARE(App().boolForKey("rebuildIndexAtStartup"), true);
  QCOMPARE(App().stringForKey("Benchmark"), QString("yes"));
}

void ExtractorOptionsTest::theReportStepWithoutItsHelperSaysWhereTheLogsAre() {
  SearchCenterController shell;
  qtestsupport::AlertRecorder alerts;
  alerts.answer = Alert::FirstButton;
  FirstAid dialog;
  dialog.reportBox()->setChecked(true);
  dialog.apply();
  // The request is written for the helper all the same: the agents to quit, the title.
  UserDefaults report("com.hvnsoft.quorvalreport");
  report.synchronize();
  QCOMPARE(report.boolForKey("quitApp"), false);
  QCOMPARE(report.boolForKey("quitAgents"), true);
  QCOMPARE(report.stringForKey("reportAlertTitle"), QString("FirstAid"));
  QVERIFY(!report.stringForKey("relaunchAppName").isEmpty());
  QCOMPARE(alerts.messageTexts(), QStringList{"The report could not be sent"});
  QVERIFY(alerts.seen[0].informative.contains(QFileInfo(ShellPaths::logPath()).path()));
  QCOMPARE(alerts.buttons[0], (QStringList{"OK", "Show Logs"}));
}

QUORVAL_QTEST_MAIN(ExtractorOptionsTest)
#include "ExtractorOptions_test.moc"
