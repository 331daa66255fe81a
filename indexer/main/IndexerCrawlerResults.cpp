// The crawler's results on the indexer thread: each child of a "CrawlerResult" arrives as one
// action and is dispatched by its element name; after every one the back-pressure and the
// end-of-session tests run.
#include <algorithm>
#include <string>

#include <mxml.h>

#include "main/Indexer.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "common/CrawlerProtocol.h"

namespace {

std::string NameOf(mxml_node_t* element) {
  const char* name = element ? mxmlGetElement(element) : nullptr;
  return name ? name : "";
}

}  // namespace

void Indexer::HandleCrawlerResult(IndexerAction::Action& action, std::string& label) {
  mxml_node_t* element = action.tree.get();
  const std::string name = NameOf(element);
  label = "kActionCrawlerResult " + name;
  if (name == CrawlerProtocol::fileRef) {
    HandleFileRef(element, label);
  } else if (name == CrawlerProtocol::filePrivilegeError) {
    HandlePrivilegeError(element);
  } else if (name == "CrawlingPaused") {
    mCrawl.CrawlingPaused = true;
  } else if (name == "CrawlingDone") {
    mCrawl.CrawlingDone = true;
  } else if (name == ExtractorProtocol::fileContent) {
    StartAnExtractorIfNeeded();
    // The count of results still to handle drops also when the handling throws.
    struct Handled {
      Indexer* indexer;
      ~Handled() { indexer->Parts().extractors.ResultHandled(); }
    } handled{this};
    HandleFileContent(element, label);
  } else if (name == ExtractorProtocol::blacklistFile) {
    HandleBlacklist(element);
  }

  const size_t queued = mExtraction.ExtractionQueueLength();
  mQueue.CheckCrawlerBackPressure(queued);
  if (mCrawl.CrawlingDone && queued == 0) {
    // The commit holds the thread for a while: the searches already waiting are answered
    // first, on the writer's view, which holds every document the session added.
    mLoop.AnswerWaitingSearches();
    // Searches do not touch the crawl, but the end is decided on the state as it is now.
    if (!mCrawl.CrawlingDone || mExtraction.ExtractionQueueLength() != 0) return;
    TerminateCrawlerSession();
    CheckCrawlerQueue(true);
    QuitAfterUpdateOnLaunch();
  }
}
