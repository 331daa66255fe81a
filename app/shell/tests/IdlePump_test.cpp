// The engine idle pump: requests from engine threads collapse into one pass 10 ms later,
// passes run inside modal dialogs, and command results reach the listeners that asked.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <thread>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/CommandResultListener.h"
#include "shell/EngineIdlePump.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolbelt/ErrorClasses.h"

namespace {
QVCollectionRef Collection(int n) { return reinterpret_cast<QVCollectionRef>(intptr_t(n)); }
QVServerSettingsRef Server(int n) { return reinterpret_cast<QVServerSettingsRef>(intptr_t(n)); }

// A scripted engine: counts idle steps and serves queued command results.
struct FakeEngineQueues {
  int idles = 0;
  qint64 firstIdleAtMs = -1;
  QElapsedTimer clock;
  std::deque<std::tuple<QVCollectionRef, uint32_t, uint8_t>> collectionResults;
  std::deque<std::pair<QVServerSettingsRef, uint32_t>> serverResults;
  bool throwOnIdle = false;

  EngineIdlePump::EngineCalls calls() {
    EngineIdlePump::EngineCalls c;
    c.idle = [this] {
      if (firstIdleAtMs < 0) firstIdleAtMs = clock.elapsed();
      ++idles;
      if (throwOnIdle) throw HierarchicalException(EngineErrors::kClass, 4, 1, 0, "idle");
    };
    c.nextCollectionResult = [this](QVCollectionRef* collection, uint32_t* tag, uint8_t* success) {
      if (collectionResults.empty()) return false;
      std::tie(*collection, *tag, *success) = collectionResults.front();
      collectionResults.pop_front();
      return true;
    };
    c.nextServerResult = [this](QVServerSettingsRef* server, uint32_t* tag) {
      if (serverResults.empty()) return false;
      std::tie(*server, *tag) = serverResults.front();
      serverResults.pop_front();
      return true;
    };
    return c;
  }
};

struct RecordingListener : CommandResultListener {
  std::vector<std::pair<uint32_t, bool>> collections;
  std::vector<uint32_t> servers;
  std::function<void(RecordingListener*)> onCall;
  void listenCollection(QVCollectionRef, uint32_t tag, bool success) override {
    collections.push_back({tag, success});
    if (onCall) onCall(this);
  }
  void listenServer(QVServerSettingsRef, uint32_t tag) override {
    servers.push_back(tag);
    if (onCall) onCall(this);
  }
};
}  // namespace

class IdlePumpTest : public QObject {
  Q_OBJECT
private slots:
  void requestsCloserThan10msCollapseIntoOnePass();
  void passesRunWhileAModalDialogIsOpen();
  void resultsReachTheirListeners();
  void aListenerThatRemovesItselfReceivesNothingMore();
  void anEngineErrorEndsThePassAndIsReported();
};

void IdlePumpTest::requestsCloserThan10msCollapseIntoOnePass() {
  FakeEngineQueues engine;
  EngineIdlePump pump;
  pump.setEngineCalls(engine.calls());
  engine.clock.start();
  // Ten requests within 5 ms, from an engine thread as the engine sends them.
  std::thread requester([&] {
    for (int i = 0; i < 10; ++i) {
      EngineIdlePump::idleCallback(nullptr, &pump);
      std::this_thread::sleep_for(std::chrono::microseconds(400));
    }
  });
  // The main thread turns no event until all ten are in, however slowly a busy machine ran
  // the requester: they are closer than 10 ms as the pump sees them.
  requester.join();
  const qint64 lastRequestMs = engine.clock.elapsed();
  QTRY_COMPARE_WITH_TIMEOUT(engine.idles, 1, 20000);
  QTest::qWait(100);  // time for a second pass, were one due
  QCOMPARE(engine.idles, 1);
  QCOMPARE(pump.passCount(), 1);
  qInfo("ten requests within %lld ms: one pass %lld ms after the first request", lastRequestMs,
        engine.firstIdleAtMs);
  QVERIFY(engine.firstIdleAtMs >= 10);
}

