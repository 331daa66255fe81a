// BasicExtractor: the interface of every document text extractor of this library.
//
// The crawler creates each extractor with its default constructor, owns it and deletes it
// through the virtual destructor. CanExtract and ExtractDocument run on the crawler thread
// only; AbortHandler may be called from any thread at any moment (also during an
// extraction, and twice on an object that stands at two places of the crawler's list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gleaners/QVItemType.h"

class CFile;
class FileSpecCachedInfo;

class BasicExtractor {
public:
  // What a file is: its type and creator codes, its extension and its uniform type
  // identifier. A value type; an empty meta type has both codes 0 and the strings empty.
  struct MetaType {
    uint32_t type = 0;             // four characters, the first in the high byte; 0: none
    uint32_t creator = 0;          // 0: none
    std::u16string extension;      // as the file system gives it, without the dot
    std::u16string lowerExtension; // extension in lower case
    std::string uti;               // uniform type identifier
    bool operator==(const MetaType&) const = default;
    bool IsEmpty() const { return *this == MetaType(); }
  };

  explicit BasicExtractor(const char* name) : mName(name) {}
  virtual ~BasicExtractor() = default;
  BasicExtractor(const BasicExtractor&) = delete;
  BasicExtractor& operator=(const BasicExtractor&) = delete;

  // Stops what the extractor is doing as soon as it can. Safe to call from any thread.
  virtual void AbortHandler() {}
  // True when this extractor takes the file; may set `itemType` (also when it answers false)
  // and may write notes to `log` (null: none). Throws nothing.
  virtual bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                          QVItemType& itemType, CFile* log) = 0;
  // Extracts the document: appends to the texts it is given (never clears them), sets
  // `date` (UTC seconds, 0: none) and `displayName` when it knows them, and sets
  // `relaunchRequested` with a reason when the process must be replaced. Returns true when
  // the text was extracted. May throw anything; the caller logs it and tries the next one.
  virtual bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType,
                               std::u16string& content, std::u16string& title,
                               std::u16string& people, std::u16string& keywords,
                               std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                               std::u16string& tags, long& date, std::u16string& displayName,
                               bool& relaunchRequested, std::string& relaunchReason) = 0;

  // The extractor's name, printed in log lines.
  const std::string& GetName() const { return mName; }

  // Appends one item of the Spotlight attributes text: "‖" first when `out` is not empty,
  // then `key`, "＝" and the `valueLength` code units of `value`. Throws std::bad_alloc only.
  static void AppendSpotlightAttribute(const char16_t* key, const char16_t* value,
                                       size_t valueLength, std::u16string& out);

protected:
  // True when the lower-case extension of `metaType` is one of `extensions` (a null-ended
  // list); sets `itemType` to `kind` then.
  static bool TakesExtension(const MetaType& metaType, const char* const* extensions,
                             QVItemType kind, QVItemType& itemType);

private:
  std::string mName;
};
