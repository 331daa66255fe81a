// The Indexer's side of its launcher files, its settings store and its status tree: what the
// launcher and "Config" give goes where the indexer's parts read it, and the status tree is
// built from the indexer's state.
#include "main/Indexer.h"
#include "core/LauncherParams.h"
#include "core/ResultFileFormat.h"
#include "core/UpdateSchedule.h"

void Indexer::ReadParams() {
  mLaunch.UpdateAtLaunch = false;
  LauncherParams params;
  if (params.Read(mLaunch.Arguments.empty() ? std::string() : mLaunch.Arguments[0])) {
    mLaunch.CrawlerPath = params.CrawlerPath;
    mExtractorPath = params.ExtractorPath;
    mLaunch.ExtractorCount = params.ExtractorCount;
    mLaunch.IndexPath = params.IndexPath;
    mLaunch.UpdateAtLaunch = params.UpdateAtLaunch;
    mService.SetIndexID(params.IndexID);
    mLaunch.CrawlerKeyText = params.CrawlerKeyText;
    mService.SetLocalLoginKey(params.LocalLoginKey);
    mLaunch.IndexSecret = params.IndexSecret;
  }
  mSettingsStore.NoteRebuild(params.Rebuilt);
  if (mLaunch.IndexPath.empty()) mLaunch.IndexPath = LauncherParams::DefaultIndexPath();
  mLaunch.SameVolume = LauncherParams::OnSystemVolume(mLaunch.IndexPath);
}

void Indexer::WriteResultFile(const HierarchicalException* exception) {
  if (mLaunch.Arguments.size() < 2) return;
  ResultFileFormat::Result result;
  result.crawlerPort = mSettingsStore.Options().CrawlerPort;
  result.queryPort = mService.QueryPort();
  if (exception) result.levels = exception->Levels();
  ResultFileFormat::Write(mLaunch.Arguments[1], result);
}

// The search keeps its own query-log flag; "Config" carries it. What a "Config" without
// options leaves alone stays as it was.
void Indexer::ReadConfigFile() {
  mSettingsStore.Options().LogQuery = mService.Search().LogQuery();
  mSettingsStore.ReadConfigFile(mLaunch.IndexPath, mLog, mCrawl);
  mService.Search().SetLogQuery(mSettingsStore.Options().LogQuery);
}

void Indexer::WriteConfigFile(bool withProcessID) {
  mSettingsStore.Options().LogQuery = mService.Search().LogQuery();
  if (!mSettingsStore.WriteConfigFile(mLaunch.IndexPath, withProcessID, mCrawl)) return;
  // The engine keeps the date with its next commit, so that the index itself tells when it
  // was last brought up to date.
  try {
    mPackage.StoreLastUpdateDateInEngine();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "WriteConfigFile");
  }
}

void Indexer::CalculateNextUpdateTime() {
  mNextUpdateTime = UpdateSchedule::NextUpdateTime(Settings(), mCrawl.LastUpdateStartDate,
                                                   mCrawl.LastUpdateStopDate, mEnv.Now());
}

IndexerStatus::Facts Indexer::StatusFacts() {
  IndexerStatus::Facts facts;
  facts.Engine = mQuorval;
  facts.Now = mEnv.Now();
  facts.Log = mLog;
  if (IndexerStatus::Running(mCrawl.StatusCode) && !mExtraction.Queue().empty()) {
    const DocData& front = mExtraction.Queue().front().Data;
    facts.NextExtracted = IndexerDocData::PathOf(mIndexMajorVersion, mIndexMinorVersion,
                                                 front.Bytes, front.Size);
  }
  return facts;
}

XMLTree Indexer::DoGetStatus(int32_t task) { return mStatus.DoGetStatus(task, StatusFacts()); }

void Indexer::PrepareGetStatus(int32_t task) { mStatus.PrepareGetStatus(task, StatusFacts()); }
