// The application as a user starts it, under pressure: a remembered server that answers the
// index-info question with a decompression bomb (23 KB of zstd, 240 MB of "<b/>") does not
// hold up its start (its first D-Bus answer comes at once: the time is printed), and a burst
// of 1,000 scripted searches sent at once over D-Bus is answered call by call, the
// application's memory printed and bounded (the one window of such a burst over a real index
// is shown by the search library's ScriptedBurst test).
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "bedrock/CDataCompressionServices.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "qtestsupport/ProcessStatus.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/ScriptingInterface.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/UserDefaults.h"

namespace {

// A server that answers the greeting as an indexer does, then "GetIndexInfo" with the bomb.
class BombServer {
 public:
  BombServer() {
    std::string text = "<QuorvalQueryResult><IndexInfo><Tag>1</Tag>";
    const size_t units = size_t(60) << 20;
    text.reserve(text.size() + units * 4 + 64);
    for (size_t i = 0; i < units; ++i) text += "<b/>";
    text += "</IndexInfo></QuorvalQueryResult>";
    mBody = CDataCompressionServices::Compress(CDataCompressor::kZstd, text);
    mXMLLength = text.size();
    mPort = mListener.Listen(false, 0, 0, 4);
    mThread = std::thread([this] { Serve(); });
  }
  ~BombServer() {
    mStop = true;
    mListener.Interrupt();
    mListener.Close();
    mThread.join();
  }
  uint16_t port() const { return mPort; }
  size_t bodySize() const { return mBody.size(); }
  int bombsSent() const { return mSent; }

 private:
  void Serve() {
    while (!mStop) {
      std::unique_ptr<CNetConnection> peer;
      try {
        peer.reset(mListener.Accept(0));
        std::string line;
        peer->ReadLine(line, 10);  // the greeting
        peer->Write(std::string("Welcome to Quorval\n4.2\n"), 10);
        peer->ReadLine(line, 10);  // a document's header: its body follows
        for (;;) {
          CDataCompressor decompressor;
          XMLHelperFreeRead(*peer, line);
          peer->Write("QVXML/1 2 " + std::to_string(mBody.size()) + " " +
                          std::to_string(mXMLLength) + "\n" + mBody,
                      10);
          ++mSent;
          peer->ReadLine(line, 30);  // until the application hangs up
        }
      } catch (...) {
      }
    }
  }
  // Reads the body a header line announced (its plain length is its third field).
  static void XMLHelperFreeRead(CNetConnection& c, const std::string& header) {
    size_t at = header.find(' ', header.find(' ') + 1);
    const size_t length = std::stoul(header.substr(at + 1));
    std::string body(length, '\0');
    c.Read(body.data(), length, 10);
  }

  std::string mBody;
  size_t mXMLLength = 0;
  CNetConnection mListener;
  uint16_t mPort = 0;
  std::atomic<bool> mStop{false};
  std::atomic<int> mSent{0};
  std::thread mThread;
};

}  // namespace

class StartUnderPressureTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void aRememberedBombServerDoesNotHoldUpTheStart();
  void aBurstOfScriptedSearchesIsAnsweredCallByCall();

 private:
  QDBusInterface* scripting();
  std::unique_ptr<BombServer> mServer;
  QProcess mApp;
  std::unique_ptr<QDBusInterface> mScripting;
};

void StartUnderPressureTest::initTestCase() {
  mServer = std::make_unique<BombServer>();
  QVERIFY(mServer->bodySize() < 64 * 1024);
  UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
  QVERIFY(UserDefaults::standardUserDefaults().flush());  // the application started below reads it
  QFile settings(ShellPaths::searchCenterSettingsPath());
  QVERIFY(settings.open(QIODevice::WriteOnly));
  settings.write(QString("<QuorvalSearchCenterSettings><Version>1</Version><Server><Host>127.0.0.1"
                         "</Host><Port>%1</Port><DisplayName>Remembered</DisplayName><AutoConnect>"
                         "true</AutoConnect></Server></QuorvalSearchCenterSettings>")
                     .arg(mServer->port())
                     .toUtf8());
  settings.close();
}

