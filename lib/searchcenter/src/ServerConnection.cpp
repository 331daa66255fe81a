/*
 * Runs one session with an indexer on its own thread. Run launches a local indexer if the plan
 * asks for it, then Session connects, asks for the index info, logs in and exchanges documents
 * until it is stopped or something fails. That order matters: the index info tells whether a login
 * is needed and brings the challenge key for it. Failures travel as exceptions to Run, which turns
 * them into a reason and reports the end. Everything learned goes to the search center under the
 * engine lock, while the shared control brings stop requests and outgoing commands in.
 */
#include "ServerConnection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "AdminChannel.h"
#include "ConnectionControl.h"
#include "EngineLink.h"
#include "LoginStore.h"
#include "ReasonCodes.h"
#include "ReplyLedger.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/StarterSettingsFile.h"

namespace QP = QuorvalProtocol;

namespace {

// Each question carries its own tag and AwaitQueryReply accepts only a reply with the same one, so
// the values must differ from each other and from 0, which stands for a reply without a tag.
constexpr int32_t kIndexInfoTag = 1;
constexpr int32_t kLoginTag = 2;
constexpr int32_t kQuitTag = 3;
// Idle reading waits up to 20 milliseconds for data to appear, then up to one second for the whole
// header line.
constexpr int kIdleWaitSeconds = 1;
constexpr int kIdleWaitMilliseconds = 20;
// Answers to the handshake's own questions ("IndexInfo", "LoginResult") are a few elements.
constexpr size_t kHandshakeReplyBytes = 16 * 1024;
constexpr size_t kHandshakeReplyTags = 256;

// The reason travels inside the exception up to Run, which passes the exception to ReasonCodes to
// choose what is reported.
[[noreturn]] void ThrowProtocol(QVDisconnectReason reason, const char* what) {
  throw HierarchicalException(EngineErrors::kClass, EngineErrors::kProtocol, 0, reason, what);
}

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1" ||
         host.rfind("127.", 0) == 0 || host == "::ffff:127.0.0.1";
}

// Gives an empty text rather than null, so callers can make a std::string of the result without a
// check.
const char* ElementName(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

// Reports into the center, when there still is one.
template <typename F>
void Report(EngineLink& link, F&& f) {
  // The test for the center and the call happen under one lock, and f runs with that lock held, so
  // it should stay short.
  StMutexLocker lock(link.lock);
  if (link.center) f(*link.center);
}

void LogLine(void* context, const char* line) {
  Report(*static_cast<EngineLink*>(context), [&](SearchCenter& c) { c.Log("%s", line); });
}

}  // namespace

// Creates the thread object and starts it. On a failed start the object is deleted here, since its
// thread will not run, and the exception goes on with a level added.
void ServerConnection::Start(EngineLink& link, std::shared_ptr<ConnectionControl> control,
                             SessionPlan plan) {
  CThread** slot = link.NewSlot();
  auto* thread = new ServerConnection(slot, link, std::move(control), std::move(plan));
  *slot = thread;
  try {
    // Named in full because the static Start of this class hides the one of the base class.
    thread->CThread::Start();
  } catch (const HierarchicalException& e) {
    *slot = nullptr;
    delete thread;
    throw HierarchicalException(e).AddLevel(EngineErrors::kClass, EngineErrors::kThreadStart, 2);
  }
}

ServerConnection::ServerConnection(CThread** slot, EngineLink& link,
                                   std::shared_ptr<ConnectionControl> control, SessionPlan plan)
    : CThread(slot, &link.lock), mLink(link), mControl(std::move(control)), mPlan(std::move(plan)) {
  SetName(mPlan.local ? "QVLocalIndexer" : "QVConnection");
}

ServerConnection::~ServerConnection() {
  std::fill(mPlan.password.begin(), mPlan.password.end(), '\0');
}

