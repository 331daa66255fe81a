// The "Config" file of the index package: settings, crawl state, counts, dates, options.
#include <mxml.h>

#include "Indexer.h"
#include "IndexerFiles.h"
#include "IndexerPaths.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"
#include "quorvalopen/XMLTree.h"

using IndexerPaths::FirstChildElement;
using IndexerPaths::NextTwinElement;

void Indexer::ReadConfigFile() {
  std::string configPath, configText;
  try {
    IndexerFiles::CreateFolder(mIndexPath);
    configPath = mIndexPath + "/Config";
    if (!IndexerFiles::Exists(configPath)) return;
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    LogException(e, "ReadConfigFile");
    throw e;
  }

  // From here a failure keeps what was read so far; the rest keep their values.
  try {
    if (!IndexerFiles::ReadWhole(configPath, configText)) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kConfig, IndexerErrors::kOpening, 0, "Config");
    }
    const bool intact = IndexerPaths::IsIntactDocument(configText, "Config");
    mxml_node_t* root = XMLHelper::RepairAndExtractRoot(configText, "Config");
    XMLTree owner(IndexerPaths::TopOf(root));
    if (!intact && !mDamagedConfigKept) {
      // Never let a repair or the next write silently take away what the user had.
      mDamagedConfigKept = true;
      IndexerFiles::WriteCopy(configPath + ".damaged", configText);
      if (mLog) {
        mLog->TimedLog("### Config of %s is damaged; kept as Config.damaged, reading what can "
                       "be read ###\n",
                       mIndexPath.c_str());
      }
    }
    if (root) ReadConfigTree(root);
  } catch (...) {
    if (mLog) {
      mLog->TimedLog("### Config of %s could not be read; a copy is kept as Config.damaged "
                     "###\n",
                     mIndexPath.c_str());
    }
    if (!mDamagedConfigKept && !configText.empty()) {
      mDamagedConfigKept = true;
      try {
        IndexerFiles::WriteCopy(configPath + ".damaged", configText);
      } catch (...) {
      }
    }
  }
}

void Indexer::ReadConfigTree(mxml_node_t* root) {
  XMLHelper::GetInt(root, "IndexerPID", mIndexerPID);
  ImportSettings(root, mSettings);

  mIndexInfos.clear();
  mOrphanFilesNotPruned = false;
  mArchiveUploaderStatus = mArchiveUploaderErrorKind = mArchiveUploaderLibcurlError = 0;
  mArchiveUploaderLibcurlErrorDescription.clear();
  mFirstUpdateStopDate = mLastUpdateStartDate = mLastUpdateStopDate = 0;

  mxml_node_t* state = FirstChildElement(root, "IndexState");
  if (!state) state = FirstChildElement(root, "indexState");
  if (!state) state = FirstChildElement(root, "Indexstate");
  if (state) ReadStateElement(state);
  mRebuildSkipsCrawlerQueue = false;

  if (mxml_node_t* options = FirstChildElement(root, "IndexerOptions")) {
    mLogQuery = false;
    XMLHelper::GetBool(options, "LogQuery", mLogQuery);
    int32_t port = 0;
    if (XMLHelper::GetInt(options, "CrawlerPort", port)) mCrawlerPort = uint16_t(port & 0xFFFF);
    mCrawlerPortIsFixed = mCrawlerPort != 0;
    XMLHelper::GetInt(options, "CrawlerMinTimeout.v7", mCrawlerMinTimeout);
    XMLHelper::GetInt(options, "CrawlerMaxTimeout.v7", mCrawlerMaxTimeout);
    XMLHelper::GetInt(options, "CrawlerTimeoutByMegabyte.v7", mCrawlerTimeoutByMegabyte);
    XMLHelper::GetBool(options, "IgnoreAttributesModificationDate",
                       mIgnoreAttributesModificationDate);
  }
}