void StartUnderPressureTest::cleanupTestCase() {
  mScripting.reset();
  if (mApp.state() != QProcess::NotRunning) {
    mApp.terminate();
    if (!mApp.waitForFinished(10000)) {
      mApp.kill();
      mApp.waitForFinished(5000);
    }
  }
  mServer.reset();
}

QDBusInterface* StartUnderPressureTest::scripting() {
  if (!mScripting) {
    mScripting = std::make_unique<QDBusInterface>(
        ScriptingInterface::kService, ScriptingInterface::kPath, ScriptingInterface::kInterface,
        QDBusConnection::sessionBus());
    // A burst is answered in order: the last of 1,000 calls may wait longer than the bus's
    // default 25 s on a busy machine.
    mScripting->setTimeout(120000);
  }
  return mScripting.get();
}

void StartUnderPressureTest::aRememberedBombServerDoesNotHoldUpTheStart() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  mApp.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  mApp.start(QString(QUORVAL_BIN_DIR) + "/quorval-search", {});
  QVERIFY(mApp.waitForStarted(10000));
  // The first call that the application itself answers (before it is on the bus, the bus
  // answers that the name is unknown).
  bool answered = false;
  while (!answered && clock.elapsed() < 60000 && mApp.state() == QProcess::Running) {
    QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(ScriptingInterface::kService, ScriptingInterface::kPath,
                                       ScriptingInterface::kInterface, "UpdateAll"),
        QDBus::Block, 1000);
    answered = reply.type() == QDBusMessage::ReplyMessage;
    if (!answered) QTest::qWait(20);
  }
  const qint64 firstAnswer = clock.elapsed();
  QVERIFY(answered);
  std::printf("[ start ] first D-Bus answer %lld ms after the launch; RSS %zu MB\n",
              (long long)firstAnswer, qtestsupport::StatusKB(mApp.processId(), "VmRSS:") / 1024);
  // The remembered server was asked and dropped for its answer.
  QTRY_VERIFY_WITH_TIMEOUT(mServer->bombsSent() >= 1, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(
      [] {
        QFile log(ShellPaths::logPath());
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("reason 4");
      }(),
      20000);
  QVERIFY(qtestsupport::StatusKB(mApp.processId(), "VmHWM:") < 200 * 1024);
}

void StartUnderPressureTest::aBurstOfScriptedSearchesIsAnsweredCallByCall() {
  QVERIFY(mApp.state() == QProcess::Running);
  const qint64 pid = mApp.processId();
  const size_t before = qtestsupport::StatusKB(pid, "VmRSS:");
  constexpr int kCalls = 1000;
  std::vector<QDBusPendingCall> calls;
  calls.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    calls.push_back(scripting()->asyncCall(
        "SearchText", QVariant::fromValue(QDBusVariant(QString("word%1").arg(i)))));
  }
  int finished = 0;
  for (int waited = 0; waited < 120000; waited += 50) {
    finished = 0;
    for (const QDBusPendingCall& c : calls) finished += c.isFinished();
    if (finished == kCalls) break;
    QTest::qWait(50);
  }
  QCOMPARE(finished, kCalls);
  int errors = 0;
  QString firstError;
  for (const QDBusPendingCall& c : calls) {
    QDBusPendingReply<QString> reply = c;
    if (reply.isError() || !reply.value().isEmpty()) {
      if (errors++ == 0) firstError = reply.isError() ? reply.error().message() : reply.value();
    }
  }
  QVERIFY2(errors == 0,
           qPrintable(QString("%1 errors, the first: %2").arg(errors).arg(firstError)));
  const size_t after = qtestsupport::StatusKB(pid, "VmRSS:");
  const size_t peak = qtestsupport::StatusKB(pid, "VmHWM:");
  std::printf(
      "[ burst ] %d SearchText calls answered; RSS %zu MB before, %zu MB after, peak %zu MB\n",
      kCalls, before / 1024, after / 1024, peak / 1024);
  QVERIFY(after < before + 100 * 1024);
}

QUORVAL_QTEST_MAIN(StartUnderPressureTest)
#include "StartUnderPressure_test.moc"
