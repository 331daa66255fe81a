// The check for new versions against a real HTTP server on loopback (Python's http.server
// serving a feed file): a newer version offers its download page and opens it when asked,
// the running version is up to date, a missing feed is an error when the user asked and
// nothing otherwise, and the automatic check runs only when turned on, once a day, and tells
// of a version once. Also what a feed offers.
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/UpdateCheck.h"
#include "toolkit/UserDefaults.h"

namespace {
// Builds a feed with one item for each (version, link) pair, in the order given. Both strings go
// into the XML unescaped, so they must not hold characters such as & or <. An empty version still
// yields an item, with an empty version element.
QByteArray Feed(const QList<QPair<QString, QString>>& items) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>\n";
  for (const auto& [version, link] : items) {
    xml += "<item><title>Quorval Search " + version.toUtf8() + "</title><link>" + link.toUtf8() +
           "</link><sparkle:shortVersionString>" + version.toUtf8() + "</sparkle:shortVersionString></item>\n";
  }
  return xml + "</channel></rss>\n";
}

// While it lives, notes the addresses that QDesktopServices::openUrl is given for https, http and
// file, so no browser starts during a test.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
  UrlRecorder() {
    // Qt calls the handler by its name through the meta-object, so "open" has to stay a slot
    // taking one QUrl.
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    // Handlers are set for the whole process, so they are taken back here before a later test
    // runs.
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
public slots:
  void open(const QUrl& url) { opened << url; }
};
}  // namespace

// One server process serves the whole run, and the tests share a single feed file and request
// list. A test that fetches the feed therefore writes it first, and one that counts requests
// clears mRequests first. Qt Test runs the slots in the order they are declared.
class UpdateCheckTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void newestOffer_data();
  void newestOffer();
  void aNewerVersionOpensItsDownloadPage();
  void upToDateAndErrorsAreToldOnlyWhenAsked();
  void automaticChecksRunWhenOnAndDue();
  void betaFeedIsAsked();
  void aCheckUnderWayEndsQuietlyWithItsOwner();

private:
  void serveFeed(const QByteArray& xml);
  // Runs one check and waits for its end; false when it never ended.
  bool run(UpdateCheck& check, bool userAsked);
  void readServerLog();

  QProcess mServer;
  QString mFolder;
  // Known only once the server has told its port, so it is set at the end of initTestCase().
  QUrl mFeed;
  // The end of the server's log that has no newline yet, kept until the rest of its line arrives.
  QString mLog;
  QStringList mRequests;
};

void UpdateCheckTest::initTestCase() {
  // The version the tests compare feeds with and expect in the request's query; the expected texts
  // repeat it, so they change together.
  QCoreApplication::setApplicationVersion("8.6.2");
  mFolder = qtestsupport::TestRoot() + "/feeds";
  QVERIFY(QDir().mkpath(mFolder));
  mServer.setProgram("python3");
  // Port 0 lets the system choose a free port, so runs side by side do not collide. With -u Python
  // does not buffer its output; otherwise the line naming the port could stay in the pipe's
  // buffer.
  mServer.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", mFolder});
  connect(&mServer, &QProcess::readyReadStandardError, this, &UpdateCheckTest::readServerLog);
  mServer.start();
  QVERIFY(mServer.waitForStarted());
  QRegularExpressionMatch port;
  QString banner;
  // The condition is evaluated again and again, and each pass adds what the server has printed
  // since to the banner. A server that has ended also stops the wait, so a failed start is
  // reported by the next check at once and not after 20 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(
      (port = QRegularExpression("port (\\d+)").match(banner += QString::fromUtf8(mServer.readAllStandardOutput())))
              .hasMatch() ||
          mServer.state() != QProcess::Running,
      20000);
  QVERIFY2(port.hasMatch(), "the feed server did not start");
  mFeed = QUrl(QString("http://127.0.0.1:%1/QVPersonal_appcast").arg(port.captured(1)));
}

void UpdateCheckTest::cleanupTestCase() {
  // The process is asked to end and then waited for, so that mServer is not destroyed while it
  // still runs.
  mServer.terminate();
  mServer.waitForFinished();
}

// The server reads the file anew for each request, so a new feed needs no restart. Truncating
// matters when a shorter feed follows a longer one, and the file is closed on return, before a
// check can ask for it.
void UpdateCheckTest::serveFeed(const QByteArray& xml) {
  QFile file(mFolder + "/QVPersonal_appcast");
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(xml);
}

bool UpdateCheckTest::run(UpdateCheck& check, bool userAsked) {
  // The spy has to exist before the check starts: a check that ended inside the call would
  // otherwise go unseen and the wait would run out.
  QSignalSpy finished(&check, &UpdateCheck::checkFinished);
  if (userAsked) check.checkForUpdates();
  else if (!check.checkInBackgroundIfDue()) return false;
  return finished.count() > 0 || finished.wait(20000);
}

