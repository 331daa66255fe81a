// The Index pane over the real local indexer: the schedule the indexer holds shows in the
// pane, an apply sends the pane's schedule (read back through the engine), the enabling
// rules of the schedule pop-ups, an indexer that does not answer (stopped) is reported and
// closes the window, the companion's presentation, and the gear's notices of blacklisted
// files (which open the blacklist) and of a full disk.
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>

#include "../../search/tests/LocalIndexFixture.h"
#include "PreferencesTestSupport.h"
#include "SettingsWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVCollections.h"
#include "settings/PreferencePaneFiles.h"
#include "settings/PreferencePaneUpdate.h"
#include "shell/IndexingProgressSource.h"
#include "shell/ProgressGear.h"
#include "shell/SatchelFeatures.h"

using preftest::Named;
using settingstest::PresentsTheCompanion;

namespace {
// Keeps the URLs handed to it.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public slots:
  void openUrl(const QUrl& url) { urls << url; }
};

// The schedule the engine holds after reading the indexer's settings again.
struct Schedule {
  bool enabled = false;
  int32_t day = 0, hour = 0, minute = 0;
  bool operator==(const Schedule& o) const {
    return enabled == o.enabled && day == o.day && hour == o.hour && minute == o.minute;
  }
};

Schedule ReadBack(QVCollectionRef collection) {
  Schedule s;
  if (!QVGetCollectionSettingsWithTimeout(collection, 20)) return {false, -999, -999, -999};
  QVCollectionSettingsGetUpdateSettings(collection, &s.enabled, &s.day, &s.hour, &s.minute);
  return s;
}

// Sends a schedule and waits until the indexer answers with it (the indexer may answer a
// read with an earlier write's settings for a moment after a later write).
bool SetAndWait(QVCollectionRef collection, const Schedule& s) {
  QVCollectionSettingsSetUpdateSettings(collection, s.enabled, s.day, s.hour, s.minute);
  QVSetCollectionSettings(collection);
  return searchtest::WaitFor([&] { return ReadBack(collection) == s; }, 20000);
}

// The last indexer process the engine logged as started.
pid_t LocalIndexerProcess() {
  QFile file(SearchCenterController::logPath());
  if (!file.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression sStarted("local indexer: started, process (\\d+)");
  pid_t pid = 0;
  for (auto it = sStarted.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
    pid = pid_t(it.next().captured(1).toInt());
  return pid;
}

void Choose(QComboBox* popup, int tag) {
  popup->setCurrentIndex(popup->findData(tag));
  emit popup->activated(popup->currentIndex());
}
}  // namespace

namespace QTest {
template <>
char* toString(const Schedule& s) {
  return qstrdup(QString("(%1, %2, %3:%4)").arg(s.enabled).arg(s.day).arg(s.hour).arg(s.minute).toUtf8());
}
}  // namespace QTest

class PreferencesIndexerTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup() { preftest::CloseAndWait(); }
  void theScheduleLoadsAndApplies();
  void enablingRules_data();
  void enablingRules();
  void theLogButtonsOpenTheIndexLogs();
  void aStoppedIndexerIsReported();
  void theIndexPanePresentsTheCompanion();
  void theGearTellsOfTheBlacklistAndAFullDisk();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
};

void PreferencesIndexerTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchLocalIndexer(*mShell);
  QVERIFY(mCollection);
  Preferences::installOpener();
}

