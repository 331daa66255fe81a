// The crawl side's wiring: what the crawl queue and the session end ask of the rest of the
// indexer, and the two rules that look at the crawl side and at other parts together.
#include "core/IndexArchiver.h"
#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "lexon/Quorval.h"

void Indexer::WireCrawlSide() {
  CrawlQueueHooks queue;
  queue.writeConfig = [this] { WriteConfigFile(true); };
  queue.readStarterSettings = [this] { mService.Starter().ReadStarterSettings(); };
  queue.reloadPrefs = [this] { mPackage.ReloadPrefs(); };
  queue.archiveAfterUpdate = [this] { mArchives.ArchiveAfterUpdate(); };
  queue.archiveIfUpdateDone = [this] { mArchives.ArchiveIfUpdateDone(); };
  queue.maxExtractors = [this] { return mExtractors.MaxExtractors(); };
  queue.extractorThreadCount = [this] { return mExtractors.ThreadCount(); };
  queue.identicalLocations = &LocationRecords::IdenticalLocationSignatures;
  queue.locationForPath = &LocationRecords::LocationForPath;
  queue.writeStringArray = &LocationRecords::WriteStringArrayToNode;
  mQueue.SetHooks(std::move(queue));

  SessionEndHooks end;
  end.writeConfig = [this] { WriteConfigFile(true); };
  end.prepareGetStatus = [this](int32_t task) { PrepareGetStatus(task); };
  end.locationSignature = &LocationRecords::GetLocationSignatures;
  end.identicalLocations = &LocationRecords::IdenticalLocationSignatures;
  mSessionEnd.SetHooks(std::move(end));

  mPackage.SetEngineOpened([this](Quorval& engine) {
    mArchives.Archiver().StartUploader();
    engine.Archives().SetArchiveNotificationListener(&mArchives.Archiver());
  });
}

void Indexer::QuitAfterUpdateOnLaunch() {
  if (!mLaunch.UpdateAtLaunch || mCrawl.StatusCode != QuorvalProtocol::StatusKind::kIdle || !mCrawl.Queue.empty()) return;
  // A client still works with the index.
  if (mService.Clients().CountQuorvalCommandReceivers() != 0) return;
  const StarterSettings::Source* source =
      mService.Starter().SearchSourceWithID(mService.IndexID());
  if (source && !source->KeepRunning) mQuit = true;
}
