// FileTypeExtractor: plain text of any encoding (text, source code, XML and JSON, logs,
// delimited values), also gzip-compressed (".gz": read as the file it holds).
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread (the running extraction stops at its next block).
//
// Decoding: a byte order mark (UTF-8, UTF-16 LE/BE); otherwise well-formed UTF-8; otherwise
// the first of the preferred encodings that decodes every byte; otherwise the encoding that
// uchardet detects; otherwise Windows-1252. Data with NUL bytes or many control
// characters (and no byte order mark) is binary and not taken as text.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/CPropertyList.h"
#include "gleaners/BasicExtractor.h"

class FileSpecCachedInfo;
class TextStartMemo;

class FileTypeExtractor : public BasicExtractor {
public:
  struct Settings {
    // At most this many bytes of a file are read ("PlainTextFileLimitMB" MiB).
    int64_t byteLimit = kDefaultLimitMB * 1024 * 1024;
    // IANA names tried in order ("PlainTextPreferredEncodings").
    std::vector<std::string> preferredEncodings;
  };
  static constexpr int64_t kDefaultLimitMB = 10;

  // Settings from the shared preferences: "PlainTextFileLimitMB" (a number, or a text
  // holding one; missing, zero or negative: 10) and "PlainTextPreferredEncodings" (a text of
  // comma-separated names, or an array of texts; missing: none).
  FileTypeExtractor();
  explicit FileTypeExtractor(Settings settings);
  ~FileTypeExtractor() override;

  // The settings for these two preference values (nullopt: absent). Throws nothing.
  static Settings SettingsFromPreferences(const std::optional<CPropertyList>& limitMB,
                                          const std::optional<CPropertyList>& encodings);
  const Settings& GetSettings() const { return mSettings; }

  void AbortHandler() override { mAborted = true; }
  // Files whose kind is plain text or XML by their identifier or extension (the shared MIME
  // database decides for extensions the table does not list), and files without an
  // extension, or with one nobody knows, whose first 4 KiB look like text; sets their item
  // type. A ".gz" file is judged by the name inside ("notes.md" of "notes.md.gz", its item
  // type that name's) and by its first 4 KiB once inflated; ".tar.gz" is not taken. What a
  // file's start was found to be is remembered while the file stays unchanged.
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  // Appends the decoded text to `content` (of a ".gz" file, what it inflates to, within the
  // same byte limit); false for binary data. Throws the "file" HierarchicalException of
  // opening or reading the file.
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

private:
  // Decodes `bytes` (the start of more when `truncated`) and appends them to `content`.
  bool AppendDecoded(const std::string& bytes, bool truncated, std::u16string& content) const;
  // Whether the file's first bytes (inflated when `compressed`) look like text, read once
  // per unchanged file.
  bool StartLooksLikeTextRemembered(FileSpecCachedInfo& file, bool compressed);

  Settings mSettings;
  std::unique_ptr<TextStartMemo> mStartMemo;
  std::atomic<bool> mAborted{false};
};