// The body of the thread. Every way out reports exactly once, through Ended or LaunchFailed, since
// the center clears the source's control on those reports and could not connect again without one.
void ServerConnection::Run() {
  if (mPlan.launch) {
    LocalIndexerLaunch launcher;
    const LocalIndexerLaunch::Outcome outcome =
        launcher.Run(*mPlan.launch, mControl->stop, mPlan.launchTimeout, &LogLine, &mLink);
    // Tested before the launch result, so that a launch broken off by a stop is reported as a
    // stopped session and not as a failed launch.
    if (mControl->stop) {
      Report(mLink,
             [&](SearchCenter& c) { c.Sessions().Ended(mPlan.server, mPlan.index, 0, true, false); });
      return;
    }
    if (outcome.error != kQVErrorNone) {
      Report(mLink, [&](SearchCenter& c) {
        c.Sessions().LaunchFailed(mPlan.server, mPlan.index, outcome.error);
      });
      return;
    }
    // The launch decides the port and the login key, so both replace or complete the plan before
    // Session connects.
    mPid = outcome.pid;
    mPlan.port = outcome.queryPort;
    mLocalLoginKey = outcome.localLoginKey;
    Report(mLink, [&](SearchCenter& c) {
      c.Sessions().Launched(mPlan.server, mPlan.index, mPid, mPlan.port);
    });
  }
  // Passed by reference, so its value survives an exception out of Session and still tells whether
  // the login had been reached.
  bool established = false;
  QVDisconnectReason reason = kQVReasonNone;
  try {
    Session(established);
  } catch (const HierarchicalException& e) {
    // After a stop or a quit the connection is expected to break, so the error is neither logged
    // nor given as a reason.
    if (!mControl->stop && !mControl->quitting) {
      reason = ReasonCodes::ForConnectionFault(e, established);
      // When the indexer has died, the network error is only the consequence, so the missing
      // process becomes the reason.
      if (mPlan.local && LocalProcessGone()) reason = kQVReasonProcessDisconnected;
      const std::string lines = e.LevelLines();
      Report(mLink, [&](SearchCenter& c) {
        c.Log("connection to %s:%u ended, reason %d\n%s", mPlan.host.c_str(), unsigned(mPlan.port),
              int(reason), lines.c_str());
      });
    }
  } catch (...) {
    if (!mControl->stop && !mControl->quitting) reason = kQVReasonProtocolError;
  }
  // Comes before the wait for the process, because the local indexer stops by itself only after
  // its client is gone.
  mControl->connection.Close();
  // The local indexer's session is over: it stops by itself once its local client is gone,
  // and one that does not is made to, so that no indexer is left holding the index.
  if (mPlan.local && mPid > 0) {
    CProcessServices& processes = CProcessServices::GetProcessServices();
    // Goes from waiting to Terminate to Kill, each only if the step before did not end the
    // process. Ended is reported after this, so SessionEnded normally finds the process gone and
    // clears its number.
    if (!processes.WaitForExit(mPid, 5000000)) {
      processes.Terminate(mPid);
      if (!processes.WaitForExit(mPid, 5000000)) {
        processes.Kill(mPid);
        processes.WaitForExit(mPid, -1);
      }
    }
  }
  // Read again at this point, so a stop that came during the clean-up still counts; the reason is
  // then reported as 0.
  const bool stopped = mControl->stop || mControl->quitting;
  Report(mLink, [&](SearchCenter& c) {
    c.Sessions().Ended(mPlan.server, mPlan.index, stopped ? 0 : reason, stopped, established);
  });
}

// Without a process number the answer is false, so a session that launched nothing does not count
// as having lost its indexer.
bool ServerConnection::LocalProcessGone() const {
  return mPid > 0 && !CProcessServices::GetProcessServices().IsRunning(mPid);
}