// The paths the server was asked for, as its log gives them.
void UpdateCheckTest::readServerLog() {
  // Output may arrive cut in the middle of a line, so only text up to the last newline is
  // searched. With no newline, lastIndexOf gives -1 and end is 0: nothing is matched or removed,
  // and the text waits for the next call.
  mLog += QString::fromUtf8(mServer.readAllStandardError());
  qsizetype end = mLog.lastIndexOf('\n') + 1;
  for (const QRegularExpressionMatch& m : QRegularExpression("\"GET ([^ ]+) HTTP").globalMatch(mLog.left(end)))
    mRequests << m.captured(1);
  mLog.remove(0, end);
}

void UpdateCheckTest::newestOffer_data() {
  QTest::addColumn<QByteArray>("feed");
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("page");
  const QString page = "https://quorval.example.org/download/";
  // The beta 8.7b2 has to rank below the final 8.7, and the winner stands last, so taking the
  // first newer item would fail.
  QTest::newRow("the greatest of several") << Feed({{"8.6", page + "8.6"}, {"8.7b2", page + "b"}, {"8.7", page + "8.7"}})
                                           << "8.7" << page + "8.7";
  // Version 9.0 is the greater one, but its link is a file address, so the offer falls to 8.6.5.
  QTest::newRow("a page that is not on the web is passed over")
      << Feed({{"9.0", "file:///etc/passwd"}, {"8.6.5", page}}) << "8.6.5" << page;
  // The page offered is the item's link, not the enclosure's url, which names the package itself.
  QTest::newRow("the version as the enclosure's attribute")
      << QByteArray("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                    "<link>https://quorval.example.org/d</link><enclosure url=\"https://quorval.example.org/q.deb\" "
                    "sparkle:version=\"8.8\"/></item></channel></rss>")
      << "8.8" << "https://quorval.example.org/d";
  QTest::newRow("an item without a version") << Feed({{"", page}}) << "" << "";
  QTest::newRow("not a feed") << QByteArray("<html><body>404 <b>Not Found") << "" << "";
}

void UpdateCheckTest::newestOffer() {
  QFETCH(QByteArray, feed);
  QFETCH(QString, version);
  QFETCH(QString, page);
  const std::optional<UpdateCheck::Offer> offer = UpdateCheck::newestOffer(feed);
  // No offer is compared as two empty strings, which is what the last two rows expect.
  QCOMPARE(offer ? offer->version : QString(), version);
  QCOMPARE(offer ? offer->downloadPage.toString() : QString(), page);
}

void UpdateCheckTest::aNewerVersionOpensItsDownloadPage() {
  // Each test that makes an UpdateCheck names defaults of its own, so the time of the last check
  // and the version last told do not pass from one test to another.
  UserDefaults defaults("com.hvnsoft.UpdateCheckTest.newer");
  serveFeed(Feed({{"8.6.1", "https://quorval.example.org/download/old"},
                  {"8.7", "https://quorval.example.org/download/8.7"}}));
  mRequests.clear();
  // Lives across both runs below, so the final comparison also shows that the first answer opened
  // nothing.
  UrlRecorder urls;
  UpdateCheck check(defaults);
  check.setFeedAddress(mFeed);
  {
    qtestsupport::AlertRecorder alerts;
    alerts.answer = Alert::SecondButton;  // Remind Me Later
    QVERIFY(run(check, true));
    QCOMPARE(alerts.messageTexts(), QStringList{"A new version of Quorval Search is available!"});
    QVERIFY(alerts.seen[0].informative.startsWith("Quorval Search 8.7 is now available—you have 8.6.2."));
    QCOMPARE(alerts.buttons[0], (QStringList{"Open Download Page", "Remind Me Later"}));
    QVERIFY(urls.opened.isEmpty());
  }
  // The request names the running version, and nothing else.
  QTRY_COMPARE(mRequests.size(), 1);
  QCOMPARE(QUrl(mRequests[0]).query(), QString("vers=8.6.2"));
  {
    qtestsupport::AlertRecorder alerts;  // Open Download Page
    QVERIFY(run(check, true));
    QCOMPARE(alerts.seen.size(), size_t(1));
  }
  QCOMPARE(urls.opened, QList<QUrl>{QUrl("https://quorval.example.org/download/8.7")});
}

