// Crawler: the walk of one crawl request, depth first: skip rules, folder entry, reports,
// pause and resume, and the commands served between items.
#include <mxml.h>
#include <sys/stat.h>

#include "Crawler.h"
#include "ReplaceControlChars.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CFileSpecIterator.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/FileErrors.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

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

constexpr uint32_t kLogPauseResumeLines = 2;

bool IsValidUTF8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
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
}  // namespace

void Crawler::HandOverCommands() {
  while (!mDone && !mAbort && mPauseAfterNbItems > 0 &&
         mItemsSincePause.load() >= mPauseAfterNbItems)
    ProcessCommand();
  while (!mAbort && mCommandPipe.Count() > 0) {
    ProcessCommand();
    if (mDone) break;
  }
}

void Crawler::Crawl(const CFileSpec& item, CrawlerProtocol::PathFlags pathFlags,
                    const std::vector<std::u16string>& ignoreFolders,
                    const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                    const std::vector<std::u16string>& onlyIndexFilePatterns,
                    bool parentIsPackage, bool parentIsVisible) {
  try {
    HandOverCommands();

    CFileSpec spec(item);
    const bool exists = spec.Exists();
    bool unresolved = false;
    if (exists && (pathFlags & kResolveAlias) && spec.IsAlias()) {
      try {
        spec.ResolveAlias();
        unresolved = spec.IsAlias();
      } catch (...) {
        unresolved = true;
      }
    }
    if (exists && !unresolved && (pathFlags & kResolveDiskImage) && spec.IsDiskImage()) {
      try {
        spec.ResolveDiskImage();
        unresolved = spec.IsDiskImage();
      } catch (...) {
        unresolved = true;
      }
    }

    FileSpecCachedInfo info(spec);
    const std::u16string name = info.GetFileName();
    const std::u16string fullPath = info.GetFullPath();
    // Not asked of a missing item: that would throw instead of skipping it.
    const bool isFolder = exists && !unresolved && info.IsFolder(false);

    const bool insideMatched = !onlyIndexInsideFolderPatterns.empty() && isFolder &&
                               MatchesAny(name, onlyIndexInsideFolderPatterns);

    if (mDone || mAbort || !exists || unresolved) return;
    if (!(pathFlags & kExemptRoot) && !(isFolder && insideMatched)) {
      if (MatchFilename(name, dotNoIndexPattern)) return;
      if (MatchesPathRegexes(fullPath, mSkipPathRegexes, mSkipPathRegexCodes)) return;
    }

    const bool fileMatched =
        onlyIndexFilePatterns.empty() || MatchesAny(name, onlyIndexFilePatterns);

    BasicExtractor::MetaType metaType;
    mExtractor.GetMetaType(info, metaType);
    QVItemType itemType = kQVItemTypeOther;
    const bool extractable = mExtractor.IsExtractable(info, metaType, itemType, GetLog());
    const bool visible = info.IsVisible();

    bool contentAllowed = extractable;
    if (contentAllowed &&
        !(mOnlyIndexContentsPathRegexes.empty() && mOnlyIndexContentsPathRegexCodes.empty()))
      contentAllowed = MatchesPathRegexes(fullPath, mOnlyIndexContentsPathRegexes,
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
                     name == u"Contents";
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
    e.AddLevel(FourCC("Crwl"), 100, 1, 0);
    throw e;
  }
}

bool Crawler::WalkFolder(FileSpecCachedInfo& info, CrawlerProtocol::PathFlags pathFlags,
                         const std::vector<std::u16string>& ignoreFolders,
                         const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                         const std::vector<std::u16string>& onlyIndexFilePatterns,
                         bool isPackage, bool childrenVisible) {
  const CFileSpec& folder = info.GetFileSpec();
  std::vector<CFileSpec> children;
  bool marked = false;
  try {
    CFileSpecIterator entries(folder);
    CFileSpec entry;
    while (!mAbort && entries.Next(&entry)) {
      const std::string entryName = entry.GetName();
      if (!IsValidUTF8(entryName)) {
        // Such a name cannot travel in a result; say so once and leave it out.
        if (CLogFile* log = GetLog())
          log->TimedLog("Crawler::Crawl skipped an entry whose name is not valid UTF-8 in "
                        "folder \"%s\"\n",
                        folder.GetFullPath().c_str());
      } else if (entry.IsFile(false) || entry.IsFolder(false) ||
                 // A link is never entered: a link to a file is an item of its own, a link
                 // to a folder (maybe an ancestor) is left out.
                 (entry.IsAlias() && entry.IsFile(true))) {
        if (!IsSkipPath(entry.GetFullPathUTF16(), ignoreFolders)) {
          if (!(pathFlags & kExemptRoot) && entryName == dotNoIndex) marked = true;
          children.push_back(entry);
        }
      }
      HandOverCommands();
      if (mDone || marked) break;
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    const HierarchicalException::Level& first = e.First();
    if (first.classCode == FourCC("file") && first.what == kFileOpenFolder &&
        first.when == kFileDenied) {
      mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::crawlerResult);
      if (!root) throw HierarchicalException(FourCC("Crwl"), 100, 3, 0, "out of memory");
      mxml_node_t* error = mxmlNewElement(root, CrawlerProtocol::filePrivilegeError);
      XMLHelper::AddString(error, CrawlerProtocol::fileRefPath, folder.GetFullPath(), true);
      try {
        mResultPipe.Put(CrawlerResultSender::Result{CrawlerResultSender::Result::kDocument, root});
      } catch (...) {
        mxmlDelete(root);
        throw;
      }
    } else if (first.classCode == FourCC("file") &&
               ((first.what == kFileOpenFolder && first.when == kFileNotFound) ||
                (first.what == kFileReadFolder && first.when == kFileDenied))) {
      // Gone meanwhile, or one unreadable entry: nothing to tell.
    } else {
      std::string where = "Crawler::Crawl exception while enumerating folder \"" +
                          folder.GetName() + "\": ";
      Extractor::LogException(where.c_str(), GetLog(), e);
    }
  }
  if (marked) return true;

  bool walkedAny = false;
  bool endedOnDone = false;
  for (bool resuming = !mResumeAtPath.empty();;) {
    for (const CFileSpec& child : children) {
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
      if (!child.Exists()) continue;  // deleted since it was collected
      walkedAny = true;
      try {
        Crawl(child, 0, ignoreFolders, onlyIndexInsideFolderPatterns, onlyIndexFilePatterns,
              isPackage, childrenVisible);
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
  int64_t modifDate = info.GetFileModifDateUTC();
  int64_t attribDate = info.GetFileAttributesModifDateUTC();
  int64_t creationDate = info.GetFileCreationDateUTC();
  const int64_t size = info.GetFileSize();
  // A symbolic link stands for itself: its own dates, so that editing the link is seen.
  struct stat own;
  if (lstat(info.GetFullPath8bit().c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    modifDate = int64_t(own.st_mtime);
    attribDate = int64_t(own.st_ctime);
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

  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, crawlerResult);
  if (!root) throw HierarchicalException(FourCC("Crwl"), 100, 3, 0, "out of memory");
  try {
    mxml_node_t* ref = mxmlNewElement(root, fileRef);
    XMLHelper::AddString(ref, fileRefPath, ToUTF8(info.GetFullPath()), true);
    XMLHelper::AddDateTime(ref, fileRefModifDate, modifDate, false);
    XMLHelper::AddDateTime(ref, fileRefAttribDate, attribDate, false);
    XMLHelper::AddDateTime(ref, fileRefCreationDate, creationDate, false);
    XMLHelper::AddInt64(ref, fileRefSize, size);
    XMLHelper::AddInt(ref, fileRefItemType, itemType);
    if (!extractable) XMLHelper::AddBool(ref, fileRefExtractable, false);
    if (!visible) XMLHelper::AddBool(ref, fileRefVisible, false);
    XMLHelper::AddConditionalInt(ref, fileRefLabel, int32_t(info.GetFileLabel()));
    XMLHelper::AddConditionalString(ref, fileRefKeywords, keywords, true);
    XMLHelper::AddConditionalString(ref, fileRefTags, tags, true);
    XMLHelper::AddConditionalString(ref, fileRefOtherMetadata, otherMetadata, true);
    XMLHelper::AddConditionalString(ref, fileRefSpotlightAttributes, spotlightAttributes, true);
    mResultPipe.Put(CrawlerResultSender::Result{CrawlerResultSender::Result::kDocument, root});
  } catch (...) {
    mxmlDelete(root);
    throw;
  }

  ++mItemsSincePause;
  if (mPauseAfterNbItems > 0 && mItemsSincePause.load() >= mPauseAfterNbItems) {
    CLogFile* log = GetLog();
    if (log && (log->GetOptions() & kLogPauseResumeLines)) log->TimedLog("Pausing crawler\n");
    PutResult(crawlingPaused);
  }
}
