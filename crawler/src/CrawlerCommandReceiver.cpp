/*
 * Runs the crawler's side of the conversation with its indexer, from the listening socket to the
 * quit command. Run opens the listener, AcceptLocalPeer swaps it for the first acceptable peer,
 * and Exchange reads the greeting line and then one XML document after another, whose command
 * elements go into the command pipe. A normal end and an exception both lead to EndConnection,
 * which has the sender stopped before it closes the connection and queues kQuit last. mGreeted
 * tells Exchange whether the next line is the greeting or the start of a document.
 */
#include "CrawlerCommandReceiver.h"

#include <mxml.h>

#include <cstring>
#include <string>

#include "Crawler.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kGreetingTimeoutSeconds = 10;
constexpr int kDocumentTimeoutSeconds = 10;

// The network library's own failures end the conversation quietly.
bool IsQuietLineFailure(const HierarchicalException& e) {
  return e.CountLevels() > 0 && e.First().classCode == NetErrors::kClass;
}
// Searches the levels for a network error, where the line check compares only the first level. Of
// the XML errors only kDocument is quiet; another one travels up to Run and is logged.
bool IsQuietDocumentFailure(const HierarchicalException& e) {
  return e.FindLevel(NetErrors::kClass) || e.FindLevel(XMLErrors::kClass, XMLErrors::kDocument);
}
}  // namespace

CrawlerCommandReceiver::CrawlerCommandReceiver(CrawlerCommandReceiver** externalRef,
                                               CMutex* refMutex, Crawler* crawler)
    : CThread(externalRef, refMutex), mCrawler(crawler) {
  *externalRef = this;
}

CrawlerCommandReceiver::~CrawlerCommandReceiver() = default;

bool CrawlerCommandReceiver::IsLocalPeerAddress(std::string_view address) {
  return address == "localhost" || address == "127.0.0.1" || address == "::1" ||
         address == "::ffff:127.0.0.1";
}

void CrawlerCommandReceiver::ProcessXMLCommand(mxml_node_t* root, CPipe<Command>& commandPipe) {
  if (!root || mxmlGetType(root) != MXML_ELEMENT) return;
  const char* name = mxmlGetElement(root);
  if (!name || strcmp(name, CrawlerProtocol::crawlerCommand) != 0) return;
  for (mxml_node_t* child = mxmlGetFirstChild(root); child;) {
    // Fetch the sibling first: mxmlRemove clears the child's links, so asking afterwards would end
    // the loop after one command.
    mxml_node_t* next = mxmlGetNextSibling(child);
    if (mxmlGetType(child) == MXML_ELEMENT) {
      mxmlRemove(child);
      // The pipe item now owns the detached element, so freeing the root later leaves it alone.
      // With two commands and white space between them, two items are queued and the white space
      // stays with the root.
      commandPipe.Put(Command{Command::kProtocolCommand, XMLTree(child)});
    }
    child = next;
  }
}

void CrawlerCommandReceiver::Run() {
  try {
    try {
      mListener = new CNetConnection();
      uint16_t bound = mListener->Listen(false, mCrawler->GetPort(), mCrawler->GetPort(), 1);
      mCrawler->SetBoundPort(bound);
    } catch (...) {
      mCrawler->SetListenFailed();  // start-up must not wait for a port that never comes
      throw;
    }
    mEnded = false;
    AcceptLocalPeer();
    mGreeted = false;
    // Queued only after AcceptLocalPeer has set mConnection, so the sender finds a connection when
    // it takes this item.
    mCrawler->GetResultPipe().Put(
        CrawlerResultSender::Result{CrawlerResultSender::Result::kConnectionKnown, nullptr});
    mCrawler->ResetItemsSincePause();
    Exchange();
    mEnded = true;
    if (mListener) {
      try {
        mListener->Close();
      } catch (...) {
      }
      delete mListener;
      mListener = nullptr;
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("CrawlerCommandReceiver::Run exception:", mCrawler->GetLog(), e);
    mEnded = true;
    // Still set only if the failure came before a peer was accepted; AcceptLocalPeer clears it on
    // success.
    if (mListener) {
      try {
        mListener->Close();
      } catch (...) {
      }
      delete mListener;
      mListener = nullptr;
    }
  }
  // Needed after a failed Listen too: mConnection is then null, but the sender must still be
  // stopped and the crawler thread still needs its kQuit.
  EndConnection();
}

// Loops until a peer qualifies, so it returns only true; a failing Accept leaves through the
// exception to Run. A rejected peer is closed and deleted before the next Accept.
bool CrawlerCommandReceiver::AcceptLocalPeer() {
  for (;;) {
    CNetConnection* peer = mListener->Accept();
    bool local = false;
    try {
      // Only the indexer that started us: a loopback peer of our own Unix user.
      local = IsLocalPeerAddress(peer->GetPeerAddress()) && peer->IsPeerSameUser();
    } catch (const HierarchicalException&) {
      // A peer whose address or user cannot be determined counts as a stranger.
      local = false;
    }
    if (local) {
      try {
        mListener->Close();
      } catch (...) {
      }
      delete mListener;
      mListener = nullptr;
      mConnection = peer;
      return true;
    }
    try {
      peer->Close();
    } catch (...) {
    }
    delete peer;
  }
}

void CrawlerCommandReceiver::Exchange() {
  for (;;) {
    std::string line;
    try {
      // The 10-second limit covers only the greeting; later lines are read with 0.
      mConnection->ReadLine(line, mGreeted ? 0 : kGreetingTimeoutSeconds, CNetConnection::kMaxLine);
    } catch (const HierarchicalException& e) {
      if (IsQuietLineFailure(e)) return;
      throw;
    }
    if (!mGreeted) {
      if (line != CrawlerProtocol::greating) return;
      mGreeted = true;
      mCrawler->GetResultPipe().Put(
          CrawlerResultSender::Result{CrawlerResultSender::Result::kGreeted, nullptr});
      continue;
    }
    // This line has already been taken off the connection, so it is handed on to
    // ReceiveXMLFromConnection, which could not read it again.
    if (!XMLHelper::IsXMLStreamHeaderLine(line)) return;
    XMLTree root;
    try {
      root = XMLHelper::ReceiveXMLFromConnection(*mConnection, kDocumentTimeoutSeconds, line,
                                                 mDecompressor);
    } catch (const HierarchicalException& e) {
      if (IsQuietDocumentFailure(e)) return;
      throw;
    }
    if (!root) continue;
    ProcessXMLCommand(root.get(), mCrawler->GetCommandPipe());
  }
}

// The order matters: aborting the extraction lets the crawler thread return to its pipe, where
// kConnectionEnded makes it send kStop to the sender, and only then can the wait for
// mSenderStopped end. Each step catches its own exceptions so that kQuit is still queued.
void CrawlerCommandReceiver::EndConnection() {
  auto& commands = mCrawler->GetCommandPipe();
  // An extraction in progress would hold the crawler thread away from the end.
  mCrawler->ConnectionEnded();
  try {
    commands.Put(Command{Command::kConnectionEnded, nullptr});
  } catch (...) {
  }
  try {
    mSenderStopped.Wait();
  } catch (...) {
  }
  if (mConnection) {
    try {
      mConnection->Close();
    } catch (...) {
    }
  }
  try {
    commands.Put(Command{Command::kQuit, nullptr});
  } catch (...) {
  }
  // The sender has stopped and no longer borrows the connection.
  StMutexLocker lock(mCrawler->mCommandReceiverMutex);
  delete mConnection;
  mConnection = nullptr;
}
