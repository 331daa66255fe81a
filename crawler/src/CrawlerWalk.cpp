// Crawler: the walk of one crawl request, depth first: skip rules, folder entry, reports,
// pause and resume, and the commands served between items.
#include <dirent.h>
#include <fcntl.h>
#include <mxml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "Crawler.h"
#include "FolderListing.h"
#include "extractionfront/ReplaceControlChars.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CFileSpecIterator.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/FileErrors.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/XMLFragmentWriter.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

namespace {
// Folder entries never collected: a walk through "/" must not wander into devices or into
// the mount points of other volumes.
const char16_t* const sSkipPath[] = {u"/dev", u"/Volumes", u"/System/Volumes", nullptr};
const std::u16string dotNoIndexPattern = u"*.noindex";
constexpr char dotNoIndex[] = ".noindex";
const std::vector<std::u16string> sNoPatterns;

// Path flags (root item only).
constexpr uint32_t kResolveDiskImage = 1;
constexpr uint32_t kResolveAlias = 2;
constexpr uint32_t kExemptRoot = 8;
// IndexInvisibleFlags.
constexpr uint32_t kInvisibleItems = 1;
constexpr uint32_t kEnterPackages = 2;
constexpr uint32_t kEnterPackageContents = 4;
constexpr uint32_t kEnterExtractablePackages = 8;
constexpr uint32_t kEnterFrameworks = 16;

bool IsValidUTF8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    // Runs of ASCII (most names and paths) eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) extra = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, cp = c & 0x07;
    else return false;
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string ToUTF8(const std::u16string& text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out, 1);
  return out;
}

bool MatchesAny(const std::u16string& name, const std::vector<std::u16string>& patterns) {
  for (const std::u16string& pattern : patterns)
    if (Crawler::MatchFilename(name, pattern)) return true;
  return false;
}

bool IsSkipPath(const std::u16string& path, const std::vector<std::u16string>& ignoreFolders) {
  for (const char16_t* const* skip = sSkipPath; *skip; ++skip)
    if (path == *skip) return true;
  for (const std::u16string& folder : ignoreFolders)
    if (path == folder) return true;
  return false;
}

// An entry whose name is not valid UTF-8 cannot travel in a result: the walk says so and
// leaves it out.
void LogNameNotUTF8(CLogFile* log, const CFileSpec& folder) {
  if (log)
    log->TimedLog("Crawler::Crawl skipped an entry whose name is not valid UTF-8 in "
                  "folder \"%s\"\n",
                  folder.GetFullPath().c_str());
}

// Whether the walk leaves `entry` out as one of the skip paths: compared in UTF-8 when
// `skipPaths8` is given (the folder's path is valid UTF-8), else in UTF-16.
bool IsSkippedEntry(const CFileSpec& entry, const std::vector<std::string>* skipPaths8,
                    const std::vector<std::u16string>& ignoreFolders) {
  if (!skipPaths8) return IsSkipPath(entry.GetFullPathUTF16(), ignoreFolders);
  for (const std::string& skip : *skipPaths8)
    if (entry.GetFullPath() == skip) return true;
  return false;
}

// A batch goes to the sender when it holds this many results, or when its first result has
// waited this long (a slow walk still delivers steadily).
constexpr size_t kBatchResults = 256;
constexpr int64_t kBatchAgeNs = 20'000'000;