void Indexer::ReadStateElement(mxml_node_t* state) {
  mPathsHavingPrivilegeError.clear();
  if (mxml_node_t* paths = FirstChildElement(state, "PathsHavingPrivilegeError")) {
    for (mxml_node_t* item = FirstChildElement(paths, "Path"); item;
         item = NextTwinElement(item)) {
      std::string path;
      XMLHelper::GetString(item, nullptr, path);
      mPathsHavingPrivilegeError.push_back(path);
    }
  }

  if (!mRebuildSkipsCrawlerQueue) {
    if (mxml_node_t* queue = FirstChildElement(state, "CrawlerQueue")) {
      for (mxml_node_t* item = FirstChildElement(queue, "CrawlerQueueItem"); item;
           item = NextTwinElement(item)) {
        ResumeItem resume;
        ReadLocationFromNode(FirstChildElement(item, "Location"), resume.Location);
        XMLHelper::GetInt(item, "PathFlags", resume.PathFlags);
        XMLHelper::GetInt(item, "Phase", resume.Phase);
        XMLHelper::GetString(item, "ResumePath", resume.ResumePath);
        XMLHelper::GetInt(item, "ResumeProgress", resume.ResumeProgress);
        mResumeList.push_back(resume);
      }
    }
  }
  // One entry per path: the earliest phase wins, the first entry keeps its resume point.
  for (size_t i = 0; i < mResumeList.size(); ++i) {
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

  XMLHelper::GetBool(state, "OrphanFilesNotPruned", mOrphanFilesNotPruned);
  if (mRebuildSkipsFirstUpdateStopDate) {
    mRebuildSkipsFirstUpdateStopDate = false;
  } else {
    XMLHelper::GetDateTime(state, "FirstUpdateStopDate", mFirstUpdateStopDate, false);
  }
  XMLHelper::GetDateTime(state, "LastUpdateStartDate", mLastUpdateStartDate, false);
  if (!XMLHelper::GetDateTime(state, "LastUpdateStopDate", mLastUpdateStopDate, false)) {
    XMLHelper::GetDateTime(state, "LastUpdateDate", mLastUpdateStopDate, false);
  }

  if (XMLHelper::GetInt(state, "ArchiveUploaderStatus", mArchiveUploaderStatus) &&
      mArchiveUploaderStatus == 1) {
    mArchiveUploaderStatus = 4;  // the upload under way was cut by the stop
  }
  XMLHelper::GetInt(state, "ArchiveUploaderErrorKind", mArchiveUploaderErrorKind);
  XMLHelper::GetInt(state, "ArchiveUploaderLibcurlError", mArchiveUploaderLibcurlError);
  XMLHelper::GetString(state, "ArchiveUploaderLibcurlErrorDescription",
                       mArchiveUploaderLibcurlErrorDescription);
}

void Indexer::WriteConfigFile(bool withProcessID) {
  IndexerFiles::CreateFolder(mIndexPath);
  const std::string configPath = mIndexPath + "/Config";
  const std::string tempPath = mIndexPath + "/Config.temp";
  IndexerFiles::PrepareTemporaryFile(tempPath);

  mxml_node_t* document = XMLHelper::NewXML();
  XMLTree owner(document);
  try {
    mxml_node_t* root = XMLHelper::AddElement(document, "Config");
    if (withProcessID) {
      XMLHelper::SetInt(root, "IndexerPID", int32_t(CProcessServices::GetProcessServices().GetPID()));
      XMLHelper::SetInt(root, "IndexerPIDBootTime", int32_t(CProcessServices::GetProcessServices().GetBootTime()));
      XMLHelper::SetInt(root, "IndexerPIDLastTime", int32_t(CDateTimeServices::GetDateTimeServices().GetCurrentTime()));
    }
    mxmlAdd(root, MXML_ADD_AFTER, MXML_ADD_TO_PARENT, ExportSettings(mSettings, true));

    mxml_node_t* state = XMLHelper::AddElement(root, "IndexState");
    mxml_node_t* paths = XMLHelper::AddElement(state, "PathsHavingPrivilegeError");
    for (const auto& path : mPathsHavingPrivilegeError) {
      XMLHelper::AddString(paths, "Path", path, true);
    }
    mxml_node_t* queue = XMLHelper::AddElement(state, "CrawlerQueue");
    for (size_t i = 0; i < mCrawlerQueue.size(); ++i) {
      const CrawlerQueueElem& element = mCrawlerQueue[i];
      if (element.Kind != 1) continue;
      mxml_node_t* item = XMLHelper::AddElement(queue, "CrawlerQueueItem");
      WriteLocationToNode(XMLHelper::AddElement(item, "Location"), element.Location, true);
      XMLHelper::AddInt(item, "PathFlags", element.PathFlags);
      XMLHelper::AddInt(item, "Phase", element.Phase);
      if (i == 0 && !mResumePath.empty()) {
        XMLHelper::AddString(item, "ResumePath", mResumePath, true);
        XMLHelper::AddInt(item, "ResumeProgress", mResumeProgress);
      }
    }
    mxml_node_t* infos = XMLHelper::AddElement(state, "IndexInfos");
    for (const auto& info : mIndexInfos) {
      mxml_node_t* item = XMLHelper::AddElement(infos, "LocationSignature");
      XMLHelper::AddString(item, "Signature", info.Signature, true);
      XMLHelper::AddInt(item, "NumberOfItems", info.NumberOfItems);
      XMLHelper::AddInt(item, "NumberOfExtractable", info.NumberOfExtractable);
    }
    XMLHelper::AddConditionalBool(state, "OrphanFilesNotPruned", mOrphanFilesNotPruned);
    XMLHelper::AddDateTime(state, "FirstUpdateStopDate", mFirstUpdateStopDate, false);
    if (mLastUpdateStartDate) {
      XMLHelper::AddDateTime(state, "LastUpdateStartDate", mLastUpdateStartDate, false);
    }
    if (mLastUpdateStopDate) {
      XMLHelper::AddDateTime(state, "LastUpdateStopDate", mLastUpdateStopDate, false);
    }
    XMLHelper::AddInt(state, "ArchiveUploaderStatus", mArchiveUploaderStatus);
    XMLHelper::AddInt(state, "ArchiveUploaderErrorKind", mArchiveUploaderErrorKind);
    XMLHelper::AddInt(state, "ArchiveUploaderLibcurlError", mArchiveUploaderLibcurlError);
    XMLHelper::AddString(state, "ArchiveUploaderLibcurlErrorDescription",
                         mArchiveUploaderLibcurlErrorDescription, true);

    mxml_node_t* options = XMLHelper::AddElement(root, "IndexerOptions");
    XMLHelper::AddBool(options, "LogQuery", mLogQuery);
    XMLHelper::AddInt(options, "CrawlerPort", mCrawlerPortIsFixed ? mCrawlerPort : 0);
    XMLHelper::AddInt(options, "CrawlerMinTimeout.v7", mCrawlerMinTimeout);
    XMLHelper::AddInt(options, "CrawlerMaxTimeout.v7", mCrawlerMaxTimeout);
    XMLHelper::AddInt(options, "CrawlerTimeoutByMegabyte.v7", mCrawlerTimeoutByMegabyte);
    XMLHelper::AddBool(options, "IgnoreAttributesModificationDate",
                       mIgnoreAttributesModificationDate);

    XMLHelper::CleanupWhiteSpace(document);
    const std::string text = XMLHelper::SaveXMLText(document, true);
    // Config.temp, flushed to the disk, then renamed: a reader sees the old or the new file.
    IndexerFiles::WriteAndMove(tempPath, text, configPath);
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    LogException(e, "WriteConfigFile");
    return;
  }
  // The engine keeps the date with its next commit, so that the index itself tells when it
  // was last brought up to date.
  try {
    StoreLastUpdateDateInEngine();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "WriteConfigFile");
  }
}
