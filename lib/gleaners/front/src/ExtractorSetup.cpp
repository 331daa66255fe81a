// The extractor list and the preferences read at start.
#include <set>

#include "extractionfront/Extractor.h"
#include "ExtractorPreferences.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLanguageServices.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"
#include "gleaners/AntiwordExtractor.h"
#include "gleaners/AttributedStringExtractor.h"
#include "gleaners/CopySharedCFPreference.h"
#include "gleaners/CorvaneExtractor.h"
#include "gleaners/FileTypeExtractor.h"
#include "gleaners/GumboExtractor.h"
#include "gleaners/ICalExtractor.h"
#include "gleaners/MDImporterExtractor.h"
#include "gleaners/MailCore2Extractor.h"
#include "gleaners/PDFExtractor.h"
#include "gleaners/ThunderbirdExtractor.h"

namespace {

// The caller owns the new object. A kind outside the switch gives nullptr, which BuildList stores
// like any other entry, so loops over the list must accept a null.
BasicExtractor* MakeLibraryExtractor(Extractor::Kind kind) {
  switch (kind) {
    case Extractor::Kind::kICal: return new ICalExtractor();
    case Extractor::Kind::kCorvane: return new CorvaneExtractor();
    case Extractor::Kind::kThunderbird: return new ThunderbirdExtractor();
    case Extractor::Kind::kAntiword: return new AntiwordExtractor();
    case Extractor::Kind::kPDF: return new PDFExtractor();
    case Extractor::Kind::kGumbo: return new GumboExtractor();
    case Extractor::Kind::kMailCore2: return new MailCore2Extractor();
    case Extractor::Kind::kFileType: return new FileTypeExtractor();
    case Extractor::Kind::kMDImporter: return new MDImporterExtractor();
    case Extractor::Kind::kAttributedString: return new AttributedStringExtractor();
  }
  return nullptr;
}

// A boolean preference counts only as a boolean.
std::optional<bool> BoolValue(const std::optional<CPropertyList>& value) {
  if (!value) return std::nullopt;
  return value->AsBool();
}

// Asks only for presence and type, not for the value: a limit of 0 counts, a boolean does not.
bool IsNumberOrText(const std::optional<CPropertyList>& value) {
  if (!value) return false;
  auto kind = value->GetKind();
  return kind == CPropertyList::Kind::kInteger || kind == CPropertyList::Kind::kReal ||
         kind == CPropertyList::Kind::kString;
}

bool IsTextOrArray(const std::optional<CPropertyList>& value) {
  if (!value) return false;
  auto kind = value->GetKind();
  return kind == CPropertyList::Kind::kString || kind == CPropertyList::Kind::kArray;
}

// The misspelt key of older versions, moved within each application domain.
void MigrateMisspeltKey() {
  // The value moves with its type unchanged, so one that was no boolean before is still none
  // afterwards. A second run finds no old key and writes nothing.
  for (const char* domain : {kQuorvalAppDomain, kQuorvalProAppDomain}) {
    CPreferences preferences(domain);
    auto value = preferences.Copy("PrefereAntiword");
    if (!value) continue;
    // The value is already held in `value`, so the old key can go before the new one is written. A
    // PreferAntiword already in the same domain is replaced.
    preferences.Remove("PrefereAntiword");
    preferences.Set("PreferAntiword", *value);
  }
}

// The index is the label number, and the digit after the line break repeats it: entry 4 is
// "Blue\n4". Entry 0 stands for no label. Keep the order when editing, since ReadPreferences
// copies the entries by position.
const char* const sLabelTags[8] = {"",         "Gray\n1", "Green\n2",  "Purple\n3",
                                   "Blue\n4",  "Yellow\n5", "Red\n6", "Orange\n7"};

}  // namespace

Extractor::Extractor() : Extractor(Factory(MakeLibraryExtractor)) {}

// The order matters: ReadPreferences ends with a call through mLanguageServices, and BuildList
// places the extractors by the flags that ReadPreferences has set.
Extractor::Extractor(const Factory& factory) {
  LoadAliases();
  mLanguageServices = CLanguageServices::GetLanguageServices();
  ReadPreferences();
  BuildList(factory);
}

Extractor::~Extractor() { DeleteExtractors(); }

