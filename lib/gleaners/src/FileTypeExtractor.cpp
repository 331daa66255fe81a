#include "gleaners/FileTypeExtractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GzipText.h"
#include "TextStartMemo.h"
#include "gleaners/PlainTextDecoder.h"
#include "bedrock/CFile.h"
#include "gleaners/CopySharedCFPreference.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/UniformTypes.h"
#include "toolbelt/UTF16Helpers.h"

namespace {

constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kSniffSize = 4096;

void SplitNames(const std::string& list, std::vector<std::string>& out) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
    if (b != std::string::npos) out.push_back(name.substr(b, e - b + 1));
    start = comma + 1;
  }
}

}  // namespace

FileTypeExtractor::FileTypeExtractor()
    : FileTypeExtractor(SettingsFromPreferences(CopySharedCFPreference("PlainTextFileLimitMB"),
                                                CopySharedCFPreference("PlainTextPreferredEncodings"))) {}

FileTypeExtractor::FileTypeExtractor(Settings settings)
    : BasicExtractor("FileType"),
      mSettings(std::move(settings)),
      mStartMemo(std::make_unique<TextStartMemo>()) {}

FileTypeExtractor::~FileTypeExtractor() = default;

FileTypeExtractor::Settings FileTypeExtractor::SettingsFromPreferences(
    const std::optional<CPropertyList>& limitMB, const std::optional<CPropertyList>& encodings) {
  Settings settings;
  double megabytes = 0;
  if (limitMB) {
    if (auto number = limitMB->AsReal()) megabytes = *number;
    else if (const std::string* text = limitMB->AsString()) megabytes = std::strtod(text->c_str(), nullptr);
  }
  // Up to 1 TiB; anything else keeps the default.
  if (std::isfinite(megabytes) && megabytes > 0 && megabytes <= 1024.0 * 1024.0)
    settings.byteLimit = std::max<int64_t>(1, int64_t(megabytes * 1024 * 1024));
  if (encodings) {
    if (const std::string* text = encodings->AsString()) {
      SplitNames(*text, settings.preferredEncodings);
    } else if (const CPropertyList::Array* array = encodings->AsArray()) {
      for (const CPropertyList& element : *array)
        if (const std::string* name = element.AsString()) SplitNames(*name, settings.preferredEncodings);
    }
  }
  return settings;
}

