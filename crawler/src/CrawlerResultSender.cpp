#include "CrawlerResultSender.h"

#include <mxml.h>

#include <cstdio>
#include <string>

#include "Crawler.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

namespace {
constexpr int kSendTimeoutSeconds = 60;
}

CrawlerResultSender::CrawlerResultSender(CrawlerResultSender** externalRef, CMutex* refMutex,
                                         Crawler* crawler)
    : CThread(reinterpret_cast<CThread**>(externalRef), refMutex), mCrawler(crawler) {
  *externalRef = this;
}

CrawlerResultSender::~CrawlerResultSender() {
  for (mxml_node_t* root : mBacklog) mxmlDelete(root);
  delete mCompressor;
}

void CrawlerResultSender::Run() {
  auto& results = mCrawler->GetResultPipe();
  for (bool going = true; going;) {
    Result result;
    try {
      results.Get(&result);
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      const auto& first = e.First();
      if (!(first.classCode == FourCC("thre") && first.what == 5))
        Extractor::LogException("CrawlerResultSender::Run exception:", mCrawler->GetLog(), e);
      break;
    }
    try {
      going = Handle(result);
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      Extractor::LogException("CrawlerResultSender::Run loop exception:", mCrawler->GetLog(), e);
    }
    if (result.root) mxmlDelete(result.root);
  }
  StMutexLocker lock(mCrawler->mCommandReceiverMutex);
  if (mCrawler->mCommandReceiver) mCrawler->mCommandReceiver->SenderStopped().Post();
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
      char version[32];
      snprintf(version, sizeof version, "%d.%d\n", int(CrawlerProtocol::currentMajorVersion),
               int(CrawlerProtocol::currentMinorVersion));
      std::string answer = std::string(CrawlerProtocol::greatingAnswer) + "\n" + version;
      mConnection->Write(answer, kSendTimeoutSeconds);  // one write: answer and version
      std::vector<mxml_node_t*> backlog;
      backlog.swap(mBacklog);
      for (size_t i = 0; i < backlog.size(); ++i) {
        try {
          SendDocument(backlog[i]);
        } catch (...) {
          for (size_t j = i; j < backlog.size(); ++j)
            if (backlog[j]) mxmlDelete(backlog[j]);
          throw;
        }
      }
      return true;
    }
    case Result::kDocument:
      if (!result.root) return true;
      if (!mConnection) {
        mBacklog.push_back(XMLHelper::DuplicateTree(result.root, nullptr));
        return true;
      }
      SendDocument(result.root);
      return true;
    case Result::kStop:
      return false;
    default:
      return true;
  }
}

void CrawlerResultSender::SendDocument(mxml_node_t*& root) {
  // With the take flag the transport frees the tree and clears `root`, on success and
  // failure alike, so nobody frees it twice.
  XMLHelper::SendXMLToConnection(*mConnection, kSendTimeoutSeconds, CDataCompressor::kNone,
                                 &mCompressor, true, root, nullptr);
}
