// The "Config" file of the index package (the settings store): settings, crawl state, counts,
// dates, options.
#include <mxml.h>

#include <algorithm>

#include "core/IndexSettingsXML.h"
#include "core/IndexerFiles.h"
#include "core/IndexerPaths.h"
#include "core/IndexerSettingsStore.h"
#include "core/LocationRecords.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

using IndexerPaths::FirstChildElement;
using IndexerPaths::NextTwinElement;

// Two stages with different failure rules: if the folder step fails, the error is logged and
// thrown to the caller, but a Config that cannot be read or parsed is only logged, so a normal
// return does not prove that the settings were loaded.
void IndexerSettingsStore::ReadConfigFile(const std::string& indexPath, CLogFile* log,
                                          CrawlState& crawl) {
  std::string configPath, configText;
  try {
    IndexerFiles::CreateFolder(indexPath);
    configPath = indexPath + "/Config";
    // A missing Config returns before ReadConfigTree runs, so the members and crawl keep the
    // values they came in with.
    if (!IndexerFiles::Exists(configPath)) return;
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    if (mLogException) mLogException(e, "ReadConfigFile");
    throw e;
  }

  // From here a failure keeps what was read so far; the rest keep their values.
  try {
    if (!IndexerFiles::ReadWhole(configPath, configText)) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kConfig, IndexerErrors::kOpening, 0, "Config");
    }
    // The raw text is judged before the repair, because a root handed back by the repair would not
    // by itself tell that the file had been damaged.
    const bool intact = IndexerPaths::IsIntactDocument(configText, "Config");
    mxml_node_t* root = XMLHelper::RepairAndExtractRoot(configText, "Config");
    // Ownership is taken at the top node rather than at root, so the whole tree is released on
    // leaving the block, also when ReadConfigTree throws.
    const XMLTree owner(IndexerPaths::TopOf(root));
    if (!intact && !mDamagedConfigKept) {
      // Never let a repair or the next write silently take away what the user had.
      mDamagedConfigKept = true;
      // The flag is set before this call, so the handler below does not try a second copy if this
      // one throws. While it stays set, a later damaged read does not replace the first copy
      // either.
      IndexerFiles::WriteCopy(configPath + ".damaged", configText);
      if (log) {
        log->TimedLog("### Config of %s is damaged; kept as Config.damaged, reading what can "
                       "be read ###\n",
                       indexPath.c_str());
      }
    }
    if (root) ReadConfigTree(root, crawl);
  } catch (...) {
    if (log) {
      log->TimedLog("### Config of %s could not be read; a copy is kept as Config.damaged "
                     "###\n",
                     indexPath.c_str());
    }
    // Covers failures that came before a copy was made. An empty configText means there is nothing
    // to keep, as when the file could not be opened.
    if (!mDamagedConfigKept && !configText.empty()) {
      mDamagedConfigKept = true;
      // The copy is a best effort; its own failure is swallowed so that the error being handled
      // here still does not reach the caller.
      try {
        IndexerFiles::WriteCopy(configPath + ".damaged", configText);
      } catch (...) {
      }
    }
  }
}

// Resets the counts, the upload state and the crawl dates before reading, so nothing from an
// earlier read lingers when an element is absent. The resets must stay ahead of ReadStateElement,
// which fills the same members.
void IndexerSettingsStore::ReadConfigTree(mxml_node_t* root, CrawlState& crawl) {
  XMLHelper::GetInt(root, "IndexerPID", mIndexerPID);
  IndexSettingsXML::ImportSettings(root, mSettings);

  mIndexInfos.clear();
  crawl.OrphanFilesNotPruned = false;
  mArchiveUpload.Status = mArchiveUpload.ErrorKind = mArchiveUpload.LibcurlError = 0;
  mArchiveUpload.LibcurlErrorDescription.clear();
  crawl.FirstUpdateStopDate = crawl.LastUpdateStartDate = crawl.LastUpdateStopDate = 0;

  // Three spellings of the element are accepted and the first one found wins; WriteConfigFile
  // writes "IndexState".
  mxml_node_t* state = FirstChildElement(root, "IndexState");
  if (!state) state = FirstChildElement(root, "indexState");
  if (!state) state = FirstChildElement(root, "Indexstate");
  if (state) ReadStateElement(state, crawl);
  // The flag holds for a single read. It is cleared after ReadStateElement has had the chance to
  // look at it, and also when Config has no state element.
  mRebuildSkipsCrawlerQueue = false;

  if (mxml_node_t* options = FirstChildElement(root, "IndexerOptions")) {
    mOptions.LogQuery = false;
    XMLHelper::GetBool(options, "LogQuery", mOptions.LogQuery);
    // The port goes through a 32-bit local because the option is 16 bits wide; only the low 16
    // bits are kept, so 65616 would become 80.
    int32_t port = 0;
    if (XMLHelper::GetInt(options, "CrawlerPort", port)) {
      mOptions.CrawlerPort = uint16_t(port & 0xFFFF);
    }
    // Zero stands for a port that is not fixed. WriteConfigFile stores zero in that case, which
    // keeps the two sides in step.
    mOptions.CrawlerPortIsFixed = mOptions.CrawlerPort != 0;
    XMLHelper::GetInt(options, "CrawlerMinTimeout.v7", mOptions.CrawlerMinTimeout);
    XMLHelper::GetInt(options, "CrawlerMaxTimeout.v7", mOptions.CrawlerMaxTimeout);
    XMLHelper::GetInt(options, "CrawlerTimeoutByMegabyte.v7", mOptions.CrawlerTimeoutByMegabyte);
    XMLHelper::GetBool(options, "IgnoreAttributesModificationDate",
                       mOptions.IgnoreAttributesModificationDate);
  }
}