// The migration comes first, so that the reads below come after the old key has moved. Apart from
// mPreferAntiword, which falls back to false, a preference that is absent or of another type
// leaves its member at the initial value.
void Extractor::ReadPreferences() {
  MigrateMisspeltKey();
  mPreferAntiword = BoolValue(CopySharedCFPreference("PreferAntiword")).value_or(false);
  if (auto v = BoolValue(CopySharedCFPreference("PreferXpdf"))) mPDF.preferred = *v;
  if (auto v = BoolValue(CopySharedCFPreference("PreferGumbo"))) mGumbo.preferred = *v;
  // Either key is enough. The result only decides where BuildList puts the FileType extractor:
  // before MDImporter or at the very end.
  mPlainTextKeyPresent = IsNumberOrText(CopySuitePreference("PlainTextFileLimitMB")) ||
                         IsTextOrArray(CopySuitePreference("PlainTextPreferredEncodings"));
  if (auto v = BoolValue(CopySharedCFPreference("PreferMailCore"))) mMailCore.preferred = *v;
  if (auto v = BoolValue(CopySuitePreference("SkipFinderComments"))) mSkipFinderComments = *v;
  if (auto v = BoolValue(CopySuitePreference("HonorOpenMetaTags"))) mHonorOpenMetaTags = *v;

  // There are three outcomes. No value, or one that is no string, leaves both language flags
  // alone; an empty string turns identification off; any other text restricts it to the languages
  // listed.
  std::string restriction;
  if (auto value = CopySuitePreference("RestrictLanguageIdentification")) {
    if (const std::string* text = value->AsString()) {
      restriction = *text;
      if (restriction.empty()) mIdentifyLanguage = false;
      else mRestrictLanguages = true;
    }
  }
  mLabelTags.clear();
  for (const char* tag : sLabelTags) mLabelTags.push_back(CUTFConverter::ToUTF16(tag));

  // Split at each single space: empty pieces count, a trailing empty one does not.
  size_t start = 0;
  // For "en  de " the pieces are "en", "" (between the two spaces) and "de"; start is then 7, the
  // length of the text, so the line after the loop adds nothing.
  for (size_t space; (space = restriction.find(' ', start)) != std::string::npos; start = space + 1)
    mLanguages.push_back(restriction.substr(start, space - start));
  if (start < restriction.size()) mLanguages.push_back(restriction.substr(start));

  // A null list means no restriction. The call is made here without a maps folder;
  // SetMguesserMapsPath repeats it with one and must pass the same language list.
  mLanguageServices->SetupLanguageIdentification("", mRestrictLanguages ? &mLanguages : nullptr);
}

// The list order is the order of offers. PDF, Gumbo and MailCore2 are single objects entered at
// two positions, so ten objects fill 13 positions. Without preferences these are 0 ICal, 1
// Corvane, 2 Thunderbird, 3 PDF, 4 Gumbo, 5 MailCore2, 6 MDImporter, 7 MailCore2, 8
// AttributedString, 9 Antiword, 10 PDF, 11 Gumbo, 12 FileType.
void Extractor::BuildList(const Factory& factory) {
  // Returns the index of the entry just added, which is how the positions of the dual extractors
  // stay right when Antiword or FileType moves.
  auto add = [this](BasicExtractor* extractor) {
    mExtractors.push_back(extractor);
    return uint32_t(mExtractors.size() - 1);
  };
  BasicExtractor* pdf = nullptr;
  BasicExtractor* gumbo = nullptr;
  BasicExtractor* mail = nullptr;
  BasicExtractor* antiword = nullptr;
  BasicExtractor* fileType = nullptr;
  add(factory(Kind::kICal));
  add(factory(Kind::kCorvane));
  add(factory(Kind::kThunderbird));
  // Tested again further down with the opposite sense, so Antiword enters the list exactly once;
  // FileType is handled in the same way.
  if (mPreferAntiword) add(antiword = factory(Kind::kAntiword));
  mPDF.firstPosition = add(pdf = factory(Kind::kPDF));
  mGumbo.firstPosition = add(gumbo = factory(Kind::kGumbo));
  mMailCore.firstPosition = add(mail = factory(Kind::kMailCore2));
  if (mPlainTextKeyPresent) add(fileType = factory(Kind::kFileType));
  add(factory(Kind::kMDImporter));
  // The same object again, not a second one from the factory: DeleteExtractors relies on this when
  // it skips the second positions.
  mMailCore.secondPosition = add(mail);
  add(factory(Kind::kAttributedString));
  if (!mPreferAntiword) add(antiword = factory(Kind::kAntiword));
  mPDF.secondPosition = add(pdf);
  mGumbo.secondPosition = add(gumbo);
  if (!mPlainTextKeyPresent) add(fileType = factory(Kind::kFileType));
}