// Folders held open at once for the status calls of their children (one per level).
constexpr uint32_t kMaxHeldFolders = 64;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether a folder entry is collected: a file or a folder (asked without following a link),
// or a link to a file. The listing's entry kind spares the status call where it is known.
bool IsCollectable(int folderFd, const std::string& name, unsigned char kind) {
  struct stat st;
  if (kind == DT_UNKNOWN) {
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    kind = DT_LNK;
  }
  if (kind == DT_REG || kind == DT_DIR) return true;
  // A link is never entered: a link to a file is an item of its own, a link to a folder
  // (maybe an ancestor) is left out.
  return kind == DT_LNK && fstatat(folderFd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

// The name ends with ".noindex" (the pattern "*.noindex"); for a valid UTF-8 name the bytes
// tell what its UTF-16 code units would.
bool EndsWithDotNoIndex(const std::string& name8, const std::u16string* name16) {
  if (name16) return Crawler::MatchFilename(*name16, dotNoIndexPattern);
  const size_t n = sizeof dotNoIndex - 1;
  return name8.size() >= n && name8.compare(name8.size() - n, n, dotNoIndex) == 0;
}
}  // namespace

unsigned Crawler::FolderReaderCount() {
  // A few: the walk stays one reporting thread, and the indexer and its extractors share
  // the machine with it.
  return std::clamp(std::thread::hardware_concurrency() / 4, 1u, 3u);
}

const std::vector<std::string>& Crawler::SkipPaths8(
    const std::vector<std::u16string>& ignoreFolders) {
  if (!mSkipPaths8Made || mSkipPathsFor != ignoreFolders) {
    mSkipPaths8.clear();
    auto add = [this](const std::u16string& path) {
      // A text that does not survive the way to UTF-8 and back (a lone surrogate) equals
      // no path made of valid UTF-8: it is left out.
      std::string utf8 = ToUTF8(path);
      std::u16string back;
      CUTFConverter::ConvertUTF8toUTF16(utf8, back, 1);
      if (back == path) mSkipPaths8.push_back(std::move(utf8));
    };
    for (const char16_t* const* skip = sSkipPath; *skip; ++skip) add(*skip);
    for (const std::u16string& folder : ignoreFolders) add(folder);
    mSkipPathsFor = ignoreFolders;
    mSkipPaths8Made = true;
  }
  return mSkipPaths8;
}

std::string& Crawler::PendingText() {
  if (!mPendingResults) {
    XMLTree root(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::crawlerResult));
    mxml_node_t* raw = root ? XMLHelper::AddRawXML(root.get()) : nullptr;
    if (!raw) {
      throw HierarchicalException(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kOutOfMemory,
                                  0, "out of memory");
    }
    mPendingResults = std::move(root);
    mPendingText = XMLHelper::RawXMLText(raw);
    mPendingText->reserve(kBatchResults * 400);
    mPendingCount = 0;
    mPendingSinceNs = NowNs();
  }
  return *mPendingText;
}

void Crawler::ResultWritten() {
  ++mPendingCount;
  // The clock is read every few results: a fast walk fills the batch long before its age.
  if (mPendingCount >= kBatchResults ||
      ((mPendingCount & 15) == 0 && NowNs() - mPendingSinceNs >= kBatchAgeNs))
    FlushResults();
}

bool Crawler::Holding() const {
  return mPauseAfterNbItems > 0 && mItemsSincePause.load() >= mPauseAfterNbItems;
}

void Crawler::FlushResults() {
  if (!Holding()) SendPendingResults();
}

void Crawler::DropHeldResults() {
  if (!Holding()) return;
  mPendingResults.reset();
  mPendingText = nullptr;
  mPendingCount = 0;
  mHeldItems = 0;
}

void Crawler::ReleaseHeldResults() {
  const int32_t held = mHeldItems;
  mHeldItems = 0;
  mItemsSincePause.store(held);
  // A full window was walked ahead: it ends at once with a pause, in the same document, and
  // the walk reads ahead again.
  if (mPauseAfterNbItems > 0 && held >= mPauseAfterNbItems) PutPause();
  else SendPendingResults();
}

void Crawler::PutPause() {
  CLogFile* log = GetLog();
  if (log && (log->GetOptions() & LogOptions::kPauseResumeLines)) log->TimedLog("Pausing crawler\n");
  PutResult(CrawlerProtocol::crawlingPaused);
}

void Crawler::SendPendingResults() {
  XMLTree root(std::move(mPendingResults));
  if (!root) return;
  mPendingText = nullptr;
  mPendingCount = 0;
  mResultPipe.Put(
      CrawlerResultSender::Result{CrawlerResultSender::Result::kDocument, std::move(root)});
}

bool Crawler::HandOverCommands() {
  bool ran = false;
  // While paused the walk goes on, holding what it reports, until it holds a whole window:
  // the indexer compares one window while the next is walked.
  while (!mDone && !mAbort && Holding() && mHeldItems >= mPauseAfterNbItems) {
    ProcessCommand();
    ran = true;
  }
  while (!mAbort && mCommandPipe.Count() > 0) {
    FlushResults();
    ProcessCommand();
    ran = true;
    if (mDone) break;
  }
  if (mPendingResults && (++mHandOverTurns & 15) == 0 && NowNs() - mPendingSinceNs >= kBatchAgeNs)
    FlushResults();
  return ran;
}