namespace {

bool IsGzipName(const std::u16string& lowerExtension) {
  return lowerExtension == u"gz" || lowerExtension == u"gzip";
}

// The lower-case extension of the name inside a compressed file: "debian" for
// "changelog.Debian.gz", none for "NEWS.gz".
std::u16string InnerExtension(const std::u16string& fileName) {
  const size_t outer = fileName.rfind(u'.');
  if (outer == std::u16string::npos || outer == 0) return std::u16string();
  const size_t inner = fileName.rfind(u'.', outer - 1);
  if (inner == std::u16string::npos || inner == 0) return std::u16string();
  std::u16string extension = fileName.substr(inner + 1, outer - inner - 1);
  ConvToLower(extension);
  return extension;
}

// A file without an extension (README, Makefile, …) is text when its first bytes are; a
// compressed one when its first inflated bytes are.
bool StartLooksLikeText(FileSpecCachedInfo& file, bool compressed) {
  try {
    if (file.GetFileSize() == 0) return false;
    std::string start;
    if (compressed) {
      const std::atomic<bool> never{false};
      bool more = false;
      return GzipText::Read(file.GetFileSpec(), int64_t(kSniffSize), start, more, never) &&
             PlainTextDecoder::LooksLikeText(start);
    }
    CFile input(file.GetFileSpec());
    input.OpenForReading();
    start.assign(kSniffSize, '\0');
    start.resize(input.Read(start.data(), start.size()));
    return PlainTextDecoder::LooksLikeText(start);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool FileTypeExtractor::StartLooksLikeTextRemembered(FileSpecCachedInfo& file, bool compressed) {
  // Every walk of an update asks again about the same files; their start is read once.
  const FileSpecCachedInfo::Facts* facts = nullptr;
  try {
    facts = &file.GetFacts();
  } catch (...) {
    return false;  // gone or unreadable: nothing to take
  }
  if (const std::optional<bool> known = mStartMemo->Find(*facts, compressed)) return *known;
  const bool looksText = StartLooksLikeText(file, compressed);
  mStartMemo->Remember(*facts, compressed, looksText);
  return looksText;
}

bool FileTypeExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                                   QVItemType& itemType, CFile*) {
  // A gzip-compressed file is read as the file it holds, by the name inside: a text kind, or
  // a name that says nothing ("changelog.Debian.gz", "NEWS.gz") whose inflated start is text.
  // Archives of several files (".tar.gz") and compressed documents of other kinds are not.
  const bool compressed = IsGzipName(metaType.lowerExtension);
  std::u16string lowerExtension = metaType.lowerExtension;
  std::string uti = metaType.uti;
  if (compressed) {
    lowerExtension = InnerExtension(file.GetFileName());
    uti = GetUTIForAttributes(lowerExtension, 0, 0, false);
  }
  QVItemType kind = ItemTypeForExtension(lowerExtension);
  bool text = UTIConformsTo(uti, "public.plain-text") || UTIConformsTo(uti, "public.xml") ||
              kind == kQVItemTypeXML || kind == kQVItemTypeLog;
  // A name no extractor takes (no extension, one neither the table nor the shared MIME
  // database knows, or one the database gives to a binary type: "ChangeLog.ips" is no IPS
  // patch) is text when its first bytes are: a name alone does not make a file binary.
  // Old documentation names plain text ".doc" ("readme.doc"): offered here once the Word
  // reader refused it, such a file is read when its first bytes are text (a Word file's
  // are not).
  const bool unknown = uti.rfind("dyn.", 0) == 0 || lowerExtension == u"doc";
  if (!text && !unknown) return false;
  try {
    if (file.IsFolder()) return false;
  } catch (...) {
    return false;  // gone or unreadable: nothing to take
  }
  if (!text && !StartLooksLikeTextRemembered(file, compressed)) return false;
  itemType = kind == kQVItemTypeOther ? kQVItemTypePlainText : kind;
  return true;
}

bool FileTypeExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType,
                                        std::u16string& content, std::u16string&, std::u16string&,
                                        std::u16string&, std::u16string&, std::u16string&,
                                        std::u16string&, long&, std::u16string&, bool&,
                                        std::string&) {
  mAborted = false;
  std::string bytes;
  bool truncated = false;
  if (IsGzipName(metaType.lowerExtension) &&
      GzipText::Read(file.GetFileSpec(), mSettings.byteLimit, bytes, truncated, mAborted))
    return AppendDecoded(bytes, truncated, content);
  if (mAborted) return false;
  CFile input(file.GetFileSpec());
  input.OpenForReading();
  std::string block(kBlockSize, '\0');
  for (;;) {
    if (mAborted) return false;
    size_t want = size_t(std::min<int64_t>(int64_t(kBlockSize), mSettings.byteLimit - int64_t(bytes.size())));
    if (want == 0) {
      char probe;
      truncated = input.Read(&probe, 1) == 1;
      break;
    }
    size_t got = input.Read(block.data(), want);
    if (got == 0) break;
    bytes.append(block.data(), got);
  }
  input.Close();
  return AppendDecoded(bytes, truncated, content);
}

bool FileTypeExtractor::AppendDecoded(const std::string& bytes, bool truncated,
                                      std::u16string& content) const {
  std::u16string text;
  if (!PlainTextDecoder::Decode(bytes, truncated, mSettings.preferredEncodings, text)) return false;
  if (content.empty())
    content.swap(text);
  else
    content += text;
  return true;
}
