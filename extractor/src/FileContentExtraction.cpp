#include "FileContentExtraction.h"

#include <algorithm>
#include <new>
#include <string>

#include "Extractor.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLanguageServices.h"
#include "bedrock/CLogFile.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/HierarchicalException.h"

namespace {
// Per-file log options, as the crawler sets its own: the path once per file, and with bit
// 0x100 the extractor of every attempt and every duration.
constexpr uint32_t kLogEveryAttempt = 0x100;
constexpr uint32_t kLogPath = 0x4;
// Extractions this long are logged with their duration in any case.
constexpr long long kSlowExtractionMicros = 10001000;
// Language identification reads at most this much of a text; below kShortText code units
// the title is added to the sample.
constexpr size_t kLanguageSample = 10240;
constexpr size_t kShortText = 1024;

std::u16string Decimal(long long value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
}  // namespace

FileContentExtraction::FileContentExtraction(CLogFile* log, CLogFile* filesLog)
    : mExtractor(std::make_unique<Extractor>()), mLog(log), mFilesLog(filesLog) {
  mExtractor->SetLog(log, filesLog, false);
}

FileContentExtraction::~FileContentExtraction() = default;

void FileContentExtraction::Abort() { mExtractor->ProcessAbortHandler(); }

void FileContentExtraction::Extract(const std::string& path, FileContentRecord& record) {
  record.path = path;
  Extractor& extractor = *mExtractor;
  try {
    FileSpecCachedInfo file{CFileSpec(path)};
    BasicExtractor::MetaType metaType;
    extractor.GetMetaType(file, metaType);

    bool preferXpdf = extractor.mPDF.preferred;
    bool preferGumbo = extractor.mGumbo.preferred;
    bool preferMailCore = extractor.mMailCore.preferred;
    if (!extractor.mSkipFinderComments)
      extractor.GetFilesystemMetadata(file, record.keywords, record.tags, record.otherMetadata,
                                      record.spotlightAttributes, preferXpdf, preferGumbo,
                                      preferMailCore);

    const CDateTimeServices& clock = CDateTimeServices::GetDateTimeServices();
    QVItemType itemType = kQVItemTypeOther;
    bool pathLogged = false;
    for (uint32_t position : extractor.GetOfferPositions(preferXpdf, preferGumbo, preferMailCore)) {
      BasicExtractor* one = extractor.mExtractors[position];
      try {
        if (!one->CanExtract(file, metaType, itemType, nullptr)) continue;
        const int64_t start = clock.GetMonotonicMicroTime();
        if (mFilesLog) {
          if (mFilesLog->HasOption(kLogEveryAttempt))
            mFilesLog->TimedLog(3, "%s : %s\n", path.c_str(), one->GetName().c_str());
          else if (mFilesLog->HasOption(kLogPath) && !pathLogged)
            mFilesLog->TimedLog(3, "%s\n", path.c_str());
        }
        const bool done = one->ExtractDocument(
            file, metaType, record.content, record.title, record.people, record.keywords,
            record.otherMetadata, record.spotlightAttributes, record.tags, record.date,
            record.displayName, record.relaunchRequested, record.relaunchReason);
        pathLogged = true;
        if (!done) continue;
        const int64_t elapsed = clock.GetMonotonicMicroTime() - start;
        record.extractDuration = elapsed / 1000;
        if (mFilesLog && (mFilesLog->HasOption(kLogEveryAttempt) || elapsed >= kSlowExtractionMicros))
          mFilesLog->Log("\t%ld bytes in %01.3f s\n", long(record.content.size()),
                         double(record.extractDuration) / 1000.0);
        break;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        Extractor::LogException("FileContentExtraction::Extract exception:", mLog,
                                HierarchicalException::FromCurrentException());
      }
    }
    if (!extractor.mSkipFinderComments) {
      const std::u16string length = Decimal(long(record.content.size()));
      BasicExtractor::AppendSpotlightAttribute(u"kMDItemTextContentLength", length.data(),
                                               length.size(), record.spotlightAttributes);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    e.AddLevel(FourCC("ExFC"), 100, 1);
    Extractor::LogException("FileContentExtraction::Extract exception:", mLog, e);
  }
  IdentifyLanguage(record);
}

void FileContentExtraction::IdentifyLanguage(FileContentRecord& record) {
  record.language.clear();
  CLanguageServices* languages = mExtractor->mLanguageServices;
  if (!mExtractor->mIdentifyLanguage || !languages) return;
  const std::u16string& content = record.content;
  if (content.size() >= kShortText) {
    languages->IdentifyLanguage(content.data(), std::min(content.size(), kLanguageSample),
                                record.language);
    return;
  }
  std::u16string sample = content;
  if (!sample.empty() && !record.title.empty()) sample += u' ';
  sample += record.title;
  if (!sample.empty()) languages->IdentifyLanguage(sample, record.language);
}