// Restores what the last run left: paths without access, the interrupted crawl queue, the counts
// per location, the dates and the upload result. It relies on ReadConfigTree having emptied
// mIndexInfos and zeroed the dates and the upload state; it clears only the privilege paths
// itself.
void IndexerSettingsStore::ReadStateElement(mxml_node_t* state, CrawlState& crawl) {
  mState.PathsHavingPrivilegeError.clear();
  if (mxml_node_t* paths = FirstChildElement(state, "PathsHavingPrivilegeError")) {
    for (mxml_node_t* item = FirstChildElement(paths, "Path"); item;
         item = NextTwinElement(item)) {
      std::string path;
      XMLHelper::GetString(item, nullptr, path);
      mState.PathsHavingPrivilegeError.push_back(path);
    }
  }

  // After a rebuild request the stored queue is ignored, so the interrupted crawls of the old
  // index are not taken up again.
  if (!mRebuildSkipsCrawlerQueue) {
    if (mxml_node_t* queue = FirstChildElement(state, "CrawlerQueue")) {
      for (mxml_node_t* item = FirstChildElement(queue, "CrawlerQueueItem"); item;
           item = NextTwinElement(item)) {
        ResumeItem resume;
        LocationRecords::ReadLocationFromNode(FirstChildElement(item, "Location"),
                                              resume.Location);
        XMLHelper::GetInt(item, "PathFlags", resume.PathFlags);
        XMLHelper::GetInt(item, "Phase", resume.Phase);
        XMLHelper::GetString(item, "ResumePath", resume.ResumePath);
        XMLHelper::GetInt(item, "ResumeProgress", resume.ResumeProgress);
        // Items are appended to whatever mResumeList already holds; the loop below then merges old
        // and new entries alike.
        mResumeList.push_back(resume);
      }
    }
  }
  // One entry per path: the earliest phase wins, the first entry keeps its resume point.
  for (size_t i = 0; i < mResumeList.size(); ++i) {
    // After an erase the next entry slides into slot j, so j advances only when nothing was
    // removed. For example, A in phase 3, B in phase 2, A in phase 1 becomes A in phase 1, B in
    // phase 2. Apart from the phase, the surviving entry keeps its own fields.
    for (size_t j = i + 1; j < mResumeList.size();) {
      if (mResumeList[j].Location.Path == mResumeList[i].Location.Path) {
        mResumeList[i].Phase = std::min(mResumeList[i].Phase, mResumeList[j].Phase);
        mResumeList.erase(mResumeList.begin() + long(j));
      } else {
        ++j;
      }
    }
  }

  if (mxml_node_t* infos = FirstChildElement(state, "IndexInfos")) {
    for (mxml_node_t* item = FirstChildElement(infos, "LocationSignature"); item;
         item = NextTwinElement(item)) {
      IndexInfo info;
      XMLHelper::GetString(item, "Signature", info.Signature);
      XMLHelper::GetInt(item, "NumberOfItems", info.NumberOfItems);
      XMLHelper::GetInt(item, "NumberOfExtractable", info.NumberOfExtractable);
      mIndexInfos.push_back(info);
    }
  }

  XMLHelper::GetBool(state, "OrphanFilesNotPruned", crawl.OrphanFilesNotPruned);
  // Another flag for a single read: when set, the date stays at the zero ReadConfigTree gave it,
  // and the next read takes the stored date again.
  if (mRebuildSkipsFirstUpdateStopDate) {
    mRebuildSkipsFirstUpdateStopDate = false;
  } else {
    XMLHelper::GetDateTime(state, "FirstUpdateStopDate", crawl.FirstUpdateStopDate, false);
  }
  XMLHelper::GetDateTime(state, "LastUpdateStartDate", crawl.LastUpdateStartDate, false);
  // LastUpdateDate is consulted only when LastUpdateStopDate yields nothing; WriteConfigFile
  // writes just the latter.
  if (!XMLHelper::GetDateTime(state, "LastUpdateStopDate", crawl.LastUpdateStopDate, false)) {
    XMLHelper::GetDateTime(state, "LastUpdateDate", crawl.LastUpdateStopDate, false);
  }

  if (XMLHelper::GetInt(state, "ArchiveUploaderStatus", mArchiveUpload.Status) &&
      mArchiveUpload.Status == 1) {
    mArchiveUpload.Status = 4;  // the upload under way was cut by the stop
  }
  XMLHelper::GetInt(state, "ArchiveUploaderErrorKind", mArchiveUpload.ErrorKind);
  XMLHelper::GetInt(state, "ArchiveUploaderLibcurlError", mArchiveUpload.LibcurlError);
  XMLHelper::GetString(state, "ArchiveUploaderLibcurlErrorDescription",
                       mArchiveUpload.LibcurlErrorDescription);
}

