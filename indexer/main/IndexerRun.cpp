// The indexer's whole life after construction, and the SIGTERM path.
#include <cstdio>

#include <mxml.h>

#include "main/Indexer.h"
#include "core/ArchiveUploader.h"
#include "core/IndexerFiles.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "common/QuorvalProtocol.h"

namespace {

// Run opens a temporary log and then leads mLife through its steps, all on the indexer thread.
// Terminate comes from the main thread and only queues a quit command, so the loop itself ends the
// work in order.
constexpr long kLogLimit = 8388608;

std::string SupportFolder() { return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval"; }

}  // namespace

void Indexer::Terminate() {
  // Loaded once, so the test and the write use the same pointer.
  CLogFile* log = mLogForSignal.load();
  if (log && log->IsOpen()) {
    log->TimedLog("SIGTERM (pid=%d)\n", int(CProcessServices::GetProcessServices().GetPID()));
  }
  IndexerAction::Action quit;
  quit.kind = IndexerAction::Kind::kActionAdminCommand;
  quit.tree.reset(mxmlNewElement(MXML_NO_PARENT, QuorvalProtocol::quit));
  quit.priority = 0;
  mActionPipe.Put(std::move(quit));
}

void Indexer::Run() {
  if (mLaunch.Arguments.size() < 2) {
    std::fprintf(stderr, "usage: %s paramsFile resultsFile\n", mLaunch.ProgramPath.c_str());
    return;
  }
  ArchiveUploader::Init();
  mLog = new CLogFile();
  mLogForSignal = mLog;
  const std::string support = SupportFolder();
  // The folder has to exist before the log file is opened in it.
  IndexerFiles::CreateFolders(support);
  mLog->OpenLogFile(CFileSpec(support + "/QuorvalIndexer temp.log"), kLogLimit);
  mQuorval = nullptr;
  mQuit = false;

  mLife.Startup();
  // Skipped when no index was opened; FinalSteps still writes the stop lines.
  if (mIndexReady) mLife.MainPart();
  mLife.FinalSteps();
}

