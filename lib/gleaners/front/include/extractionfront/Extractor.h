// Extractor: the one front to the document extractor library that the crawler and the
// extractor helper share: extractor preferences, the ordered extractor list, type aliases,
// label tags, language settings, file metadata, and the one exception report format of the
// crawler.
//
// One object per process, owned by the Crawler or by the helper's FileContentExtraction and
// used on that program's worker thread only; LogException may be called from any thread, and
// ProcessAbortHandler and UnloadExtractors from the thread that handles SIGTERM (or the end
// of the connection), in the crawler under the Crawler's terminate mutex.
//
// The extractor list: 13 positions holding 10 objects, the PDF, HTML and mail extractors
// standing twice, once on each side of the metadata-importer extractor. Which of their two
// positions single-file extraction consults is decided by their "preferred" flag (and, per
// file, by the extended attribute "user.com.hvnsoft.quorval.extractor").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bedrock/CPropertyList.h"
#include "gleaners/BasicExtractor.h"

class CFileSpec;
class CLanguageServices;
class CLogFile;
class FileSpecCachedInfo;
class HierarchicalException;

class Extractor {
public:
  // A type alias: files of its key (identifier, type code or extension) that begin with one
  // of `headers` (raw bytes; none: every file of the key) get the meta type `as`.
  struct Alias {
    BasicExtractor::MetaType as;
    std::vector<std::string> headers;
  };
  // What the extraction of one file yields: the outputs of ExtractContent, which the caller
  // makes empty before the extraction. Texts are UTF-16.
  struct ExtractionRecord {
    std::u16string content;
    std::u16string title;
    std::u16string people;
    std::u16string keywords;
    std::u16string otherMetadata;
    std::u16string spotlightAttributes;
    std::u16string tags;
    long date = 0;             // the document's own date, UTC seconds; 0: none
    std::string language;      // as the language services name it; empty: none
    std::u16string displayName;
    bool relaunchRequested = false;  // an extractor asks for the process to be replaced
    std::string relaunchReason;
    long long extractDuration = 0;   // milliseconds of the extraction that succeeded; 0: none
  };
  // The two positions of an extractor that stands twice; `preferred` chooses the first.
  struct DualPosition {
    bool preferred = false;
    uint32_t firstPosition = 0;
    uint32_t secondPosition = 0;
  };
  // The extractor classes, in the order they are made.
  enum class Kind {
    kICal, kCorvane, kThunderbird, kAntiword, kPDF, kGumbo, kMailCore2, kFileType, kMDImporter,
    kAttributedString
  };
  // Makes one extractor of a kind; the Extractor owns the result. The object made for kPDF
  // must be a PDFExtractor and for kMDImporter a MDImporterExtractor for their setters to
  // reach it.
  using Factory = std::function<BasicExtractor*(Kind)>;

  // Reads the preferences and builds the list of this library's extractors. Preference
  // values of an unexpected type are ignored. Throws what the extractors' constructors throw.
  Extractor();
  // The same with extractors made by `factory` (tests count calls on probe extractors).
  explicit Extractor(const Factory& factory);
  // Deletes every extractor still listed, each once.
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // ---- set-up ----------------------------------------------------------------------------
  // Deletes every extractor (each once) and empties the list. REQUIRES: the terminate mutex.
  void UnloadExtractors();
  // Calls AbortHandler at every position, in list order (twice on an object that stands
  // twice). REQUIRES: the terminate mutex.
  void ProcessAbortHandler();
  // Hands the crawler's program path to the metadata-importer extractor.
  void SetCrawlerPath(const std::string& path);
  // Hands the PDF extractor its language-support folder (nothing for an empty path).
  void SetXPDFLanguageSupport(const std::u16string& folder);
  // Sets language identification up with the language models in `folder` when it is an
  // existing folder (nothing otherwise), restricted as the preferences say.
  void SetMguesserMapsPath(const std::u16string& folder);
  // Keeps both logs (not owned; they must outlive the object) and, with `listImporters`,
  // writes the list of metadata importers to `log`.
  void SetLog(CLogFile* log, CLogFile* filesLog, bool listImporters);
  // The positions single-file extraction offers a file to, in order: every position but the
  // second of each dual extractor whose flag is set, and the first of each whose flag is not.
  std::vector<uint32_t> GetOfferPositions(bool preferXpdf, bool preferGumbo,
                                          bool preferMailCore) const;

  // ---- file types and type aliases -------------------------------------------------------
  // Loads the "Aliases" preference (moving it into the shared domain, writing the default
  // rule on first use and migrating the old default). Called once by the constructor.
  void LoadAliases();
  void LoadAliasesLegacy();
  // Fills every field of `mt` for the item, then applies the aliases. Throws the "file"
  // HierarchicalException of reading the item's facts.
  void GetMetaType(FileSpecCachedInfo& info, BasicExtractor::MetaType& mt);
  // Replaces `mt` by the `as` of the first alias that matches the item.
  void OverrideMetaType(FileSpecCachedInfo& info, BasicExtractor::MetaType& mt);
  // Whether the file begins with one of `headers` (true for none). A file that cannot be
  // opened or read matches no header.
  bool MatchesHeader(const CFileSpec& file, const std::vector<std::string>& headers) const;
  // Whether some extractor takes the item; `itemType` gets its item type (15 by default, 14
  // for a folder that no extractor takes). Extractors may write notes to `log`'s file.
  bool IsExtractable(FileSpecCachedInfo& info, const BasicExtractor::MetaType& mt,
                     QVItemType& itemType, CLogFile* log);