// Agrees on the protocol before the first query: greeting, answer, version line, then the switches
// for compression and binary dates. Each wait is bounded by a time-out of the plan.
void ServerConnection::Handshake() {
  CNetConnection& connection = mControl->connection;
  connection.Connect(mPlan.host, mPlan.port, mPlan.connectTimeout);
  // Connect clears an interrupt that came before it: a stop asked for meanwhile is seen here
  // (one asked for later wakes the reads that follow).
  if (mControl->stop) ThrowProtocol(kQVReasonNone, "stopped");
  connection.Write(std::string(QP::greating) + "\n", mPlan.replyTimeout);
  std::string answer;
  connection.ReadLine(answer, mPlan.replyTimeout);
  if (answer != QP::greatingAnswer) ThrowProtocol(kQVReasonProtocolError, "greeting answer");
  std::string version;
  connection.ReadLine(version, mPlan.replyTimeout);
  int major = 0, minor = 0;
  char rest = 0;
  // The third conversion catches anything after the minor number: "4.2" converts two items and
  // passes, "4.2x" converts three and "4" only one, so both are refused.
  if (std::sscanf(version.c_str(), "%d.%d%c", &major, &minor, &rest) != 2) {
    ThrowProtocol(kQVReasonProtocolError, "version line");
  }
  // The major versions must be equal, and the two ways to differ give different reasons. The minor
  // version is only reported.
  if (major > QP::currentMajorVersion) ThrowProtocol(kQVReasonNewerVersionRequired, "newer server");
  if (major < QP::currentMajorVersion) ThrowProtocol(kQVReasonServerTooOld, "older server");
  Report(mLink, [&](SearchCenter& c) { c.Sessions().Version(mPlan.server, major, minor); });

  // Compression pays off over a real network only; loopback stays plain.
  if (!IsLoopbackHost(mPlan.host)) {
    XMLTree enable = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::enableCompression));
    XMLHelper::AddString(enable.get(), QP::compressionMethod, QP::compressionZstd);
    // Sent before mCompression changes, so that the request itself still goes out in the form the
    // peer can read.
    Send(std::move(enable));
    mCompression = int(CDataCompressor::kZstd);
    Report(mLink, [&](SearchCenter& c) {
      c.Log("%s:%u: zstd compression\n", mPlan.host.c_str(), unsigned(mPlan.port));
    });
  }
  Send(AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::enableBinaryDates)));
}

void ServerConnection::Send(XMLTree document) {
  XMLHelper::SendXMLToConnection(mControl->connection, mPlan.replyTimeout, mCompression,
                                 mSendCompressor, std::move(document));
}

// Reads one document. With idle set, null means that nothing has arrived yet; otherwise the call
// returns a document or throws.
XMLTree ServerConnection::Receive(int timeoutSeconds, bool idle, const XMLReceiveLimits& limits,
                                  XMLReceiveReport* report) {
  std::string header;
  // Between documents the thread looks at its outbox often, so that a posted command goes
  // out at once rather than after the next reply.
  if (idle && !mControl->connection.WaitReadable(kIdleWaitMilliseconds)) return nullptr;
  try {
    mControl->connection.ReadLine(header, idle ? kIdleWaitSeconds : timeoutSeconds);
  } catch (const HierarchicalException& e) {
    const auto& first = e.First();
    // Only a time-out while idle is harmless. When a reply is awaited, or for any other error, the
    // exception goes on.
    if (idle && first.classCode == NetErrors::kClass && first.what == NetErrors::kTimeOut) return nullptr;
    throw;
  }
  if (!XMLHelper::IsXMLStreamHeaderLine(header))
    ThrowProtocol(kQVReasonProtocolError, "not a document");
  XMLTree document;
  try {
    // The header line is already read from the connection, so it is passed along. Once a document
    // has begun, the full time-out applies even in idle mode.
    document = XMLHelper::ReceiveXMLFromConnection(mControl->connection, timeoutSeconds, header,
                                                   mReceiveDecompressor, limits, report);
  } catch (HierarchicalException& e) {
    // An oversized or stalled document gets a further level with the protocol error as its reason;
    // the first level stays for the log. Other errors pass unchanged.
    const auto& first = e.First();
    if (first.classCode == XMLErrors::kClass &&
        (first.when == XMLErrors::kTooLarge || first.when == XMLErrors::kTooManyElements)) {
      const std::string what = "a document over what was asked of the peer (at most " +
                               std::to_string(limits.maxXMLLength) + " bytes, " +
                               std::to_string(limits.maxTags) + " tags)";
      e.AddLevel(EngineErrors::kClass, EngineErrors::kProtocol, 0, kQVReasonProtocolError,
                 what.c_str());
    } else if (first.classCode == NetErrors::kClass && first.what == NetErrors::kTimeOut) {
      e.AddLevel(EngineErrors::kClass, EngineErrors::kProtocol, 0, kQVReasonProtocolError,
                 "a document not received within its time-out");
    }
    throw;
  }
  if (!document) ThrowProtocol(kQVReasonProtocolError, "empty document");
  return document;
}

