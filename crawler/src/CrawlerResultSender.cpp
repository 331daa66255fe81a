/*
 * Runs a loop on its own thread that turns queued results into writes on the receiver's
 * connection. Each turn takes the held result if there is one, else blocks on the pipe, then may
 * merge waiting documents into it before acting on its kind. The connection pointer stays null
 * until a kConnectionKnown result fetches it, and that decides whether a document is sent or
 * stored. When the loop ends, the receiver is told, if there still is one.
 */
#include "CrawlerResultSender.h"

#include <mxml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Crawler.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kSendTimeoutSeconds = 60;

// The null-root test comes first, so a caller that gets true may use `result.root` unchecked.
bool IsCrawlerResult(const CrawlerResultSender::Result& result) {
  if (result.kind != CrawlerResultSender::Result::kDocument || !result.root) return false;
  const char* name = mxmlGetElement(result.root.get());
  return name && strcmp(name, CrawlerProtocol::crawlerResult) == 0;
}

// About how many bytes `node` adds to the sent text: its names and values, not the markup
// (a raw-XML node: its whole text).
size_t TextSize(mxml_node_t* node) {
  if (const std::string* raw = XMLHelper::RawXMLText(node)) return raw->size();
  size_t bytes = 0;
  for (mxml_node_t* n = node; n; n = mxmlWalkNext(n, node, MXML_DESCEND)) {
    const char* text = nullptr;
    switch (mxmlGetType(n)) {
      case MXML_ELEMENT: text = mxmlGetElement(n); break;
      case MXML_OPAQUE: text = mxmlGetOpaque(n); break;
      case MXML_TEXT: text = mxmlGetText(n, nullptr); break;
      default: break;
    }
    // Every node visited adds 2, even one without text: an element named "ab" holding the opaque
    // text "xyz" counts (2 + 2) + (3 + 2) = 9.
    bytes += (text ? strlen(text) : 0) + 2;
  }
  return bytes;
}
}  // namespace

CrawlerResultSender::CrawlerResultSender(CrawlerResultSender** externalRef, CMutex* refMutex,
                                         Crawler* crawler)
    : CThread(externalRef, refMutex), mCrawler(crawler) {
  *externalRef = this;
}

CrawlerResultSender::~CrawlerResultSender() = default;

void CrawlerResultSender::Run() {
  auto& results = mCrawler->GetResultPipe();
  for (bool going = true; going;) {
    Result result;
    try {
      // The held result left the pipe before anything still in it, so it must go first to keep the
      // order.
      if (mHeld) {
        result = std::move(*mHeld);
        mHeld.reset();
      } else {
        results.Get(&result);
      }
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      const auto& first = e.First();
      // An aborted pipe ends the thread silently; another failure to get a result ends it too, but
      // is logged.
      if (!(first.classCode == ThreadErrors::kClass && first.what == ThreadErrors::kPipeAborted))
        Extractor::LogException("CrawlerResultSender::Run exception:", mCrawler->GetLog(), e);
      break;
    }
    try {
      // An exception here or in Handle is logged and leaves `going` true, so one failed result
      // doesn't stop the thread.
      if (mConnection && IsCrawlerResult(result)) GatherQueued(result);
      going = Handle(result);
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      Extractor::LogException("CrawlerResultSender::Run loop exception:", mCrawler->GetLog(), e);
    }
  }
  mHeld.reset();
  // The lock spans both the test and the call, so the receiver pointer can't be changed between
  // them under this mutex.
  StMutexLocker lock(mCrawler->mCommandReceiverMutex);
  if (mCrawler->mCommandReceiver) mCrawler->mCommandReceiver->SenderStopped().Post();
}

void CrawlerResultSender::GatherQueued(Result& result) {
  auto& results = mCrawler->GetResultPipe();
  size_t children = 0, bytes = 0;
  // What `result` already holds counts towards both limits.
  for (mxml_node_t* c = mxmlGetFirstChild(result.root.get()); c; c = mxmlGetNextSibling(c)) {
    ++children;
    bytes += TextSize(c);
  }
  // The limits are tested before a document is taken, and it is then merged whole: 255 children
  // plus a document of 10 gives 265.
  while (children < kMaxGatheredChildren && bytes < kMaxGatheredBytes) {
    Result next;
    try {
      if (!results.TimedGet(&next, 0)) return;
    } catch (...) {
      return;  // a closed pipe: send what is gathered; the next Get sees the closing
    }
    if (!IsCrawlerResult(next)) {
      // Run emptied mHeld before calling, so nothing is overwritten.
      mHeld = std::move(next);
      return;
    }
    // Anything else (white space between elements) stays behind and goes with `next`.
    for (mxml_node_t* child = mxmlGetFirstChild(next.root.get()); child;) {
      // Read before the move, which changes the child's sibling links.
      mxml_node_t* following = mxmlGetNextSibling(child);
      // The walk writes its results as raw XML text; such a node moves like an element.
      if (mxmlGetType(child) == MXML_ELEMENT || XMLHelper::RawXMLText(child)) {
        ++children;
        bytes += TextSize(child);
        // Unlinks without freeing; the child then belongs to `result.root`, appended last.
        mxmlRemove(child);
        mxmlAdd(result.root.get(), MXML_ADD_AFTER, MXML_ADD_TO_PARENT, child);
      }
      child = following;
    }
  }
}

bool CrawlerResultSender::Handle(Result& result) {
  switch (result.kind) {
    case Result::kConnectionKnown: {
      StMutexLocker lock(mCrawler->mCommandReceiverMutex);
      if (mCrawler->mCommandReceiver) mConnection = mCrawler->mCommandReceiver->GetConnection();
      return true;
    }
    case Result::kGreeted: {
      if (!mConnection) return true;
      // Two 32-bit numbers need at most 11 characters each, so with dot, newline and terminator 25
      // bytes suffice.
      char version[32];
      snprintf(version, sizeof version, "%d.%d\n", int(CrawlerProtocol::currentMajorVersion),
               int(CrawlerProtocol::currentMinorVersion));
      std::string answer = std::string(CrawlerProtocol::greatingAnswer) + "\n" + version;
      mConnection->Write(answer, kSendTimeoutSeconds);  // one write: answer and version
      std::vector<XMLTree> backlog;
      // Leaves mBacklog empty even if a send throws, so a later greeting can't send the same
      // documents twice.
      backlog.swap(mBacklog);
      for (XMLTree& document : backlog) SendDocument(std::move(document));
      return true;
    }
    case Result::kDocument:
      if (!result.root) return true;
      if (!mConnection) {
        mBacklog.emplace_back(XMLHelper::DuplicateTree(result.root.get(), nullptr));
        return true;
      }
      SendDocument(std::move(result.root));
      return true;
    case Result::kStop:
      return false;
    default:
      return true;
  }
}

void CrawlerResultSender::SendDocument(XMLTree root) {
  // Dereferences mConnection, so callers must have checked it.
  XMLHelper::SendXMLToConnection(*mConnection, kSendTimeoutSeconds, CDataCompressor::kNone,
                                 mCompressor, std::move(root));
}
