// Meta types, the "Aliases" preference and the extractability test.
#include <iconv.h>

#include <algorithm>
#include <cstdlib>

#include "extractionfront/Extractor.h"
#include "ExtractorPreferences.h"  // the application domain names
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/UTF16Helpers.h"
#include "gleaners/UniformTypes.h"

namespace {

constexpr uint32_t kTypeTEXT = 0x54455854;  // 'TEXT'

// Packs the characters with the first one highest, the same order in which MacRomanCode builds its
// codes, so both can be compared as numbers: "SIT!" gives 0x53495421. The array reference of five
// accepts just a literal of four characters and its NUL.
constexpr uint32_t Code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// Creators whose 'TEXT' files are archives or mail rather than text.
const uint32_t sArchiveCreators[] = {Code("CSOm"), Code("MOSS"), Code("MSIE"),
                                     Code("SIT!"), Code("SITx"), Code("dosa")};

// The four characters of a type code in Mac OS Roman; false unless exactly four bytes result.
bool MacRomanCode(const std::u16string& chars, uint32_t& code) {
  std::string bytes;
  // Below 0x80 Mac OS Roman and ASCII agree, so plain codes need no converter and work even where
  // iconv lacks this encoding.
  bool ascii = std::all_of(chars.begin(), chars.end(), [](char16_t c) { return c < 0x80; });
  if (ascii) {
    for (char16_t c : chars) bytes += char(c);
  } else {
    iconv_t cd = iconv_open("MACINTOSH", "UTF-16LE");
    if (cd == iconv_t(-1)) return false;
    // The low byte goes first to match the "UTF-16LE" named above, whatever the byte order of the
    // machine.
    std::string in;
    for (char16_t c : chars) {
      in += char(c & 0xFF);
      in += char(c >> 8);
    }
    char out[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A character that Mac OS Roman lacks makes the whole code invalid instead of being replaced.
    if (rc == size_t(-1) || inLeft != 0) return false;
    bytes.assign(out, size_t(outPtr - out));
  }
  if (bytes.size() != 4) return false;
  code = 0;
  for (unsigned char b : bytes) code = (code << 8) | b;
  return true;
}

std::string DataBytes(const CPropertyList::Data& data) { return std::string(data.begin(), data.end()); }

// `present` is false both for a missing key and for a value that isn't a string; an empty string
// counts as present.
std::u16string TextValue(const CPropertyList::Dictionary& entry, const char* key, bool& present) {
  present = false;
  auto it = entry.find(key);
  if (it == entry.end()) return {};
  const std::string* text = it->second.AsString();
  if (!text) return {};
  present = true;
  return CUTFConverter::ToUTF16(*text);
}

// The default rule: ".pch" files that are precompiled headers or Mach-O binaries are no text.
CPropertyList DefaultAliases() {
  CPropertyList::Array headers;
  for (const char* hex : {"43504348", "cefaedfe", "cffaedfe", "feedface", "feedfacf", "cafebabe"}) {
    std::string bytes = *NSDataFromHex(CUTFConverter::ToUTF16(hex));
    headers.push_back(CPropertyList::MakeData(bytes.data(), bytes.size()));
  }
  CPropertyList::Dictionary entry;
  entry["type"] = CPropertyList::String("pch");
  entry["as"] = CPropertyList::String("");
  entry["headers"] = CPropertyList::MakeArray(std::move(headers));
  return CPropertyList::MakeArray({CPropertyList::MakeDictionary(std::move(entry))});
}

// The old default's first "pch" header becomes the four-byte signature.
bool MigrateOldDefault(CPropertyList::Array& aliases) {
  const std::string oldHeader = *NSDataFromHex(u"43504348 010c0000");
  const std::string newHeader = *NSDataFromHex(u"43504348");
  bool changed = false;
  for (CPropertyList& element : aliases) {
    CPropertyList::Dictionary* entry = element.AsDictionary();
    if (!entry) continue;
    auto type = entry->find("type");
    if (type == entry->end() || !type->second.AsString() || *type->second.AsString() != "pch") continue;
    auto headers = entry->find("headers");
    if (headers == entry->end()) continue;
    CPropertyList::Array* list = headers->second.AsArray();
    if (!list || list->empty()) continue;
    const CPropertyList::Data* first = list->front().AsData();
    // Just the first header is compared, and as a whole, so a list whose first header differs in
    // any byte stays as it is. The result tells the caller whether the preference has to be
    // written back.
    if (!first || DataBytes(*first) != oldHeader) continue;
    list->front() = CPropertyList::MakeData(newHeader.data(), newHeader.size());
    changed = true;
  }
  return changed;
}

}  // namespace

// Reads one text in one of three forms and fills just the matching field. 'TEXT' in quotes or
// angle brackets gives type 0x54455854, "public.text" with an inner dot gives a UTI, and "pch" or
// ".pch" gives an extension. The leading dot decides before the inner one, so ".tar.gz" is the
// extension "tar.gz". An empty text leaves `mt` untouched and succeeds if `allowEmpty` says so.
bool GenericToMetaType(const std::u16string& text, BasicExtractor::MetaType& mt, bool allowEmpty) {
  if (text.empty()) return allowEmpty;
  if (text.size() == 6 && ((text.front() == u'\'' && text.back() == u'\'') ||
                           (text.front() == u'<' && text.back() == u'>'))) {
    uint32_t code;
    // Six characters in quotes or brackets are a type code or nothing: a failed conversion doesn't
    // fall back to an extension.
    if (!MacRomanCode(text.substr(1, 4), code)) return false;
    mt.type = code;
    return true;
  }
  if (text.front() != u'.' && text.find(u'.') != std::u16string::npos) {
    mt.uti = CUTFConverter::ToUTF8(text);
    return true;
  }
  mt.extension = text.front() == u'.' ? text.substr(1) : text;
  mt.lowerExtension = ToLowerCopy(mt.extension);
  // A lone "." ends here with an empty extension and is refused.
  return !mt.extension.empty();
}

// Spaces are dropped before pairing, so "43504348 010c0000" gives eight bytes. A last digit
// without a partner is ignored: "abc" gives the single byte 0xab. Text without a full pair gives
// no value, which is why the callers that dereference the result at once pass literals.
std::optional<std::string> NSDataFromHex(const std::u16string& hex) {
  std::string digits;
  for (char16_t c : hex)
    if (c != u' ') digits += c < 0x80 ? char(c) : '?';
  if (digits.empty()) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    char pair[3] = {digits[i], digits[i + 1], 0};
    bytes += char(std::strtol(pair, nullptr, 16) & 0xFF);
  }
  if (bytes.empty()) return std::nullopt;  // a single digit
  return bytes;
}