// Reads documents until one holds the reply with the wanted name and tag, passing over the rest.
// The reply points into the returned tree, so the caller must keep that tree while using it.
XMLTree ServerConnection::AwaitQueryReply(const char* name, int32_t tag, mxml_node_t** reply) {
  // One deadline covers the whole wait, so a peer sending other documents does not extend it with
  // each one. The steady clock is not moved by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mPlan.replyTimeout);
  XMLReceiveLimits limits;
  limits.maxXMLLength = kHandshakeReplyBytes;
  limits.maxTags = kHandshakeReplyTags;
  limits.maxSeconds = mPlan.replyTimeout;
  int unasked = 0;
  for (;;) {
    if (mControl->stop) ThrowProtocol(kQVReasonNone, "stopped");
    if (std::chrono::steady_clock::now() > deadline)
      ThrowProtocol(kQVReasonProtocolError, "no reply");
    // The test comes before the next read, so one document more than kMaxUnasked is read before
    // the session is given up.
    if (unasked > ReplyLedger::kMaxUnasked)
      ThrowProtocol(kQVReasonProtocolError, "answers to nothing asked");
    XMLTree document = Receive(mPlan.replyTimeout, false, limits);
    ++unasked;  // until it proves to be the awaited reply
    if (std::string(ElementName(document.get())) != QP::quorvalQueryResult) continue;
    for (mxml_node_t* child = XMLHelper::GetElement(document.get(), nullptr); child;
         child = mxmlGetNextSibling(child)) {
      if (mxmlGetType(child) != MXML_ELEMENT) continue;
      // Stays 0 when the reply has no tag, which matches none of the tags in use.
      int32_t childTag = 0;
      XMLHelper::GetInt(child, QP::tag, childTag);
      if (childTag != tag) continue;
      if (std::string(ElementName(child)) == name) {
        *reply = child;
        return document;
      }
      // The login test of the server refuses what came before a login.
      if (std::string(ElementName(child)) == QP::loginResult) {
        // A login result under the tag of another question means the server wants a login first;
        // its error number decides the reason. When the login result itself is awaited, the name
        // test above has already returned it.
        int32_t error = QP::kLoginOK;
        XMLHelper::GetInt(child, QP::error, error);
        throw HierarchicalException(EngineErrors::kClass, EngineErrors::kLogin, 0,
                                    ReasonCodes::ForLoginError(error), "refused before login");
      }
    }
  }
}

