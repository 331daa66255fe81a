// Single-file extraction: the offer of one file to the extractor list, its timing and log
// lines, the content length item and the language of the document.
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "extractionfront/Extractor.h"
#include "extractionfront/ReplaceControlChars.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CLanguageServices.h"
#include "bedrock/CLogFile.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

namespace {
// Options of the files log: with LogOptions::kEveryAttemptLines every attempt names its extractor and every
// success its duration; otherwise, with LogOptions::kExtractionLines, the path is written once per file.
// Extractions this long get their duration line in any case: they are the ones worth
// looking into.
constexpr long long kSlowExtractionMicros = 10001000;
// Identification reads at most this much of a text; below kShortText code units the title
// joins the sample, since a few words say little.
constexpr size_t kLanguageSample = 10240;
constexpr size_t kShortText = 1024;

std::u16string Decimal(long value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
}  // namespace

void Extractor::ExtractContent(FileSpecCachedInfo& file, const BasicExtractor::MetaType& metaType,
                               std::u16string& content, std::u16string& title,
                               std::u16string& people, std::u16string& keywords,
                               std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                               std::u16string& tags, long& date, std::string& language,
                               std::u16string& displayName, bool& relaunchRequested,
                               std::string& relaunchReason, long long& extractDuration) {
  extractDuration = 0;
  bool preferXpdf = mPDF.preferred;
  bool preferGumbo = mGumbo.preferred;
  bool preferMailCore = mMailCore.preferred;
  if (!mSkipFinderComments)
    GetFilesystemMetadata(file, keywords, tags, otherMetadata, spotlightAttributes, preferXpdf,
                          preferGumbo, preferMailCore);

  const CDateTimeServices& clock = CDateTimeServices::GetDateTimeServices();
  QVItemType itemType = kQVItemTypeOther;  // not reset between positions
  bool pathLogged = false;
  for (uint32_t position : GetOfferPositions(preferXpdf, preferGumbo, preferMailCore)) {
    BasicExtractor* extractor = mExtractors[position];
    try {
      if (!extractor->CanExtract(file, metaType, itemType, nullptr)) continue;
      const std::string& path = file.GetFullPath8bit();
      const int64_t start = clock.GetMonotonicMicroTime();
      if (mFilesLog) {
        if (mFilesLog->HasOption(LogOptions::kEveryAttemptLines))
          mFilesLog->TimedLog(3, "%s : %s\n", path.c_str(), extractor->GetName().c_str());
        else if (mFilesLog->HasOption(LogOptions::kExtractionLines) && !pathLogged)
          mFilesLog->TimedLog(3, "%s\n", path.c_str());
      }
      const bool extracted = extractor->ExtractDocument(
          file, metaType, content, title, people, keywords, otherMetadata, spotlightAttributes,
          tags, date, displayName, relaunchRequested, relaunchReason);
      pathLogged = true;
      if (!extracted) continue;
      const int64_t elapsed = clock.GetMonotonicMicroTime() - start;
      extractDuration = elapsed / 1000;
      if (mFilesLog &&
          (mFilesLog->HasOption(LogOptions::kEveryAttemptLines) || elapsed >= kSlowExtractionMicros))
        mFilesLog->Log("\t%ld bytes in %01.3f s\n", long(content.size()),
                       double(extractDuration) / 1000.0);
      break;
    } catch (...) {
      LogException("Extractor::ExtractContent exception:", mLog,
                   HierarchicalException::FromCurrentException());
    }
  }

  if (!mSkipFinderComments) {
    const std::u16string length = Decimal(long(content.size()));
    BasicExtractor::AppendSpotlightAttribute(u"kMDItemTextContentLength", length.data(),
                                             length.size(), spotlightAttributes);
  }
  IdentifyLanguage(content, title, language);
}

void Extractor::IdentifyLanguage(const std::u16string& content, const std::u16string& title,
                                 std::string& language) {
  language.clear();
  if (!mIdentifyLanguage || !mLanguageServices) return;
  if (content.size() >= kShortText) {
    mLanguageServices->IdentifyLanguage(content.data(), std::min(content.size(), kLanguageSample),
                                        language);
    return;
  }
  std::u16string sample = content;
  if (!sample.empty() && !title.empty()) sample += u' ';
  sample += title;
  if (!sample.empty()) mLanguageServices->IdentifyLanguage(sample, language);
}

void Extractor::ExtractFile(FileSpecCachedInfo& file, ExtractionRecord& record,
                            const char* where) {
  try {
    // Only a file or a folder (a package) is read: a pipe or a device that took a file's
    // place since the walk would block the reader, or never end.
    const uint32_t mode = file.GetFacts().mode;  // throws when the item is gone
    if (!S_ISREG(mode) && !S_ISDIR(mode)) {
      if (mLog)
        mLog->TimedLog("%s is neither a file nor a folder now (mode 0%o); not read\n",
                       file.GetFullPath8bit().c_str(), unsigned(mode & S_IFMT));
      return;
    }
    BasicExtractor::MetaType metaType;
    GetMetaType(file, metaType);
    ExtractContent(file, metaType, record.content, record.title, record.people, record.keywords,
                   record.otherMetadata, record.spotlightAttributes, record.tags, record.date,
                   record.language, record.displayName, record.relaunchRequested,
                   record.relaunchReason, record.extractDuration);
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    e.AddLevel(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kExtract, 0);
    LogException(where, mLog, e);
  }
  for (std::u16string* text : {&record.content, &record.title, &record.people, &record.keywords,
                               &record.otherMetadata, &record.spotlightAttributes, &record.tags,
                               &record.displayName})
    ReplaceControlChars(*text);
}
