// Construction of the Indexer: launch data, defaults. Opens no file and starts no thread; Run
// does all of that.
#include "main/Indexer.h"
#include "core/IndexArchiver.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "bedrock/CFileSpec.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CProcessServices.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

namespace {

// The program's path made absolute; a program inside an application bundle is known by its
// bundle.
std::string AbsoluteProgramPath(const char* programPath) {
  std::string path = programPath ? programPath : "";
  if (!path.empty() && path[0] != '/') {
    char folder[4096];
    if (::getcwd(folder, sizeof folder)) path = std::string(folder) + "/" + path;
  }
  const std::string bundleMark = ".app/Contents/MacOS/";
  const size_t bundle = path.rfind(bundleMark);
  if (bundle != std::string::npos) path.resize(bundle + 4);
  return path;
}

LaunchData CommandLine(const char* programPath, const std::vector<std::string>& arguments) {
  LaunchData launch;
  launch.ProgramPath = AbsoluteProgramPath(programPath);
  launch.Arguments = arguments;
  return launch;
}

}  // namespace

Indexer::Indexer(const char* programPath, const std::vector<std::string>& arguments,
                 IndexerEnv& env)
    : mEnv(env),
      mLaunch(CommandLine(programPath, arguments)),
      mSettingsStore(mLaunch.ProgramPath,
                     [this](const HierarchicalException& e, const char* place) {
                       LogException(e, place);
                     }),
      mStatus(mSettingsStore, mCrawl),
      mPackage(*this, mQuorval, mIndexMajorVersion, mIndexMinorVersion, mDocDataCallbacks,
               mSettingsStore.Settings(), mLaunch.IndexPath, mLaunch.IndexSecret,
               mCrawl.LastUpdateStopDate),
      mLink(*this, mLaunch.CrawlerPath, mSettingsStore.Options().CrawlerPort,
            mSettingsStore.Options().CrawlerPortIsFixed, mLaunch.CrawlerKeyText,
            mLaunch.IndexPath,
            mKeepProcessIdentity),
      mQueue(mEnv, *this, mCrawl, mQuorval, mSettingsStore.Settings(),
             mSettingsStore.ResumeList(), mLaunch.IndexPath, mLaunch.SameVolume, mLaunch.BenchLog,
             mLink),
      mSessionEnd(mEnv, *this, mCrawl, mQuorval, mSettingsStore.Settings(),
                  mSettingsStore.IndexInfos(), mQueue, mDocDataCallbacks, mIndexMajorVersion,
                  mIndexMinorVersion) {
  CProcessServices::GetProcessServices().Setup();
  AddQuorvalSharedPrefsSuite();
  CPreferences& preferences = CPreferences::Application();
  mNameFields.SetParentFolderModes(
      preferences.GetBool("UseRelativePathForParentFolder").value_or(false),
      preferences.GetBool("UseFullPathForParentFolder").value_or(false));
  // The last client's leave may end an indexer started to update at launch (read on the
  // leaving client's thread; the flag is set once, from the params file, before any client).
  mService.Clients().SetLastClientMatters([this] { return mLaunch.UpdateAtLaunch; });
  WireCrawlSide();
}

// The process never destroys its Indexer; tests do, so the destructor frees what it owns
// (the engine object is not its to free).
Indexer::~Indexer() {
  mExtractors.Stop();
  std::exception* exception = nullptr;
  while (mExceptionPipe.TimedGet(&exception, 0)) delete exception;
}
