// File metadata from extended attributes and file facts.
#include <cstring>

#include "extractionfront/Extractor.h"
#include "extractionfront/ExtendedAttributes.h"
#include "MDImporterUtil.h"
#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/UTF16Helpers.h"

namespace {

// Attribute names: the names of the original platform in the "user." name space, and the
// freedesktop names for a comment and tags.
const char kExtractorChoice[] = "user.com.hvnsoft.quorval.extractor";
const char kMetadataPrefix[] = "user.com.apple.metadata:";
const char kFinderComment[] = "user.com.apple.metadata:kMDItemFinderComment";
const char kUserTags[] = "user.com.apple.metadata:_kMDItemUserTags";
const char kOpenMetaTags[] = "user.com.apple.metadata:kMDItemOMUserTags";
const char kOpenMetaTagsOld[] = "user.com.apple.metadata:kOMUserTags";
const char kKeyphrasePrefix[] = "user.com.apple.metadata:kMDItemKeyphrase";
const char kXdgComment[] = "user.xdg.comment";
const char kXdgTags[] = "user.xdg.tags";

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// `lowerNeedle` starts with '/': only the path's slashes are candidate starts.
bool ContainsIgnoringASCIICase(const std::string& text, const char* lowerNeedle) {
  const size_t n = std::strlen(lowerNeedle);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = text.find('/'); i != std::string::npos && i + n <= text.size();
       i = text.find('/', i + 1)) {
    size_t k = 1;
    while (k < n && lower(text[i + k]) == lowerNeedle[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

// The tag name of an entry: its text before the first line feed.
std::string TagName(const std::string& entry) { return entry.substr(0, entry.find('\n')); }

// "Red, Work" → ["Red", "Work"] (the freedesktop tags list).
CPropertyList::Array SplitTags(const std::string& list) {
  CPropertyList::Array tags;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
    if (b != std::string::npos) tags.push_back(CPropertyList::String(name.substr(b, e - b + 1)));
    start = comma + 1;
  }
  return tags;
}

// A text attribute without the NUL bytes some tools put at its end.
std::string TextAttribute(std::string value) {
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

void ApplyExtractorChoice(const std::string& path, bool& preferXpdf, bool& preferGumbo) {
  std::optional<std::string> value = CopyExtendedAttribute(path, kExtractorChoice);
  if (!value) return;
  // Compared as a NUL-terminated text: "xpdf" and "xpdf\0…" match, "xpdf\n" does not.
  std::string text(value->c_str());
  if (text == "xpdf") {
    preferXpdf = true;
  } else if (text == "gumbo") {
    preferGumbo = true;
  } else if (text == "spotlight") {
    preferXpdf = false;
    preferGumbo = false;
  }
}

}  // namespace

void Extractor::MergeArray(CPropertyList::Array& target, const CPropertyList::Array& source) {
  for (const CPropertyList& element : source) {
    const std::string* entry = element.AsString();
    CPropertyList* same = nullptr;
    if (entry) {
      std::string name = TagName(*entry);
      for (CPropertyList& existing : target) {
        const std::string* other = existing.AsString();
        if (other && TagName(*other) == name) {
          same = &existing;
          break;
        }
      }
    }
    if (!same) {
      target.push_back(element);
    } else if (CUTFConverter::ToUTF16(*entry).size() > CUTFConverter::ToUTF16(*same->AsString()).size()) {
      *same = element;  // the longer entry (with its colour) wins, at the first place
    }
  }
}

void Extractor::GetFilesystemMetadata(FileSpecCachedInfo& file, std::u16string& keywords,
                                      std::u16string& tags, std::u16string& otherMetadata,
                                      std::u16string& spotlightAttributes, bool& preferXpdf,
                                      bool& preferGumbo, bool& preferMailCore) {
  if (mSkipFinderComments) return;
  const std::string& path = file.GetFullPath8bit();
  std::vector<std::string> names;
  GetExtendedAttributes(file, names);
  CPropertyList::Array tagEntries;
  bool found = false;
  for (const std::string& name : names) {
    if (!StartsWith(name, kMetadataPrefix)) {
      if (name == kExtractorChoice) {
        ApplyExtractorChoice(path, preferXpdf, preferGumbo);
      } else if (name == kXdgComment) {
        if (auto value = CopyExtendedAttribute(path, name.c_str())) {
          CPropertyList comment = CPropertyList::String(TextAttribute(*value));
          MDImporterUtil::ExtractCFType(&comment, keywords, found);
        }
      } else if (name == kXdgTags) {
        if (auto value = CopyExtendedAttribute(path, name.c_str()))
          MergeArray(tagEntries, SplitTags(TextAttribute(*value)));
      }
      continue;
    }
    std::optional<CPropertyList> value = CopyExtendedAttributePlist(path, name.c_str());
    if (!value) continue;
    if (name == kFinderComment) {
      MDImporterUtil::ExtractCFType(&*value, keywords, found);
    } else if (name == kUserTags || name == kOpenMetaTags || name == kOpenMetaTagsOld) {
      if (name != kUserTags && !mHonorOpenMetaTags) continue;
      if (const CPropertyList::Array* array = value->AsArray()) {
        MergeArray(tagEntries, *array);
      } else if (value->AsString()) {
        MergeArray(tagEntries, CPropertyList::Array{*value});
      }
    } else if (StartsWith(name, kKeyphrasePrefix)) {
      continue;
    } else {
      MDImporterUtil::ExtractCFType(&*value, otherMetadata, found);
      std::u16string key = CUTFConverter::ToUTF16(name.substr(std::strlen(kMetadataPrefix)));
      MDImporterUtil::ExtractCFTypeWithKeyHeader(key, &*value, spotlightAttributes, found);
    }
  }
  CPropertyList tagList = CPropertyList::MakeArray(std::move(tagEntries));
  MDImporterUtil::ExtractCFType(&tagList, tags, found);

  // Only ASCII letters lower-case to the letters of this name, so an ASCII comparison of
  // the UTF-8 path finds what a full lower-casing would.
  if (ContainsIgnoringASCIICase(file.GetFullPath8bit(), "/thunderbird/")) preferMailCore = true;

  std::u16string size = CUTFConverter::ToUTF16(std::to_string(static_cast<long>(file.GetFileSize())));
  BasicExtractor::AppendSpotlightAttribute(u"kMDItemLogicalSize", size.data(), size.size(),
                                           spotlightAttributes);
  unsigned label = file.GetFileLabel();
  if (tags.empty() && label >= 1 && label <= 7 && label < mLabelTags.size())
    tags += mLabelTags[label];
}
