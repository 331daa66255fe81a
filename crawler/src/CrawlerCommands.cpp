// Crawler: execution of the indexer's commands on the crawler thread, and the SIGTERM path.
#include <mxml.h>
#include <unistd.h>

#include <cstring>

#include "Crawler.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "bedrock/LogOptions.h"

namespace {

// Lets callers pass the children of a document as they come: white space between elements is a
// node too, but has no element name to compare.
bool IsElementNamed(mxml_node_t* node, const char* name) {
  if (!node || mxmlGetType(node) != MXML_ELEMENT) return false;
  const char* own = mxmlGetElement(node);
  return own && strcmp(own, name) == 0;
}
}  // namespace

// Executes one command from the pipe. Exceptions are logged and go no further, so a failing
// command does not keep the next one from being executed. The local command owns its element and
// frees it on return.
void Crawler::ProcessCommand() {
  CrawlerCommandReceiver::Command command;
  try {
    mCommandPipe.Get(&command);
    switch (command.kind) {
      case CrawlerCommandReceiver::Command::kQuit:
        mDone = true;
        break;
      case CrawlerCommandReceiver::Command::kConnectionEnded:
        // The stop travels through the result pipe, so it lines up behind the results already
        // queued there.
        mResultPipe.Put(CrawlerResultSender::Result{CrawlerResultSender::Result::kStop, nullptr});
        break;
      case CrawlerCommandReceiver::Command::kProtocolCommand:
        if (command.element) ExecuteCommand(command.element.get());
        break;
      default:
        break;
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::ProcessCommand exception:", GetLog(), e);
  }
}

void Crawler::ExecuteCommand(mxml_node_t* element) {
  if (mxmlGetType(element) != MXML_ELEMENT) return;
  const char* name = mxmlGetElement(element);
  if (!name) return;
  if (strcmp(name, CrawlerProtocol::startCrawling) == 0) {
    StartCrawling(element);
  } else if (strcmp(name, CrawlerProtocol::abortCrawling) == 0) {
    AbortCrawling();
  } else if (strcmp(name, CrawlerProtocol::resumeCrawling) == 0) {
    ResumeCrawling();
  } else if (strcmp(name, CrawlerProtocol::extract) == 0) {
    ExtractCommand(element);
  }
  // Any other name is not ours to answer.
}

// Turns the element into a CrawlerElem and only queues it; nothing is walked here. Without a Path
// the command is dropped and nothing is queued.
void Crawler::StartCrawling(mxml_node_t* element) {
  CrawlerElem request;
  if (!XMLHelper::GetString(element, CrawlerProtocol::startCrawlingPath, request.path)) return;
  // GetInt fills a signed 32-bit value, so the unsigned flags pass through a local that starts
  // with the request's default. The casts keep the bits: -1 arrives as 0xFFFFFFFF.
  int32_t pathFlags = int32_t(request.pathFlags);
  XMLHelper::GetInt(element, CrawlerProtocol::startCrawlingPathFlags, pathFlags);
  request.pathFlags = CrawlerProtocol::PathFlags(pathFlags);
  XMLHelper::GetInt(element, CrawlerProtocol::startCrawlingPauseAfterNbItems,
                    request.pauseAfterNbItems);
  XMLHelper::GetInt(element, CrawlerProtocol::startCrawlingFileTypeMask, request.fileTypeMask);
  XMLHelper::GetBool(element, CrawlerProtocol::startCrawlingOnlyExtractable,
                     request.onlyExtractable);

  // These elements may be repeated, so the children are walked by hand, and each list keeps the
  // document's order.
  for (mxml_node_t* child = mxmlGetFirstChild(element); child;
       child = mxmlGetNextSibling(child)) {
    std::vector<std::u16string>* list = nullptr;
    if (IsElementNamed(child, CrawlerProtocol::startCrawlingPath))
      list = &request.morePaths;
    else if (IsElementNamed(child, CrawlerProtocol::startCrawlingIgnoreFolder))
      list = &request.ignoreFolders;
    else if (IsElementNamed(child, CrawlerProtocol::startCrawlingOnlyIndexInsideFolderPattern))
      list = &request.onlyIndexInsideFolderPatterns;
    else if (IsElementNamed(child, CrawlerProtocol::startCrawlingOnlyIndexFilePattern))
      list = &request.onlyIndexFilePatterns;
    if (!list) continue;
    std::u16string text;
    XMLHelper::GetString(child, nullptr, text);
    // Leaving out empty texts would break the erase below, which takes the first entry to be the
    // request's own path. Paths A, B and C give path A and, after the erase, morePaths B and C.
    list->push_back(text);  // an empty entry counts too
  }

  int32_t invisibleFlags = int32_t(request.indexInvisibleFlags);
  XMLHelper::GetInt(element, CrawlerProtocol::startCrawlingIndexInvisibleFlags, invisibleFlags);
  request.indexInvisibleFlags = uint32_t(invisibleFlags);
  XMLHelper::GetString(element, CrawlerProtocol::startCrawlingResumeAt, request.resumeAtPath);
  // The first "Path" is the request's own.
  if (!request.morePaths.empty()) request.morePaths.erase(request.morePaths.begin());
  mCrawlQueue.push_back(std::move(request));
}

void Crawler::AbortCrawling() {
  DropHeldResults();  // never sent: the indexer is done with this walk
  mAbort = true;
  // Removes the requests queued so far; a StartCrawling executed after this one is queued afresh
  // and stays.
  mCrawlQueue.clear();
}

// Held results are let go if there are any; otherwise only the counts start again from zero, so
// the items before the resume do not count towards the next pause.
void Crawler::ResumeCrawling() {
  CLogFile* log = mLog.load();
  if (log && (log->GetOptions() & LogOptions::kPauseResumeLines)) log->TimedLog("Resuming crawler\n");
  if (Holding()) {
    ReleaseHeldResults();
  } else {
    mHeldItems = 0;
    mItemsSincePause.store(0);
  }
}

// Extracts on the crawler thread itself, so later commands wait until this file is finished. That
// is why ConnectionEnded and StopLocked abort the extractors from outside the command pipe.
void Crawler::ExtractCommand(mxml_node_t* element) {
  std::u16string path;
  if (!XMLHelper::GetString(element, CrawlerProtocol::extractPath, path)) return;
  FileSpecCachedInfo file{CFileSpec(path)};
  Extract(file);
}

// Relaunch calls this as well, so the SIGTERM line can appear in the log without a signal. The
// mutex keeps this stop, IndexerGone and ConnectionEnded from running into each other.
void Crawler::Terminate() {
  StMutexLocker lock(mTerminateMutex);
  if (CLogFile* log = mLog.load()) log->TimedLog("SIGTERM (pid=%d)\n", int(getpid()));
  StopLocked();
}

void Crawler::IndexerGone(int indexerPid) {
  StMutexLocker lock(mTerminateMutex);
  if (CLogFile* log = mLog.load())
    log->TimedLog("Indexer gone (pid=%d): stopping (pid=%d)\n", indexerPid, int(getpid()));
  StopLocked();
}

// Aborts the extraction but leaves mTerminated and the pipe alone, because the receiver goes on to
// queue kConnectionEnded and kQuit itself. An exception is logged here so that it cannot interrupt
// that sequence.
void Crawler::ConnectionEnded() {
  try {
    StMutexLocker lock(mTerminateMutex);
    AbortExtractors();
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::ConnectionEnded exception:", GetLog(), e);
  }
}

// The caller must hold mTerminateMutex. Aborting comes first because a crawler thread busy in an
// extractor would not get to the kQuit queued at the end.
void Crawler::StopLocked() {
  try {
    AbortExtractors();
  } catch (...) {
    // Stopping matters more than the extractors' abort; note it and go on.
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::Terminate exception:", GetLog(), e);
  }
  mTerminated.store(true);
  // Drop the commands not yet executed (each frees its element).
  CrawlerCommandReceiver::Command dropped;
  // A timeout of 0 takes only what is already there. Emptying the pipe first spares kQuit from
  // waiting behind old commands: with three Extract commands queued, none of the three is started
  // any more.
  while (mCommandPipe.TimedGet(&dropped, 0)) {
  }
  mCommandPipe.Put(CrawlerCommandReceiver::Command{CrawlerCommandReceiver::Command::kQuit, nullptr});
}
