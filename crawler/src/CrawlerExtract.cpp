// Crawler: the "Extract" command: one file's text and metadata as one "ExtractorResult", and
// the stop that an extractor may ask for after it.
#include <mxml.h>

#include <memory>

#include "Crawler.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CThread.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr double kDrainPollSeconds = 0.1;
// The sender gives up on a write after 60 s; twice that and the reply is not leaving at all,
// and a crawler that asked to be replaced must not wait for it forever.
constexpr double kDrainLimitSeconds = 120.0;
// Time for the sender to write the reply it took, and then for the connection to close
// after the quit command, so that the indexer reads the reply before the end.
constexpr double kSendGraceSeconds = 1.0;
constexpr double kQuitGraceSeconds = 5.0;
}  // namespace

void Crawler::Extract(FileSpecCachedInfo& file) {
  Extractor::ExtractionRecord record;
  mExtractor.ExtractFile(file, record, "Crawler::Extract exception:");
  try {
    mResultPipe.Put(CrawlerResultSender::Result{CrawlerResultSender::Result::kDocument,
                                                XMLTree(BuildExtractorResult(file, record))});
    if (record.relaunchRequested) Relaunch(record.relaunchReason);
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    e.AddLevel(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kExtract, 0);
    throw e;
  }
}

mxml_node_t* Crawler::BuildExtractorResult(const FileSpecCachedInfo& file,
                                           const Extractor::ExtractionRecord& record) {
  using namespace CrawlerProtocol;
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, extractorResult));
  mxml_node_t* content = root ? mxmlNewElement(root.get(), fileContent) : nullptr;
  if (!content)
    throw HierarchicalException(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kOutOfMemory, 0,
                                "out of memory");
  XMLHelper::AddString(content, fileContentPath, file.GetFullPath(), true);
  // One clean-up pass is enough for the largest text: ReplaceControlChars already turned
  // DEL into a space.
  XMLHelper::AddString(content, fileContentContent, record.content, false);
  XMLHelper::AddString(content, fileContentTitle, record.title, true);
  XMLHelper::AddString(content, fileContentPeople, record.people, true);
  XMLHelper::AddString(content, fileContentKeywords, record.keywords, true);
  XMLHelper::AddString(content, fileContentOtherMetadata, record.otherMetadata, true);
  XMLHelper::AddString(content, fileContentSpotlightAttributes, record.spotlightAttributes, true);
  XMLHelper::AddString(content, fileContentTags, record.tags, true);
  if (record.date != 0) XMLHelper::AddDateTime(content, fileContentDate, record.date, false);
  XMLHelper::AddString(content, fileContentLanguage, record.language, true);
  XMLHelper::AddString(content, fileContentDisplayName, record.displayName, true);
  XMLHelper::AddInt64(content, fileContentExtractDurationMillisecs, record.extractDuration);
  return root.release();
}

void Crawler::Relaunch(const std::string& reason) {
  CLogFile* log = GetLog();
  if (log) log->TimedLog("### Crawler should be relaunched: %s ###\n", reason.c_str());
  // The sender takes the reply (and whatever was queued before it) out of the pipe.
  double waited = 0;
  while (mResultPipe.Count() > 0 && waited < kDrainLimitSeconds) {
    CThread::Sleep(kDrainPollSeconds);
    waited += kDrainPollSeconds;
  }
  if (mResultPipe.Count() > 0 && log)
    log->TimedLog("### the reply did not leave within %.0f s; stopping all the same\n",
                  kDrainLimitSeconds);
  CThread::Sleep(kSendGraceSeconds);
  // The same steps as SIGTERM, under the same lock.
  Terminate();
  CThread::Sleep(kQuitGraceSeconds);
}