void PreferencesIndexerTest::cleanupTestCase() {
  preftest::CloseAndWait();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void PreferencesIndexerTest::theScheduleLoadsAndApplies() {
  QVERIFY(SetAndWait(mCollection, {true, 3, 22, 45}));  // Wednesdays at 22:45

  Preferences* preferences = preftest::Open();
  auto* pane = qobject_cast<PreferencePaneUpdate*>(preferences->switchToPreferencePane("PreferencePaneUpdate"));
  QVERIFY(pane);
  QVERIFY(pane->settingsLoaded());
  QWidget* window = preferences->window();
  QCheckBox* every = Named<QCheckBox>(window, "Update the index automatically");
  QComboBox* day = Named<QComboBox>(window, "When to update");
  QComboBox* hour = Named<QComboBox>(window, "Hour of the update");
  QComboBox* minute = Named<QComboBox>(window, "Minute of the update");
  QVERIFY(every && day && hour && minute);
  QVERIFY(every->isChecked());
  QCOMPARE(day->currentText(), QString("Every Wednesday"));
  QCOMPARE(hour->currentText(), QString("22"));
  QCOMPARE(minute->currentText(), QString("45"));

  Choose(day, -1);
  Choose(hour, 4);
  Choose(minute, 30);
  pane->applyChanges();
  QTRY_COMPARE_WITH_TIMEOUT(ReadBack(mCollection), (Schedule{true, -1, 4, 30}), 20000);

  // Closing the window applies too.
  every->click();
  Choose(day, -120);
  preftest::CloseAndWait();
  QTRY_COMPARE_WITH_TIMEOUT(ReadBack(mCollection), (Schedule{false, -120, 4, 30}), 20000);
}

void PreferencesIndexerTest::enablingRules_data() {
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<int>("day");
  QTest::addColumn<bool>("dayEnabled");
  QTest::addColumn<bool>("timeEnabled");
  QTest::newRow("off") << false << 2 << false << false;
  QTest::newRow("off, every day") << false << -1 << false << false;
  QTest::newRow("every 30 minutes") << true << -30 << true << false;
  QTest::newRow("every day") << true << -1 << true << true;
  QTest::newRow("on Sundays") << true << 0 << true << true;
  QTest::newRow("on Saturdays") << true << 6 << true << true;
}

void PreferencesIndexerTest::enablingRules() {
  QFETCH(bool, enabled);
  QFETCH(int, day);
  QVERIFY(SetAndWait(mCollection, {enabled, day, 3, 0}));
  Preferences* preferences = preftest::Open();
  auto* pane = qobject_cast<PreferencePaneUpdate*>(preferences->switchToPreferencePane("PreferencePaneUpdate"));
  QVERIFY(pane && pane->settingsLoaded());
  QCOMPARE(pane->dayPopup()->currentData().toInt(), day);
  QTEST(pane->dayPopup()->isEnabled(), "dayEnabled");
  QTEST(pane->hourPopup()->isEnabled(), "timeEnabled");
  QTEST(pane->minutePopup()->isEnabled(), "timeEnabled");
  // Flipping the box flips the rule.
  pane->everyBox()->click();
  QCOMPARE(pane->dayPopup()->isEnabled(), !enabled);
  QCOMPARE(pane->hourPopup()->isEnabled(), !enabled && day >= -1);
}

void PreferencesIndexerTest::theLogButtonsOpenTheIndexLogs() {
  // What the desktop is asked to open, heard where QDesktopServices hands file URLs over.
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
  const QString index = SearchCenterController::getMainIndexPathForQVVersion(2);
  QVERIFY(QFile::exists(index + "/QuorvalIndexer.log"));  // the running indexer's own
  for (const char* name : {"QuorvalExtractor-1.log", "QuorvalExtractor-2.log", "QuorvalExtractor-4.log",
                           "QuorvalExtractorFiles-1.log"}) {
    QFile log(index + "/" + name);
    QVERIFY(log.open(QIODevice::WriteOnly));
  }
  Preferences* preferences = preftest::Open();
  preferences->switchToPreferencePane("PreferencePaneUpdate");
  QPushButton* mainLogs = Named<QPushButton>(preferences->window(), "Main Logs");
  QVERIFY(mainLogs && Named<QPushButton>(preferences->window(), "Indexer Log") &&
          Named<QPushButton>(preferences->window(), "All Logs"));
  mainLogs->click();
  auto openedFiles = [&] {
    QStringList names;
    for (const QUrl& url : recorder.urls) names << QFileInfo(url.toLocalFile()).fileName();
    names.sort();
    return names;
  };
  QStringList expected = {"QuorvalExtractor-1.log", "QuorvalExtractor-2.log", "QuorvalIndexer.log"};
  if (QFile::exists(index + "/QuorvalBenchmark.log")) expected << "QuorvalBenchmark.log";
  if (QFile::exists(index + "/QuorvalCrawlerOnly.log")) expected << "QuorvalCrawlerOnly.log";
  expected.sort();
  QCOMPARE(openedFiles(), expected);
  QDesktopServices::unsetUrlHandler("file");
}

void PreferencesIndexerTest::aStoppedIndexerIsReported() {
  QVERIFY(SetAndWait(mCollection, {true, 5, 1, 15}));
  const pid_t indexer = LocalIndexerProcess();
  QVERIFY(indexer > 0);
  QCOMPARE(::kill(indexer, SIGSTOP), 0);
  preftest::AlertRecorder alerts;
  Preferences* preferences = preftest::Open();
  QPointer<Preferences> watched(preferences);
  QPointer<PreferencePaneUpdate> pane =
      qobject_cast<PreferencePaneUpdate*>(preferences->switchToPreferencePane("PreferencePaneUpdate"));
  ::kill(indexer, SIGCONT);
  QVERIFY(pane);
  QVERIFY(!pane->settingsLoaded());
  QCOMPARE(alerts.messages, QStringList{"Can’t contact the indexer / The indexer is busy, please try again later"});
  QTRY_VERIFY(watched.isNull());
  // Nothing of the schedule was written, not even by the close.
  QCOMPARE(ReadBack(mCollection), (Schedule{true, 5, 1, 15}));
  QVERIFY(!pane);
}

void PreferencesIndexerTest::theIndexPanePresentsTheCompanion() {
  Preferences* preferences = preftest::Open();
  PreferencePane* pane = preferences->switchToPreferencePane("PreferencePaneUpdate");
  QVERIFY(pane);
  QVERIFY(PresentsTheCompanion(pane->view(), "About Satchel…"));
}

void PreferencesIndexerTest::theGearTellsOfTheBlacklistAndAFullDisk() {
  // The figures the gear reads, as an indexer would give them.
  struct Figures : IndexingProgressSource {
    int state = 202;
    uint8_t blacklistChanged = 1;
    bool read(QVIndexingProgress& p) override {
      p.state = state;
      p.blacklistChanged = blacklistChanged;
      return true;
    }
  } figures;
  preftest::AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // View Blacklist…
  QWidget bar;
  ProgressGear gear(&bar, &figures);  // reads the figures at once
  QCOMPARE(alerts.messageTexts(), QStringList{"Some files have not been indexed"});
  QCOMPARE(alerts.buttons[0], (QStringList{"OK", "View Blacklist…"}));
  // The preferences open on the Files pane with the blacklist shown.
  Preferences* preferences = Preferences::openedPreferences();
  QVERIFY(preferences && preferences->window()->isVisible());
  QVERIFY(qobject_cast<PreferencePaneFiles*>(preferences->currentPane()));
  QWidget* blacklist = nullptr;
  for (QWidget* w : preferences->window()->findChildren<QWidget*>()) {
    if (w->isWindow() && w->isVisible() && w->windowTitle() == "Blacklist") blacklist = w;
  }
  QVERIFY(blacklist);
  blacklist->close();
  // A full disk is told once, when it becomes full.
  alerts.clear();
  figures.blacklistChanged = 0;
  figures.state = 1;
  gear.timer();
  gear.timer();
  QCOMPARE(alerts.messageTexts(), QStringList{"The disk is almost full."});
  figures.state = 100;
  gear.timer();
  QCOMPARE(alerts.seen.size(), size_t(1));
}

QUORVAL_QTEST_MAIN(PreferencesIndexerTest)
#include "PreferencesIndexer_test.moc"