void Extractor::LoadAliases() { LoadAliasesLegacy(); }

// Looks for the list in the shared domain, then in the application's, and last takes the default;
// what comes from the latter two is stored in the shared domain, where the next start finds it.
// The entries are appended to the three maps without clearing them, so a second call would add
// them again.
void Extractor::LoadAliasesLegacy() {
  CPreferences shared(CPreferences::kSharedDomain);
  std::optional<CPropertyList> value = shared.Copy("Aliases");
  if (!value) {
    CPreferences application(kQuorvalAppDomain);
    value = application.Copy("Aliases");
    if (value) {
      shared.Set("Aliases", *value);
      shared.Synchronize();
      // The old copy goes after the shared one has been set and synchronized, so an interruption
      // in between leaves the list in at least one place.
      application.Remove("Aliases");
      application.Synchronize();
    }
  }
  if (!value) {
    value = DefaultAliases();
    shared.Set("Aliases", *value);
    shared.Synchronize();
  }
  CPropertyList copy = *value;
  CPropertyList::Array* aliases = copy.AsArray();
  // A stored value that isn't an array gives no aliases and isn't overwritten.
  if (!aliases) return;
  if (MigrateOldDefault(*aliases)) {
    shared.Set("Aliases", copy);
    shared.Synchronize();
  }
  for (const CPropertyList& element : *aliases) {
    const CPropertyList::Dictionary* entry = element.AsDictionary();
    if (!entry) continue;
    bool hasType, hasAs;
    std::u16string type = TextValue(*entry, "type", hasType);
    std::u16string as = TextValue(*entry, "as", hasAs);
    Alias alias;
    if (auto headers = entry->find("headers"); headers != entry->end()) {
      if (const CPropertyList::Data* data = headers->second.AsData()) {
        alias.headers.push_back(DataBytes(*data));
      } else if (const CPropertyList::Array* list = headers->second.AsArray()) {
        for (const CPropertyList& header : *list)
          if (const CPropertyList::Data* data = header.AsData()) alias.headers.push_back(DataBytes(*data));
      }
    }
    BasicExtractor::MetaType key;
    // An entry needs a usable "type", but "as" may be empty or absent: the alias then stands for a
    // blank meta type. A bad entry is skipped and the others still load.
    if (!hasType || type.empty() || !GenericToMetaType(type, key, false) ||
        !GenericToMetaType(as, alias.as, true))
      continue;
    // The key has one field set, and that field picks the map. Entries with the same key keep
    // their order in the preference, which decides later which one wins.
    if (!key.uti.empty()) mAliasesByUTI[key.uti].push_back(std::move(alias));
    else if (key.type) mAliasesByType[key.type].push_back(std::move(alias));
    else mAliasesByExtension[key.lowerExtension].push_back(std::move(alias));
  }
}