void UpdateCheckTest::upToDateAndErrorsAreToldOnlyWhenAsked() {
  UserDefaults defaults("com.hvnsoft.UpdateCheckTest.told");
  // Without this the automatic runs below would not start and run() would answer false.
  defaults.setBool("VersionCheckingAutomatic", true);
  UpdateCheck check(defaults);
  check.setFeedAddress(mFeed);
  // Neither item is newer: 8.6.2 equals the running version and the beta 8.6b3 ranks below it.
  serveFeed(Feed({{"8.6.2", "https://quorval.example.org/download/"}, {"8.6b3", "https://quorval.example.org/b"}}));
  qtestsupport::AlertRecorder alerts;
  QVERIFY(run(check, true));
  QCOMPARE(alerts.messageTexts(), QStringList{"You’re up-to-date!"});
  QCOMPARE(alerts.seen[0].informative, QString("Quorval Search 8.6.2 is currently the newest version available."));
  alerts.clear();
  // Passes only if the automatic check is still due here, so the user's own check a moment ago
  // must not count as the day's check.
  QVERIFY(run(check, false));
  QVERIFY(alerts.seen.empty());

  // No feed at that address (the server answers 404).
  check.setFeedAddress(QUrl(mFeed.toString() + "_missing"));
  QVERIFY(run(check, true));
  QCOMPARE(alerts.messageTexts(), QStringList{"Update Error!"});
  alerts.clear();
  // The automatic check above has set this time; removing it makes the next one due, so the error
  // path is really taken.
  defaults.removeObjectForKey(UpdateCheck::kLastCheckKey);
  QVERIFY(run(check, false));
  QVERIFY(alerts.seen.empty());
}

void UpdateCheckTest::automaticChecksRunWhenOnAndDue() {
  UserDefaults defaults("com.hvnsoft.UpdateCheckTest.automatic");
  serveFeed(Feed({{"8.7", "https://quorval.example.org/download/8.7"}}));
  UpdateCheck check(defaults);
  check.setFeedAddress(mFeed);
  qtestsupport::AlertRecorder alerts;
  // The second button keeps the download page closed; this test has no UrlRecorder to catch it.
  alerts.answer = Alert::SecondButton;
  mRequests.clear();
  // Off (the default): nothing is asked.
  QVERIFY(!check.checkInBackgroundIfDue());

  defaults.setBool("VersionCheckingAutomatic", true);
  QVERIFY(run(check, false));
  QCOMPARE(alerts.messageTexts(), QStringList{"A new version of Quorval Search is available!"});
  QCOMPARE(defaults.stringForKey(UpdateCheck::kLastNotifiedKey), QString("8.7"));
  // Checked less than a day ago: not again.
  QVERIFY(!check.checkInBackgroundIfDue());
  // The log arrives some time after the answer, hence the polling. One request for three calls:
  // only the middle one was both turned on and due.
  QTRY_COMPARE(mRequests.size(), 1);
  // A day later the same version is not announced twice; a newer one is.
  alerts.clear();
  // Moves the last check back 86400 seconds, exactly 24 hours, in place of waiting; a full day
  // must already count as due.
  defaults.setInteger(UpdateCheck::kLastCheckKey, QDateTime::currentSecsSinceEpoch() - 86400);
  QVERIFY(run(check, false));
  QVERIFY(alerts.seen.empty());
  serveFeed(Feed({{"8.7", "https://quorval.example.org/download/8.7"}, {"8.7.1", "https://quorval.example.org/download/8.7.1"}}));
  defaults.setInteger(UpdateCheck::kLastCheckKey, QDateTime::currentSecsSinceEpoch() - 86400);
  QVERIFY(run(check, false));
  QCOMPARE(alerts.seen.size(), size_t(1));
  QVERIFY(alerts.seen[0].informative.startsWith("Quorval Search 8.7.1 is now available"));
  // The user's own check tells of it again.
  QVERIFY(run(check, true));
  // The list was not cleared after the automatic alert, so the user's check brings it to two
  // although 8.7.1 had been told already.
  QCOMPARE(alerts.seen.size(), size_t(2));
}

void UpdateCheckTest::betaFeedIsAsked() {
  UserDefaults defaults("com.hvnsoft.UpdateCheckTest.beta");
  UpdateCheck check(defaults);
  // No feed address is set here, so this is the built-in one; only the address is built and
  // nothing is sent.
  QCOMPARE(check.requestAddress().toString(),
           QString("https://quorval.example.org/updates/QVPersonal_appcast?vers=8.6.2"));
  // Turned on while the application runs: the next check asks the beta feed.
  defaults.setBool("VersionCheckingBeta", true);
  QCOMPARE(check.requestAddress().toString(),
           QString("https://quorval.example.org/updates/QVPersonal_beta_appcast?vers=8.6.2"));
}

void UpdateCheckTest::aCheckUnderWayEndsQuietlyWithItsOwner() {
  UserDefaults defaults("com.hvnsoft.UpdateCheckTest.quit");
  // Declared outside the block so that it outlives the check and would also note an alert raised
  // while the check is destroyed.
  qtestsupport::AlertRecorder alerts;
  {
    UpdateCheck check(defaults);
    // Gone before the event loop ran again: the request is still under way.
    check.setFeedAddress(QUrl("http://192.0.2.1:9/QVPersonal_appcast"));
    check.checkForUpdates();
  }
  QVERIFY(alerts.seen.empty());
}

QUORVAL_QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheck_test.moc"