void Crawler::Crawl(const CFileSpec& item, CrawlerProtocol::PathFlags pathFlags,
                    const std::vector<std::u16string>& ignoreFolders,
                    const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                    const std::vector<std::u16string>& onlyIndexFilePatterns,
                    bool parentIsPackage, bool parentIsVisible,
                    const FileSpecCachedInfo::Facts* givenFacts) {
  try {
    // Facts read before a command ran may be stale: a command may change the file system.
    const bool commandsRan = HandOverCommands();

    // A copy only where the root may be resolved in place.
    std::optional<CFileSpec> own;
    if (pathFlags & (kResolveAlias | kResolveDiskImage)) own.emplace(item);
    const CFileSpec& spec = own ? *own : item;
    FileSpecCachedInfo::Facts facts;
    bool factsKnown;
    if (givenFacts && !commandsRan) {
      facts = *givenFacts;
      factsKnown = true;
    } else {
      factsKnown = FileSpecCachedInfo::ReadFacts(AT_FDCWD, spec.c_str(), facts) == 0;
    }
    const bool exists = facts.exists;
    bool unresolved = false;
    if (exists && (pathFlags & kResolveAlias) && own->IsAlias()) {
      try {
        own->ResolveAlias();
        unresolved = own->IsAlias();
      } catch (...) {
        unresolved = true;
      }
      factsKnown = false;
    }
    if (exists && !unresolved && (pathFlags & kResolveDiskImage) && own->IsDiskImage()) {
      try {
        own->ResolveDiskImage();
        unresolved = own->IsDiskImage();
      } catch (...) {
        unresolved = true;
      }
      factsKnown = false;
    }
    if (mDone || mAbort || !exists || unresolved) return;

    // Without the facts (a link whose target cannot be examined) the first question below
    // throws the file error, as it should.
    FileSpecCachedInfo info = factsKnown ? FileSpecCachedInfo(spec, facts) : FileSpecCachedInfo(spec);
    const std::string name8 = spec.GetName();
    // The UTF-16 texts only when a pattern or a regex needs them; a name that is not valid
    // UTF-8 is always taken in UTF-16, as the matchers see it.
    std::optional<std::u16string> name16, fullPath16;
    if (!IsValidUTF8(name8)) name16 = info.GetFileName();
    auto name = [&]() -> const std::u16string& {
      if (!name16) name16 = info.GetFileName();
      return *name16;
    };
    auto fullPath = [&]() -> const std::u16string& {
      if (!fullPath16) fullPath16 = info.GetFullPath();
      return *fullPath16;
    };
    const bool isFolder = info.IsFolder(false);

    const bool insideMatched = !onlyIndexInsideFolderPatterns.empty() && isFolder &&
                               MatchesAny(name(), onlyIndexInsideFolderPatterns);

    if (!(pathFlags & kExemptRoot) && !(isFolder && insideMatched)) {
      if (EndsWithDotNoIndex(name8, name16 ? &*name16 : nullptr)) return;
      if ((!mSkipPathRegexes.empty() || !mSkipPathRegexCodes.empty()) &&
          MatchesPathRegexes(fullPath(), mSkipPathRegexes, mSkipPathRegexCodes))
        return;
    }

    const bool fileMatched =
        onlyIndexFilePatterns.empty() || MatchesAny(name(), onlyIndexFilePatterns);

    BasicExtractor::MetaType metaType;
    mExtractor.GetMetaType(info, metaType);
    QVItemType itemType = kQVItemTypeOther;
    const bool extractable = mExtractor.IsExtractable(info, metaType, itemType, GetLog());
    const bool visible = info.IsVisible();

    bool contentAllowed = extractable;
    if (contentAllowed &&
        !(mOnlyIndexContentsPathRegexes.empty() && mOnlyIndexContentsPathRegexCodes.empty()))
      contentAllowed = MatchesPathRegexes(fullPath(), mOnlyIndexContentsPathRegexes,
                                          mOnlyIndexContentsPathRegexCodes);

    const bool effectiveVisible = parentIsVisible && visible;

    bool marked = false;
    bool contentsRule = false;
    if (isFolder) {
      const bool package = info.IsOpaqueFolder();
      const bool framework = info.HasExtension(u"framework");
      bool barred = (!visible && !(mIndexInvisibleFlags & kInvisibleItems)) ||
                    (package && !(mIndexInvisibleFlags & kEnterPackages));
      contentsRule = parentIsPackage && !(mIndexInvisibleFlags & kEnterPackageContents) &&
                     name() == u"Contents";
      // A document package is one item to extract, not a folder to index piece by piece.
      if (package && contentAllowed && !(mIndexInvisibleFlags & kEnterExtractablePackages) &&
          !info.HasExtension(u"app"))
        barred = true;
      if (!(mIndexInvisibleFlags & kEnterFrameworks) && framework) barred = true;
      const bool enter = !mDone && !contentsRule && !(barred && !(pathFlags & kExemptRoot));
      if (enter)
        marked = WalkFolder(info, pathFlags, ignoreFolders,
                            insideMatched ? sNoPatterns : onlyIndexInsideFolderPatterns,
                            onlyIndexFilePatterns, package,
                            effectiveVisible && !package && !framework);
    }

    const bool reportable =
        (onlyIndexInsideFolderPatterns.empty() || (isFolder && insideMatched)) && fileMatched &&
        (visible || (mIndexInvisibleFlags & kInvisibleItems)) && !marked && !contentsRule;
    if (!reportable) return;
    bool reportExtractable = true;
    if (contentAllowed) {
      const bool typeAllowed = mFileTypeMask == 0 ||
                               (unsigned(itemType) < 32 &&
                                (uint32_t(mFileTypeMask) & (uint32_t(1) << unsigned(itemType))));
      if (!typeAllowed) {
        if (mOnlyExtractable) return;
        reportExtractable = false;
      }
    } else {
      if (mOnlyExtractable) return;
      reportExtractable = false;
    }
    ReportItem(info, int32_t(itemType), reportExtractable, effectiveVisible);
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    e.AddLevel(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kWalk, 0);
    throw e;
  }
}