  // ---- file metadata ---------------------------------------------------------------------
  // Appends the item's metadata from its extended attributes and file facts to the four
  // texts (forms of MDImporterUtil) and applies the per-file extractor attribute and the
  // Thunderbird rule to the three flags. Nothing at all when "SkipFinderComments" is set.
  // Throws the "file" HierarchicalException of reading the item's facts.
  void GetFilesystemMetadata(FileSpecCachedInfo& file, std::u16string& keywords,
                             std::u16string& tags, std::u16string& otherMetadata,
                             std::u16string& spotlightAttributes, bool& preferXpdf,
                             bool& preferGumbo, bool& preferMailCore);
  // Merges tag entries ("name" or "name\ncolour") of `source` into `target`: one entry per
  // name, at its first place, the longest seen.
  static void MergeArray(CPropertyList::Array& target, const CPropertyList::Array& source);

  // ---- single-file extraction -------------------------------------------------------------
  // Fills the outputs for one file: its file metadata (unless "SkipFinderComments"), then the
  // text of the first extractor that takes the file and succeeds, offered in the order of
  // GetOfferPositions; an extractor's exception is logged to mLog and the next one tried.
  // Then the content length item and, when identification is on, the language. Throws what
  // the file-metadata step and the language services throw (the outputs keep what was
  // gathered until then).
  void ExtractContent(FileSpecCachedInfo& file, const BasicExtractor::MetaType& metaType,
                      std::u16string& content, std::u16string& title, std::u16string& people,
                      std::u16string& keywords, std::u16string& otherMetadata,
                      std::u16string& spotlightAttributes, std::u16string& tags, long& date,
                      std::string& language, std::u16string& displayName,
                      bool& relaunchRequested, std::string& relaunchReason,
                      long long& extractDuration);
  // The whole extraction of one file into `record` (empty on entry): its meta type, then
  // ExtractContent; a failure of either is logged under `where` to mLog with the level
  // {"Crwl", 100, 2} and the record keeps what was gathered. Then the control characters of
  // every text are replaced (ReplaceControlChars). The crawler's "Extract" and the extractor
  // helper both extract through this one call. Throws only what writing a report throws
  // when there is no log (LogException).
  void ExtractFile(FileSpecCachedInfo& file, ExtractionRecord& record, const char* where);

  // ---- exception reports -----------------------------------------------------------------
  // Writes one exception report to `log` (or, when it is null, to the fallback log
  // "QuorvalCrawler temp.log" in the per-user "Quorval" folder). `where` may be null or
  // empty; `exception` null means an exception that is not a HierarchicalException.
  // Throws what opening the fallback log throws.
  static void LogException(const char* where, CLogFile* log, const HierarchicalException* exception);
  static void LogException(const char* where, CLogFile* log, const HierarchicalException& exception) {
    LogException(where, log, &exception);
  }

  // ---- state read by the walk and single-file extraction ----------------------------------
  // Written by the constructor and the setters only.
  CLogFile* mLog = nullptr;       // not owned
  CLogFile* mFilesLog = nullptr;  // not owned
  std::vector<BasicExtractor*> mExtractors;  // owned; three objects stand twice
  bool mSkipFinderComments = false;
  bool mHonorOpenMetaTags = false;
  bool mIdentifyLanguage = true;
  bool mRestrictLanguages = false;
  std::vector<std::string> mLanguages;
  CLanguageServices* mLanguageServices = nullptr;  // not owned
  std::vector<std::u16string> mLabelTags;          // label 0 to 7
  std::map<std::string, std::vector<Alias>> mAliasesByUTI;
  std::map<uint32_t, std::vector<Alias>> mAliasesByType;
  std::map<std::u16string, std::vector<Alias>> mAliasesByExtension;
  DualPosition mPDF;
  DualPosition mGumbo;
  DualPosition mMailCore;

private:
  bool mPreferAntiword = false;       // "PreferAntiword": Antiword before the PDF extractor
  bool mPlainTextKeyPresent = false;  // a plain-text key: FileType before the importers

  // The language of a document from the first part of its text, or from its text and its
  // title for a short one; empty when it cannot be told.
  void IdentifyLanguage(const std::u16string& content, const std::u16string& title,
                        std::string& language);
  void ReadPreferences();
  void BuildList(const Factory& factory);
  void DeleteExtractors();
  void ListImporters();
};

// Parses one "type" or "as" text of an alias into `mt` (empty on entry): 'CODE' or <CODE>
// a type code, a text with a dot after its first character an identifier, anything else an
// extension (one leading dot dropped). An empty text gives `allowEmpty`.
bool GenericToMetaType(const std::u16string& text, BasicExtractor::MetaType& mt, bool allowEmpty);
// Hexadecimal text ("43 50 43 48") to bytes; spaces are ignored, an odd last digit too;
// nullopt when nothing is left.
std::optional<std::string> NSDataFromHex(const std::u16string& hex);
