// Construction of the Indexer: launch data, system version, defaults. Opens no file and
// starts no thread; Run does all of that.
#include "Indexer.h"
#include "IndexArchiver.h"

#include <cstdio>
#include <cstdlib>

#include <sys/utsname.h>
#include <unistd.h>

#include <mxml.h>

#include "bedrock/CFileSpec.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CProcessServices.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

namespace {

// The running system's version as three numbers (the kernel release, "6.1.0-18-amd64").
void ReadSystemVersion(int version[3]) {
  struct utsname names;
  version[0] = version[1] = version[2] = 0;
  if (::uname(&names) != 0) return;
  std::sscanf(names.release, "%d.%d.%d", &version[0], &version[1], &version[2]);
}

}  // namespace

Indexer::Indexer(const char* programPath, const std::vector<std::string>& arguments,
                 IndexerEnv& env)
    : mEnv(env),
      mProgramPath(programPath ? programPath : ""),
      mArguments(arguments),
      mPackage(*this, mQuorval, mIndexMajorVersion, mIndexMinorVersion, mDocDataCallbacks,
               mSettings, mIndexPath, mIndexSecret, mCrawl.LastUpdateStopDate),
      mLink(*this, mCrawlerPath, mCrawlerPort, mCrawlerPortIsFixed, mCrawlerKeyText, mIndexPath,
            mKeepProcessIdentity),
      mQueue(mEnv, *this, mCrawl, mQuorval, mSettings, mResumeList, mIndexPath, mSameVolume,
             mBenchLog, mLink),
      mSessionEnd(mEnv, *this, mCrawl, mQuorval, mSettings, mIndexInfos, mQueue,
                  mDocDataCallbacks, mIndexMajorVersion, mIndexMinorVersion) {
  if (!mProgramPath.empty() && mProgramPath[0] != '/') {
    char folder[4096];
    if (::getcwd(folder, sizeof folder)) mProgramPath = std::string(folder) + "/" + mProgramPath;
  }
  // A program inside an application bundle is known by its bundle.
  const std::string bundleMark = ".app/Contents/MacOS/";
  const size_t bundle = mProgramPath.rfind(bundleMark);
  if (bundle != std::string::npos) mProgramPath.resize(bundle + 4);

  CProcessServices::GetProcessServices().Setup();
  ReadSystemVersion(mOSVersion);
  AddQuorvalSharedPrefsSuite();
  CPreferences& preferences = CPreferences::Application();
  mNameFields.SetParentFolderModes(
      preferences.GetBool("UseRelativePathForParentFolder").value_or(false),
      preferences.GetBool("UseFullPathForParentFolder").value_or(false));
  for (int priority = 0; priority < IndexerAction::kPriorityCount; ++priority) {
    mPriorityQueues.push_back(new std::deque<IndexerAction::Action>());
  }
  // The last client's leave may end an indexer started to update at launch (read on the
  // leaving client's thread; the flag is set once, from the params file, before any client).
  mService.Clients().SetLastClientMatters([this] { return mUpdateAtLaunch; });
  WireCrawlSide();
}

// The process never destroys its Indexer; tests do, so the destructor frees what it owns
// (the engine object is not its to free).
Indexer::~Indexer() {
  StopExtractors();
  if (mSettingsTree) mxmlDelete(mSettingsTree);
  for (auto* queue : mPriorityQueues) delete queue;
  std::exception* exception = nullptr;
  while (mExceptionPipe.TimedGet(&exception, 0)) delete exception;
}