void Crawler::ListFolder(const CFileSpec& folder, CrawlerProtocol::PathFlags pathFlags,
                         const std::vector<std::u16string>& ignoreFolders,
                         std::vector<CFileSpec>& children, bool& marked) {
  std::vector<std::string> subfolders;  // for the readers ahead
  try {
    // The skip paths are compared in UTF-8 when the folder's path is valid UTF-8 (the names
    // collected are): equal UTF-8 bytes are then equal UTF-16 code units.
    const bool folderIsUTF8 = IsValidUTF8(folder.GetFullPath());
    const std::vector<std::string>* skipPaths8 = folderIsUTF8 ? &SkipPaths8(ignoreFolders) : nullptr;
    CFileSpecIterator entries(folder);
    CFileSpec entry;
    std::string entryName;
    unsigned char kind = DT_UNKNOWN;
    while (!mAbort && entries.Next(&entry, &entryName, &kind)) {
      if (!IsValidUTF8(entryName)) {
        LogNameNotUTF8(GetLog(), folder);
      } else if (IsCollectable(entries.Descriptor(), entryName, kind)) {
        if (!IsSkippedEntry(entry, skipPaths8, ignoreFolders)) {
          if (!(pathFlags & kExemptRoot) && entryName == dotNoIndex) marked = true;
          if (kind == DT_DIR && !EndsWithDotNoIndex(entryName, nullptr))
            subfolders.push_back(entry.GetFullPath());
          children.push_back(entry);
        }
      }
      HandOverCommands();
      if (mDone || marked) break;
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    const HierarchicalException::Level& first = e.First();
    if (first.classCode == kFileErrorClass && first.what == kFileOpenFolder && first.when == kFileDenied) {
      XMLFragmentWriter error(PendingText());
      error.Open(CrawlerProtocol::filePrivilegeError);
      error.String(CrawlerProtocol::fileRefPath, folder.GetFullPath().data(),
                   folder.GetFullPath().size(), true);
      error.Close(CrawlerProtocol::filePrivilegeError);
      ResultWritten();
    } else if (first.classCode == kFileErrorClass &&
               ((first.what == kFileOpenFolder && first.when == kFileNotFound) ||
                (first.what == kFileReadFolder && first.when == kFileDenied))) {
      // Gone meanwhile, or one unreadable entry: nothing to tell.
    } else {
      std::string where = "Crawler::Crawl exception while enumerating folder \"" +
                          folder.GetName() + "\": ";
      Extractor::LogException(where.c_str(), GetLog(), e);
    }
  }
  if (!marked && !mDone && !mAbort) mReadAhead.Seed(subfolders);
}

bool Crawler::WalkFolder(FileSpecCachedInfo& info, CrawlerProtocol::PathFlags pathFlags,
                         const std::vector<std::u16string>& ignoreFolders,
                         const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                         const std::vector<std::u16string>& onlyIndexFilePatterns,
                         bool isPackage, bool childrenVisible) {
  const CFileSpec& folder = info.GetFileSpec();
  // Whatever was read ahead inside this folder is of no use once the walk has left it.
  struct ForgetOnLeave {
    FolderReadAhead& readAhead;
    const std::string& path;
    ~ForgetOnLeave() { readAhead.Forget(path); }
  } forget{mReadAhead, folder.GetFullPath()};
  std::vector<CFileSpec> children;
  // The facts of each child as the listing read ahead has them (null: the walk's own).
  std::vector<const FolderListing::Entry*> childEntries;
  const std::unique_ptr<FolderListing> listing = mReadAhead.Take(folder.GetFullPath());
  bool marked = false;
  if (listing) {
    const bool folderIsUTF8 = IsValidUTF8(folder.GetFullPath());
    const std::vector<std::string>* skipPaths8 = folderIsUTF8 ? &SkipPaths8(ignoreFolders) : nullptr;
    for (const FolderListing::Entry& read : listing->entries) {
      if (mAbort) break;
      if (!IsValidUTF8(read.name)) {
        LogNameNotUTF8(GetLog(), folder);
      } else if (FolderListing::IsCollectable(read)) {
        CFileSpec entry(folder, read.name);
        if (!IsSkippedEntry(entry, skipPaths8, ignoreFolders)) {
          if (!(pathFlags & kExemptRoot) && read.name == dotNoIndex) marked = true;
          children.push_back(std::move(entry));
          childEntries.push_back(&read);
        }
      }
      HandOverCommands();
      if (mDone || marked) break;
    }
  } else {
    ListFolder(folder, pathFlags, ignoreFolders, children, marked);
    childEntries.assign(children.size(), nullptr);
  }
  if (marked) return true;

  // The children are examined relative to their folder: one name to look up instead of the
  // whole path. Only the upper levels of a deep tree hold their folder open, so that the walk
  // never uses up the process's descriptors; deeper ones, and a folder that cannot be opened,
  // go by full path. The facts of a listing read ahead need no folder.
  struct FolderHandle {
    int fd;
    uint32_t& held;
    ~FolderHandle() {
      if (fd >= 0) {
        close(fd);
        --held;
      }
    }
  } handle{-1, mHeldFolders};
  if (!listing && !children.empty() && mHeldFolders < kMaxHeldFolders) {
    handle.fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (handle.fd >= 0) ++mHeldFolders;
  }

  bool walkedAny = false;
  bool endedOnDone = false;
  for (bool resuming = !mResumeAtPath.empty();;) {
    for (size_t i = 0; i < children.size(); ++i) {
      const CFileSpec& child = children[i];
      if (mAbort) break;
      if (!mResumeAtPath.empty()) {
        const std::u16string childPath = child.GetFullPathUTF16();
        if (childPath == mResumeAtPath) {
          mResumeAtPath.clear();
        } else if (mResumeAtPath.size() <= childPath.size() ||
                   mResumeAtPath.compare(0, childPath.size(), childPath) != 0) {
          continue;  // the resume point lies elsewhere
        }
      }
      // One look at the child serves its existence test and everything its walk asks.
      FileSpecCachedInfo::Facts facts;
      bool factsKnown;
      if (const FolderListing::Entry* read = childEntries[i]) {
        facts = read->facts;
        factsKnown = read->factsError == 0;
      } else {
        const char* childName = std::strrchr(child.c_str(), '/');
        const bool relative = handle.fd >= 0 && childName && childName[1];
        factsKnown =
            FileSpecCachedInfo::ReadFacts(relative ? handle.fd : AT_FDCWD,
                                          relative ? childName + 1 : child.c_str(), facts) == 0;
      }
      if (!facts.exists) continue;  // deleted since it was collected
      walkedAny = true;
      try {
        Crawl(child, 0, ignoreFolders, onlyIndexInsideFolderPatterns, onlyIndexFilePatterns,
              isPackage, childrenVisible, factsKnown ? &facts : nullptr);
      } catch (...) {
        HierarchicalException e = HierarchicalException::FromCurrentException();
        std::string where = "Crawler::Crawl exception in resumeAllFolder for \"" +
                            folder.GetName() + "\": ";
        Extractor::LogException(where.c_str(), GetLog(), e);
      }
      HandOverCommands();
      if (mDone) {
        endedOnDone = true;
        break;
      }
    }
    if (mResumeAtPath.empty()) break;
    // The resume point is gone: this folder is the deepest one left on its way, so it is
    // walked entirely.
    mResumeAtPath.clear();
    if (!resuming || walkedAny || endedOnDone) break;
    resuming = false;
  }
  return false;
}

void Crawler::ReportItem(FileSpecCachedInfo& info, int32_t itemType, bool extractable,
                         bool visible) {
  using namespace CrawlerProtocol;
  const FileSpecCachedInfo::Facts& facts = info.GetFacts();
  int64_t modifDate = facts.modifDate;
  int64_t attribDate = facts.attribDate;
  int64_t creationDate = facts.creationDate;
  const int64_t size = facts.size;
  // A symbolic link stands for itself: its own dates, so that editing the link is seen.
  if (facts.isLinkItself) {
    modifDate = facts.ownModifDate;
    attribDate = facts.ownAttribDate;
    creationDate = modifDate;
  }

  std::u16string keywords, tags, otherMetadata, spotlightAttributes;
  bool preferXpdf = false, preferGumbo = false, preferMailCore = false;
  mExtractor.GetFilesystemMetadata(info, keywords, tags, otherMetadata, spotlightAttributes,
                                   preferXpdf, preferGumbo, preferMailCore);
  ReplaceControlChars(keywords);
  ReplaceControlChars(tags);
  ReplaceControlChars(otherMetadata);
  ReplaceControlChars(spotlightAttributes);

  // A valid UTF-8 path is what its UTF-16 form converts back to.
  const std::string& path8 = info.GetFullPath8bit();
  const std::string converted = IsValidUTF8(path8) ? std::string() : ToUTF8(info.GetFullPath());
  const std::string& path = converted.empty() ? path8 : converted;
  std::string& text = PendingText();
  const size_t before = text.size();
  try {
    XMLFragmentWriter ref(text);
    ref.Open(fileRef);
    ref.String(fileRefPath, path.data(), path.size(), true);
    ref.DateTime(fileRefModifDate, modifDate, false);
    ref.DateTime(fileRefAttribDate, attribDate, false);
    ref.DateTime(fileRefCreationDate, creationDate, false);
    ref.Int64(fileRefSize, size);
    ref.Int(fileRefItemType, itemType);
    if (!extractable) ref.Bool(fileRefExtractable, false);
    if (!visible) ref.Bool(fileRefVisible, false);
    ref.ConditionalInt(fileRefLabel, int32_t(info.GetFileLabel()));
    // Not written when empty (the texts hold no NUL: control characters are replaced).
    if (!keywords.empty()) ref.String(fileRefKeywords, keywords.c_str(), true);
    if (!tags.empty()) ref.String(fileRefTags, tags.c_str(), true);
    if (!otherMetadata.empty()) ref.String(fileRefOtherMetadata, otherMetadata.c_str(), true);
    if (!spotlightAttributes.empty())
      ref.String(fileRefSpotlightAttributes, spotlightAttributes.c_str(), true);
    ref.Close(fileRef);
  } catch (...) {
    text.resize(before);  // no half-written result in the batch
    throw;
  }
  ResultWritten();

  if (Holding()) {
    ++mHeldItems;  // goes with the next window
    return;
  }
  mHeldItems = 0;
  ++mItemsSincePause;
  if (Holding()) PutPause();
}