// Builds the whole document in memory, then replaces Config in one move. Errors from building or
// writing are logged and give false, while whatever the folder and temporary-file steps throw goes
// straight to the caller, so a caller has to expect both.
bool IndexerSettingsStore::WriteConfigFile(const std::string& indexPath, bool withProcessID,
                                           const CrawlState& crawl) {
  IndexerFiles::CreateFolder(indexPath);
  const std::string configPath = indexPath + "/Config";
  const std::string tempPath = indexPath + "/Config.temp";
  // Creates Config.temp empty and with owner-only rights before any setting is written to it.
  // WriteAndMove opens this file and does not ask for a new one, so the call has to come first.
  IndexerFiles::PrepareTemporaryFile(tempPath);

  const XMLTree owner(XMLHelper::NewXML());
  mxml_node_t* document = owner.get();
  try {
    mxml_node_t* root = XMLHelper::AddElement(document, "Config");
    // Without the process id none of the three elements is written. ReadConfigTree reads back only
    // IndexerPID.
    if (withProcessID) {
      XMLHelper::SetInt(root, "IndexerPID", int32_t(CProcessServices::GetProcessServices().GetPID()));
      XMLHelper::SetInt(root, "IndexerPIDBootTime", int32_t(CProcessServices::GetProcessServices().GetBootTime()));
      XMLHelper::SetInt(root, "IndexerPIDLastTime", int32_t(CDateTimeServices::GetDateTimeServices().GetCurrentTime()));
    }
    // release() gives the exported subtree to the document, which then frees it through owner;
    // keeping it in its own holder as well would free it twice. The two constants append it as the
    // last child of root.
    mxmlAdd(root, MXML_ADD_AFTER, MXML_ADD_TO_PARENT,
            IndexSettingsXML::ExportSettings(mSettings, true, StoredSecret::Form::kAtRest).release());

    mxml_node_t* state = XMLHelper::AddElement(root, "IndexState");
    mxml_node_t* paths = XMLHelper::AddElement(state, "PathsHavingPrivilegeError");
    for (const auto& path : mState.PathsHavingPrivilegeError) {
      XMLHelper::AddString(paths, "Path", path, true);
    }
    mxml_node_t* queue = XMLHelper::AddElement(state, "CrawlerQueue");
    for (size_t i = 0; i < crawl.Queue.size(); ++i) {
      const CrawlerQueueElem& element = crawl.Queue[i];
      // Only elements of Kind 1 are stored; the others are lost when the process ends.
      if (element.Kind != 1) continue;
      mxml_node_t* item = XMLHelper::AddElement(queue, "CrawlerQueueItem");
      LocationRecords::WriteLocationToNode(XMLHelper::AddElement(item, "Location"),
                                           element.Location, true);
      XMLHelper::AddInt(item, "PathFlags", element.PathFlags);
      XMLHelper::AddInt(item, "Phase", element.Phase);
      // The resume point belongs to the head of the queue, and i counts the skipped elements too.
      // If the head has another Kind, the second element is stored without a resume point, since
      // the point is not its own.
      if (i == 0 && !mResumePath.empty()) {
        XMLHelper::AddString(item, "ResumePath", mResumePath, true);
        XMLHelper::AddInt(item, "ResumeProgress", mResumeProgress);
      }
      // Merged path updates are resumed as the updates they were, one item each.
      for (const std::u16string& more : element.MorePaths) {
        // The location is copied so that only the path differs. An element for path A with B and C
        // in MorePaths gives three items, which ReadStateElement loads as three entries with the
        // same flags and phase.
        IndexedLocation location = element.Location;
        location.Path = more;
        mxml_node_t* moreItem = XMLHelper::AddElement(queue, "CrawlerQueueItem");
        LocationRecords::WriteLocationToNode(XMLHelper::AddElement(moreItem, "Location"),
                                             location, true);
        XMLHelper::AddInt(moreItem, "PathFlags", element.PathFlags);
        XMLHelper::AddInt(moreItem, "Phase", element.Phase);
      }
    }
    mxml_node_t* infos = XMLHelper::AddElement(state, "IndexInfos");
    for (const auto& info : mIndexInfos) {
      mxml_node_t* item = XMLHelper::AddElement(infos, "LocationSignature");
      XMLHelper::AddString(item, "Signature", info.Signature, true);
      XMLHelper::AddInt(item, "NumberOfItems", info.NumberOfItems);
      XMLHelper::AddInt(item, "NumberOfExtractable", info.NumberOfExtractable);
    }
    XMLHelper::AddConditionalBool(state, "OrphanFilesNotPruned", crawl.OrphanFilesNotPruned);
    XMLHelper::AddDateTime(state, "FirstUpdateStopDate", crawl.FirstUpdateStopDate, false);
    // A zero date means that there is none and is left out; ReadConfigTree zeroes both dates
    // first, so the absence reads back as zero.
    if (crawl.LastUpdateStartDate) {
      XMLHelper::AddDateTime(state, "LastUpdateStartDate", crawl.LastUpdateStartDate, false);
    }
    if (crawl.LastUpdateStopDate) {
      XMLHelper::AddDateTime(state, "LastUpdateStopDate", crawl.LastUpdateStopDate, false);
    }
    // A status of 1, an upload still running, is stored as it is. ReadStateElement turns it into 4
    // at the next read.
    XMLHelper::AddInt(state, "ArchiveUploaderStatus", mArchiveUpload.Status);
    XMLHelper::AddInt(state, "ArchiveUploaderErrorKind", mArchiveUpload.ErrorKind);
    XMLHelper::AddInt(state, "ArchiveUploaderLibcurlError", mArchiveUpload.LibcurlError);
    XMLHelper::AddString(state, "ArchiveUploaderLibcurlErrorDescription",
                         mArchiveUpload.LibcurlErrorDescription, true);

    mxml_node_t* options = XMLHelper::AddElement(root, "IndexerOptions");
    XMLHelper::AddBool(options, "LogQuery", mOptions.LogQuery);
    // A port that was not fixed is stored as 0 and not by its number. If 50123 is in use for this
    // run only, the next read finds 0 and leaves CrawlerPortIsFixed false, so 50123 does not turn
    // into a setting.
    XMLHelper::AddInt(options, "CrawlerPort",
                      mOptions.CrawlerPortIsFixed ? mOptions.CrawlerPort : 0);
    XMLHelper::AddInt(options, "CrawlerMinTimeout.v7", mOptions.CrawlerMinTimeout);
    XMLHelper::AddInt(options, "CrawlerMaxTimeout.v7", mOptions.CrawlerMaxTimeout);
    XMLHelper::AddInt(options, "CrawlerTimeoutByMegabyte.v7", mOptions.CrawlerTimeoutByMegabyte);
    XMLHelper::AddBool(options, "IgnoreAttributesModificationDate",
                       mOptions.IgnoreAttributesModificationDate);

    XMLHelper::CleanupWhiteSpace(document);
    // The text is complete before any file content is written, so a failure up to here leaves the
    // old Config untouched. The empty Config.temp is deleted by the next PrepareTemporaryFile.
    const std::string text = XMLHelper::SaveXMLText(document, true);
    // Config.temp, flushed to the disk, then renamed: a reader sees the old or the new file.
    IndexerFiles::WriteAndMove(tempPath, text, configPath);
  } catch (...) {
    // Unlike the folder step in ReadConfigFile, the error is not thrown on; the false result is
    // all the caller gets besides the log.
    HierarchicalException e = HierarchicalException::FromCurrentException();
    if (mLogException) mLogException(e, "WriteConfigFile");
    return false;
  }
  return true;
}