// Carries the session from the first connection to its end and returns normally only when a stop
// was asked for; every other end is an exception. The parameter turns true once the login is
// settled.
void ServerConnection::Session(bool& established) {
  Handshake();

  // ---- index info
  {
    XMLTree query = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
    mxml_node_t* command = XMLHelper::AddElement(query.get(), QP::getIndexInfo);
    XMLHelper::AddInt(command, QP::tag, kIndexInfoTag);
    Send(std::move(query));
  }
  IndexFacts facts;
  {
    mxml_node_t* info = nullptr;
    XMLTree reply = AwaitQueryReply(QP::indexInfo, kIndexInfoTag, &info);
    XMLHelper::GetInt(info, QP::indexInfoID, facts.id);
    XMLHelper::GetBool(info, QP::indexInfoStoreContents, facts.storesContents);
    XMLHelper::GetBool(info, QP::indexInfoStoreRawFiles, facts.storesRawFiles);
    XMLHelper::GetInt(info, QP::indexInfoNumberOfIndexedFiles, facts.fileCount);
    XMLHelper::GetInt(info, QP::indexInfoIndexMajorVersion, facts.formatMajor);
    XMLHelper::GetInt(info, QP::indexInfoIndexMinorVersion, facts.formatMinor);
    XMLHelper::GetString(info, QP::indexInfoSharedVolumeName, facts.sharedVolumeName);
    XMLHelper::GetInt(info, QP::indexInfoLoginType, facts.loginType);
    XMLHelper::GetString(info, QP::indexInfoChallengeKey, facts.challengeKey);
  }
  // The center may create the index during this call; the plan keeps it so that all later reports
  // name it.
  Report(mLink, [&](SearchCenter& c) {
    mPlan.index = c.Sessions().IndexInfo(mPlan.server, mPlan.index, facts);
  });

  // ---- login
  bool admin = false;
  // A local indexer is logged into whatever type it states. For others, types 1 and 2 need a
  // login; any other type goes on without one, and admin stays false.
  const bool needsLogin = mPlan.local || facts.loginType == 1 || facts.loginType == 2;
  if (needsLogin) {
    std::string user, password;
    if (!mPlan.local) {
      if (!mPlan.haveLogin) {
        // A login remembered from an earlier session.
        if (std::optional<LoginStore::Login> stored = LoginStore::Lookup(mPlan.host, mPlan.port)) {
          mPlan.user = stored->user;
          mPlan.password = stored->password;
          mPlan.haveLogin = true;
          std::fill(stored->password.begin(), stored->password.end(), '\0');
        }
        // The center hears whether the store had a login only when the store was asked, not when
        // the plan already brought one.
        const bool found = mPlan.haveLogin;
        Report(mLink, [&](SearchCenter& c) { c.Sessions().PersistentLogin(mPlan.server, found); });
      }
      // Type 2 needs a user name as well: a password with an empty user is enough for type 1 but
      // ends here for type 2. The reason tells the center that a login has to be given.
      if (!mPlan.haveLogin || (facts.loginType == 2 && mPlan.user.empty())) {
        throw HierarchicalException(EngineErrors::kClass, EngineErrors::kLogin, 0,
                                    kQVReasonLoginNeeded, "login needed");
      }
      // For type 1 a user name left from the settings is dropped, because the name goes into the
      // hash as well as into the document.
      user = facts.loginType == 1 ? std::string() : mPlan.user;
      password = mPlan.password;
    }
    XMLTree query = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
    mxml_node_t* command = XMLHelper::AddElement(query.get(), QP::login);
    XMLHelper::AddInt(command, QP::tag, kLoginTag);
    if (mPlan.local) {
      XMLHelper::AddString(command, QP::loginLocalLoginKey, mLocalLoginKey);
      XMLHelper::AddBool(command, QP::loginAdmin, true);
    } else {
      // The password itself is not sent. It is hashed with the user name, and that hash is
      // combined with the challenge key from the index info.
      const std::string stored = StarterSettingsFile::StoredLoginHash(user, password);
      XMLHelper::AddString(command, QP::loginUser, user);
      XMLHelper::AddString(command, QP::loginPasswordHash,
                           CCryptoServices::LoginDigestHex(stored, facts.challengeKey));
      XMLHelper::AddBool(command, QP::loginAdmin, mPlan.forceAdmin);
    }
    std::fill(password.begin(), password.end(), '\0');
    Send(std::move(query));
    mxml_node_t* result = nullptr;
    XMLTree reply = AwaitQueryReply(QP::loginResult, kLoginTag, &result);
    bool logged = false;
    int32_t error = QP::kLoginOK;
    XMLHelper::GetBool(result, QP::loginResultLogged, logged);
    // This is what the server granted, which may differ from the administrator rights asked for
    // above.
    XMLHelper::GetBool(result, QP::loginResultAdmin, admin);
    XMLHelper::GetInt(result, QP::error, error);
    // Both signs must agree. A result that is not logged in but gives no error is treated as
    // refused, so that the reason is not looked up for a success.
    if (!logged || error != QP::kLoginOK) {
      throw HierarchicalException(EngineErrors::kClass, EngineErrors::kLogin, error,
                                  ReasonCodes::ForLoginError(error == QP::kLoginOK ? QP::kLoginRefused : error),
                                  "login refused");
    }
  }
  // From here on a failure is the loss of a working session; Run passes the flag on, and
  // SessionEnded then does not report a failed launch.
  established = true;
  Report(mLink, [&](SearchCenter& c) { c.Sessions().LoggedIn(mPlan.server, mPlan.index, admin); });

  // ---- the session: documents from the peer, ours from the outbox. What was asked bounds
  // what may come back, and a peer that answers nothing asked for too long is dropped.
  ReplyLedger ledger(mPlan.replyTimeout, mPlan.local);
  auto drop = [](const std::string& why) { ThrowProtocol(kQVReasonProtocolError, why.c_str()); };
  while (!mControl->stop) {
    // All waiting commands go out before each read. As an idle read waits only briefly for data, a
    // command posted meanwhile is sent on the next turn.
    while (XMLTree next = mControl->TakeNext()) {
      // Entered before sending, because Send takes the tree over and leaves nothing here to look
      // at.
      ledger.Sent(next.get(), std::chrono::steady_clock::now());
      Send(std::move(next));
    }
    // Checked on every turn, so a dead indexer is noticed even when the connection itself reports
    // nothing.
    if (mPlan.local && LocalProcessGone())
      ThrowProtocol(kQVReasonProcessDisconnected, "indexer exited");
    XMLReceiveReport report;
    XMLTree document = Receive(mPlan.replyTimeout, true, ledger.NextLimits(), &report);
    const auto now = std::chrono::steady_clock::now();
    // A quiet turn is used to look for overdue answers and, when one is due, to send a probe. The
    // probe goes into the ledger like any command, so its answer counts as asked for.
    if (!document) {
      if (std::string why = ledger.Overdue(now); !why.empty()) drop(why);
      if (ledger.ProbeDue(now)) {
        XMLTree probe = ReplyLedger::MakeProbe();
        ledger.Sent(probe.get(), now);
        Send(std::move(probe));
      }
      continue;
    }
    // Tested before the center sees the document, so a reply the ledger rejects ends the session
    // without being handed on.
    if (std::string why = ledger.Received(document.get(), report.rowsDropped, now); !why.empty())
      drop(why);
    // Checked after a document too, or a peer that keeps sending other things would hide an answer
    // that is overdue.
    if (std::string why = ledger.Overdue(now); !why.empty()) drop(why);
    // The center gets only a plain pointer: the tree stays with this loop and is freed at the end
    // of the turn.
    Report(mLink, [&](SearchCenter& c) {
      c.Sessions().Document(mPlan.server, mPlan.index, document.get());
    });
  }
}

// Builds the document that asks an indexer to quit. The caller owns it; QuitSource posts it to the
// session's outbox after marking the session as quitting.
XMLTree MakeQuitCommand() {
  XMLTree admin = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalAdmin));
  mxml_node_t* quit = XMLHelper::AddElement(admin.get(), QP::quit);
  XMLHelper::AddInt(quit, QP::tag, kQuitTag);
  return admin;
}