void Extractor::DeleteExtractors() {
  // Each object once: the second positions of the dual extractors are skipped.
  for (uint32_t position = 0; position < mExtractors.size(); ++position) {
    if (position == mPDF.secondPosition || position == mGumbo.secondPosition ||
        position == mMailCore.secondPosition)
      continue;
    delete mExtractors[position];
  }
  // Emptying the list makes a further call harmless: after UnloadExtractors the destructor finds
  // nothing left to delete.
  mExtractors.clear();
}

void Extractor::UnloadExtractors() { DeleteExtractors(); }

void Extractor::ProcessAbortHandler() {
  // A dual extractor is called twice, once for each of its positions, so its AbortHandler must
  // bear a repeated call.
  for (BasicExtractor* extractor : mExtractors)
    if (extractor) extractor->AbortHandler();
}

void Extractor::SetCrawlerPath(const std::string& path) {
  for (BasicExtractor* extractor : mExtractors)
    if (auto* importer = dynamic_cast<MDImporterExtractor*>(extractor)) importer->SetCrawlerPath(path);
}

// An empty folder name keeps the present setup. The PDF extractor is met at both of its positions
// and simply gets the same folder twice.
void Extractor::SetXPDFLanguageSupport(const std::u16string& folder) {
  if (folder.empty()) return;
  CFileSpec spec(folder);
  for (BasicExtractor* extractor : mExtractors)
    if (auto* pdf = dynamic_cast<PDFExtractor*>(extractor)) pdf->SetLanguageSupport(spec);
}

void Extractor::SetMguesserMapsPath(const std::u16string& folder) {
  if (folder.empty()) return;
  CFileSpec spec(folder);
  // A path that does not lead to a folder leaves the setup made by ReadPreferences in force.
  if (!spec.Exists() || !spec.IsFolder()) return;
  mLanguageServices->SetupLanguageIdentification(spec.GetFullPath(),
                                                 mRestrictLanguages ? &mLanguages : nullptr);
}

// Drops one of the two positions of each dual extractor, so that no object is offered a file
// twice. With the default list and all three arguments false, 3, 4 and 5 are dropped, leaving 0,
// 1, 2 and 6 to 12; with preferXpdf true, 10 is dropped instead of 3 and PDF comes before
// MDImporter.
std::vector<uint32_t> Extractor::GetOfferPositions(bool preferXpdf, bool preferGumbo,
                                                   bool preferMailCore) const {
  std::set<uint32_t> passedOver;
  if (!mExtractors.empty()) {
    passedOver.insert(preferXpdf ? mPDF.secondPosition : mPDF.firstPosition);
    passedOver.insert(preferGumbo ? mGumbo.secondPosition : mGumbo.firstPosition);
    passedOver.insert(preferMailCore ? mMailCore.secondPosition : mMailCore.firstPosition);
  }
  std::vector<uint32_t> positions;
  for (uint32_t position = 0; position < mExtractors.size(); ++position)
    if (!passedOver.count(position)) positions.push_back(position);
  return positions;
}

// The pointers are kept and the destructor does not delete them: the caller owns the logs and must
// keep them alive while they are in use here. A listing is asked for in vain when `log` is null.
void Extractor::SetLog(CLogFile* log, CLogFile* filesLog, bool listImporters) {
  mLog = log;
  mFilesLog = filesLog;
  if (listImporters && mLog) ListImporters();
}

void Extractor::ListImporters() {
  for (BasicExtractor* extractor : mExtractors) {
    auto* importer = dynamic_cast<MDImporterExtractor*>(extractor);
    if (!importer) continue;
    std::vector<MDImporterExtractor::ImporterFileTypes> importers;
    importer->GetImporterFileTypes(importers);
    mLog->Log("Spotlight metadata importers, file extensions, and Uniform Type Identifiers supported:\n");
    for (const auto& entry : importers) {
      mLog->Log("%s\n", entry.importer.c_str());
      for (const auto& [extension, uti] : entry.types)
        mLog->Log("    .%s, %s\n", extension.empty() ? "<none>" : extension.c_str(), uti.c_str());
    }
    mLog->Log("\n");
    // This heading closes the listing; no line is written under it here.
    mLog->Log("Uniform Type Identifiers conformance hierarchy (for file types encountered during this session):\n");
  }
}