void IdlePumpTest::passesRunWhileAModalDialogIsOpen() {
  FakeEngineQueues engine;
  EngineIdlePump pump;
  pump.setEngineCalls(engine.calls());
  int idlesSeenInsideDialog = -1;
  Alert::setRunHookForTesting(nullptr);
  Alert alert;
  alert.setMessageText("Modal");
  QTimer::singleShot(20, [&] { pump.requestIdle(); });
  // The dialog is closed once the pass has run inside it (or after a ceiling of 20 s).
  QElapsedTimer shown;
  shown.start();
  QTimer look;
  connect(&look, &QTimer::timeout, [&] {
    if (engine.idles == 0 && shown.elapsed() < 20000) return;
    idlesSeenInsideDialog = engine.idles;
    alert.done(Alert::FirstButton);
  });
  look.start(10);
  alert.exec();
  QCOMPARE(idlesSeenInsideDialog, 1);
}

void IdlePumpTest::resultsReachTheirListeners() {
  FakeEngineQueues engine;
  EngineIdlePump pump;
  pump.setEngineCalls(engine.calls());
  RecordingListener first, second, server;
  pump.setCollectionListener(&first, Collection(1), 7);
  pump.setCollectionListener(&second, Collection(1), 7);  // the same handle and tag again
  pump.setServerListener(&server, Server(2), 9);
  engine.collectionResults = {{Collection(1), 99, 1},   // never registered: dropped
                              {Collection(1), 7, 1},    // the first registration
                              {Collection(2), 7, 1}};   // another collection: dropped
  engine.serverResults = {{Server(2), 9}, {Server(2), 9}};
  pump.delayedIdle();
  QCOMPARE(first.collections.size(), size_t(1));
  QCOMPARE(first.collections[0], std::make_pair(uint32_t(7), true));
  QVERIFY(second.collections.empty());
  QCOMPARE(server.servers, std::vector<uint32_t>{9});  // one-shot: the second result is dropped
  engine.collectionResults = {{Collection(1), 7, 0}};
  pump.delayedIdle();
  QCOMPARE(second.collections.size(), size_t(1));
  QCOMPARE(second.collections[0], std::make_pair(uint32_t(7), false));
  QCOMPARE(first.collections.size(), size_t(1));
}

void IdlePumpTest::aListenerThatRemovesItselfReceivesNothingMore() {
  FakeEngineQueues engine;
  EngineIdlePump pump;
  pump.setEngineCalls(engine.calls());
  RecordingListener quitter, other;
  for (uint32_t tag : {1u, 2u, 3u}) pump.setCollectionListener(&quitter, Collection(1), tag);
  pump.setCollectionListener(&other, Collection(1), 2);
  quitter.onCall = [&](RecordingListener* self) {
    pump.removeCollectionListener(self);
    // Registering from inside a call works too.
    pump.setServerListener(&other, Server(5), 50);
  };
  engine.collectionResults = {{Collection(1), 1, 1}, {Collection(1), 2, 1}, {Collection(1), 3, 1}};
  engine.serverResults = {{Server(5), 50}};
  pump.delayedIdle();
  QCOMPARE(quitter.collections.size(), size_t(1));
  QCOMPARE(other.collections.size(), size_t(1));
  QCOMPARE(other.collections[0].first, 2u);
  QCOMPARE(other.servers, std::vector<uint32_t>{50});
}

void IdlePumpTest::anEngineErrorEndsThePassAndIsReported() {
  FakeEngineQueues engine;
  EngineIdlePump pump;
  pump.setEngineCalls(engine.calls());
  RecordingListener listener;
  pump.setCollectionListener(&listener, Collection(1), 1);
  engine.collectionResults = {{Collection(1), 1, 1}};
  engine.throwOnIdle = true;
  int reported = 0;
  QObject::connect(&pump, &EngineIdlePump::passFailed, [&](const HierarchicalException& e) {
    ++reported;
    QVERIFY(e.FindLevel(EngineErrors::kClass, 4));
  });
  pump.delayedIdle();
  QCOMPARE(reported, 1);
  QVERIFY(listener.collections.empty());
  // The result stayed in the engine for the next pass.
  engine.throwOnIdle = false;
  pump.delayedIdle();
  QCOMPARE(listener.collections.size(), size_t(1));
}

QUORVAL_QTEST_MAIN(IdlePumpTest)
#include "IdlePump_test.moc"