void Extractor::GetMetaType(FileSpecCachedInfo& info, BasicExtractor::MetaType& mt) {
  info.GetFileTypeCreator(&mt.type, &mt.creator);
  mt.extension = info.GetExtension();
  mt.lowerExtension = ToLowerCopy(mt.extension);
  mt.uti.clear();
  // Such files lose their text type before the UTI is looked up, so the lookup and the aliases
  // work from what remains, such as the extension.
  if (mt.type == kTypeTEXT &&
      (std::find(std::begin(sArchiveCreators), std::end(sArchiveCreators), mt.creator) !=
           std::end(sArchiveCreators) ||
       mt.lowerExtension == u"hqx" || mt.lowerExtension == u"mbox"))
    mt.type = 0;
  mt.uti = GetUTIForAttributes(mt.lowerExtension, mt.type, mt.creator, info.IsFolder());
  // Aliases come last because they are looked up by the UTI, type and extension settled above.
  OverrideMetaType(info, mt);
}

// Tries aliases by UTI, then by type, then by extension, and stops at the first whose headers
// match. If a UTI has aliases but none fits the file's first bytes, the search goes on with the
// type.
void Extractor::OverrideMetaType(FileSpecCachedInfo& info, BasicExtractor::MetaType& mt) {
  auto tryAliases = [&](const std::vector<Alias>& aliases) {
    for (const Alias& alias : aliases) {
      if (MatchesHeader(info.GetFileSpec(), alias.headers)) {
        // The whole meta type is replaced, creator and extension included, not just the field that
        // matched. The new one isn't looked up again, so aliases don't chain.
        mt = alias.as;
        return true;
      }
    }
    return false;
  };
  if (!mt.uti.empty() && !mAliasesByUTI.empty()) {
    auto it = mAliasesByUTI.find(mt.uti);
    if (it != mAliasesByUTI.end() && tryAliases(it->second)) return;
  }
  if (mt.type != 0 && !mAliasesByType.empty()) {
    auto it = mAliasesByType.find(mt.type);
    if (it != mAliasesByType.end() && tryAliases(it->second)) return;
  }
  if (!mt.lowerExtension.empty() && !mAliasesByExtension.empty()) {
    auto it = mAliasesByExtension.find(mt.lowerExtension);
    if (it != mAliasesByExtension.end()) tryAliases(it->second);
  }
}

bool Extractor::MatchesHeader(const CFileSpec& file, const std::vector<std::string>& headers) const {
  // An alias without headers applies to every file with its key, and the file isn't even opened.
  if (headers.empty()) return true;
  size_t longest = 0;
  for (const std::string& header : headers) longest = std::max(longest, header.size());
  // One read as long as the longest header serves all comparisons: with headers of four and eight
  // bytes, eight are read.
  std::string buffer(longest, ' ');
  try {
    CFile input(file);
    input.OpenForReading();
    size_t filled = 0;
    while (filled < longest) {
      size_t got = input.Read(buffer.data() + filled, longest - filled);
      // A read may deliver less than asked for, so the loop goes on until the buffer is full or a
      // read returns nothing at the end of the file.
      if (got == 0) break;
      filled += got;
    }
    input.Close();
  } catch (...) {
    return false;  // a file that cannot be read begins with nothing
  }
  for (const std::string& header : headers)
    if (buffer.compare(0, header.size(), header) == 0) return true;
  return false;
}

// Asks the extractors in list order and stops at the first that accepts; empty places in the list
// are skipped. `itemType` goes to each by reference, so on success it holds what they left there.
bool Extractor::IsExtractable(FileSpecCachedInfo& info, const BasicExtractor::MetaType& mt,
                              QVItemType& itemType, CLogFile* log) {
  itemType = kQVItemTypeOther;
  CFile* logFile = log ? log->GetFile() : nullptr;
  for (BasicExtractor* extractor : mExtractors)
    if (extractor && extractor->CanExtract(info, mt, itemType, logFile)) return true;
  // Reached when all have refused, so a folder that an extractor accepts, such as a package, keeps
  // the type set there.
  if (info.IsFolder()) itemType = kQVItemTypeFolder;
  return false;
}
