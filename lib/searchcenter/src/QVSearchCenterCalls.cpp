// The search-center and local-indexer calls of the interface: argument checks, then the
// SearchCenter.
#include <cstdarg>

#include "LocalIndexerLaunch.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"

namespace {

std::string Text(const char* text) { return text ? text : ""; }

// Null and an empty path both mean the default, a program of the given name beside the executable.
// A given path is used as it stands, without a test that it exists.
std::string ProgramOrDefault(const char* path, const char* name) {
  return path && *path ? std::string(path) : LocalIndexerLaunch::ProgramBesideExecutable(name);
}

}  // namespace

// The caller owns the center and ends it with QVReleaseSearchCenter. Null folders are passed on as
// empty strings.
QVSearchCenterRef QVInitSearchCenter(QVIdleCallback idle, void* idleContext,
                                     const char* supportFolder, const char* temporaryFolder,
                                     int32_t maxConcurrentIndexUpdates) {
  return (new SearchCenter(idle, idleContext, Text(supportFolder), Text(temporaryFolder),
                           maxConcurrentIndexUpdates))
      ->Ref();
}

// Release the center's searches first: QVReleaseSearch still uses the center's lock, book and
// notifier.
void QVReleaseSearchCenter(QVSearchCenterRef center) { delete SearchCenter::From(center); }

void QVIdle(QVSearchCenterRef center) { SearchCenter::From(center)->Idle(); }

// The variable arguments can't be handed on as they are, so they travel as a va_list, which must
// be closed with va_end before returning.
void QVTimedLog(QVSearchCenterRef center, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SearchCenter::From(center)->LogV(format, args);
  va_end(args);
}

void QVSetLogPath(QVSearchCenterRef center, const char* path) {
  SearchCenter::From(center)->SetLogPath(Text(path));
}

void QVReadSearchCenterSettings(QVSearchCenterRef center, const char* path,
                                uint8_t* staleProcesses) {
  SearchCenter::From(center)->ReadSettings(Text(path), staleProcesses);
}

void QVWriteSearchCenterSettings(QVSearchCenterRef center) {
  SearchCenter::From(center)->WriteSettings();
}

void QVSearchCenterSetHistorySettings(QVSearchCenterRef center, int32_t count, bool queries,
                                      bool folders, bool sources, bool filters, bool categories) {
  // The array positions carry the meaning: 0 queries, 1 folders, 2 sources, 3 filters, 4
  // categories. QVSearchCenterGetHistorySettings unpacks them in the same order, so the two must
  // change together.
  const bool flags[5] = {queries, folders, sources, filters, categories};
  SearchCenter::From(center)->SetHistory(count, flags);
}

void QVSearchCenterGetHistorySettings(QVSearchCenterRef center, int32_t* count, bool* queries,
                                      bool* folders, bool* sources, bool* filters,
                                      bool* categories) {
  // GetHistory fills a whole array, so a local one takes all five flags and the loop passes on
  // those the caller asked for. The count pointer goes to GetHistory directly, without a null test
  // here.
  bool flags[5];
  SearchCenter::From(center)->GetHistory(count, flags);
  bool* outputs[5] = {queries, folders, sources, filters, categories};
  for (int i = 0; i < 5; ++i) {
    if (outputs[i]) *outputs[i] = flags[i];
  }
}

void QVClearHistory(QVSearchCenterRef center) { SearchCenter::From(center)->ClearHistory(); }

void QVGetSyntheticSourceInfo(QVSearchCenterRef center, int32_t* sources, int32_t* launching,
                              int32_t* running, int32_t* failed, int32_t* busy) {
  SearchCenter::From(center)->SyntheticSourceInfo(sources, launching, running, failed, busy);
}

void QVLaunchLocalFilesystemIndexer(QVSearchCenterRef center, const char* indexerPath,
                                    const char* crawlerPath, const char* extractorPath,
                                    const char* credentials, const char* indexPath, bool rebuild,
                                    QVLaunchCallback callback, void* context) {
  SearchCenter* engine = SearchCenter::From(center);
  // Without an index path, null or empty, the index is "Main Index.qvindex" in the Quorval folder
  // of the user's application support. The three program paths have defaults of the same kind
  // through ProgramOrDefault.
  const std::string index =
      indexPath && *indexPath
          ? std::string(indexPath)
          : CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath() +
                "/Main Index.qvindex";
  engine->Local().Launch(ProgramOrDefault(indexerPath, "QVFileIndexer"),
                      ProgramOrDefault(crawlerPath, "QVFileCrawler"),
                      ProgramOrDefault(extractorPath, "QVFileExtractor"), index, rebuild, 0,
                      callback, context);
}

void QVAbortLocalFilesystemIndexer(QVSearchCenterRef center) {
  SearchCenter::From(center)->Local().Abort();
}

void QVQuitLocalStarterAndIndexers(QVSearchCenterRef center) {
  SearchCenter::From(center)->Local().QuitAll();
}

// ---- paths of the server's syntax ("posix")

namespace {
// The path calls return pointers into these strings, so a result lasts until the next call of the
// same function on the same thread.
thread_local std::string sJoined;
thread_local std::string sFolder;
thread_local std::string sFile;
}  // namespace

// Joins with a single slash: "/a" and "b", or "/a/" and "/b", both give "/a/b". An empty folder
// counts as the root, so "b" alone becomes "/b". An empty name returns the folder unchanged,
// including a slash at its end.
void QVConcatPathAndFilename(QVSearchCenterRef center, const char* folder, const char* name,
                             const char** joined) {
  SearchCenter::From(center);
  std::string result = Text(folder);
  const std::string file = Text(name);
  if (!file.empty()) {
    if (result.empty() || result.back() != '/') result += '/';
    // Drops one leading slash only: "//b" after "/a" gives "/a//b".
    result += file[0] == '/' ? file.substr(1) : file;
  }
  // Stored last, so a folder or name that points to an earlier result is still intact while it is
  // read.
  sJoined = result;
  if (joined) *joined = sJoined.c_str();
}

// Splits at the last slash after removing slashes from the end: "/a/b/" gives "/a" and "b". The
// root keeps its slash and gives "/" with an empty file.
void QVSplitPathname(QVSearchCenterRef center, const char* path, const char** folder,
                     const char** file) {
  SearchCenter::From(center);
  // Works on a copy, so the path may be a pointer that an earlier split returned.
  std::string whole = Text(path);
  while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  const size_t slash = whole.rfind('/');
  // A path without a slash is all file name: "b" gives an empty folder and "b", and an empty or
  // null path gives two empty strings.
  if (slash == std::string::npos) {
    sFolder.clear();
    sFile = whole;
  } else {
    // For "/b" the slash is at 0 and the part before it would be empty, so the root is written out
    // to keep it apart from a path without a folder.
    sFolder = slash == 0 ? "/" : whole.substr(0, slash);
    sFile = whole.substr(slash + 1);
  }
  if (folder) *folder = sFolder.c_str();
  if (file) *file = sFile.c_str();
}
