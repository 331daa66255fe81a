// AntiwordExtractor: Word 97-2003 documents (".doc", ".dot") through the antiword program,
// with the document properties (title, author, keywords, subject, creation time) read from
// the file's summary information.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread (it ends a running antiword). antiword is started with an
// argument vector (never a shell), gets 30 seconds and 64 MiB of output; a file it cannot
// read (not a Word document, damaged, truncated, encrypted) or a run past a bound gives
// false, and the properties found, if any, still count. Throws std::bad_alloc only.
#pragma once

#include <atomic>
#include <string>

#include "gleaners/BasicExtractor.h"

class AntiwordExtractor : public BasicExtractor {
public:
  AntiwordExtractor();
  void AbortHandler() override { mAborted = true; }
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

  // The program run ("antiword", looked up in PATH) and its time limit; tests change them.
  void SetProgram(const std::string& program, double timeoutSeconds) {
    mProgram = program;
    mTimeoutSeconds = timeoutSeconds;
  }

private:
  std::atomic<bool> mAborted{false};
  std::string mProgram = "antiword";
  double mTimeoutSeconds = 30;
};
