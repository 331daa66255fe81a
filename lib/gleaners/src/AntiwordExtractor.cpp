/*
 * Turns a Word file into text by running an external program on it, and reads the title, author
 * and other properties from the file separately. The two results are independent: properties still
 * reach the output fields when the program fails, though the return value then is false.
 */
#include "gleaners/AntiwordExtractor.h"

#include "ChildProcess.h"
#include "DocumentFields.h"
#include "OleSummaryInformation.h"
#include "gleaners/FileSpecCachedInfo.h"

namespace {
constexpr size_t kMaxOutputBytes = size_t(64) << 20;
}  // namespace

AntiwordExtractor::AntiwordExtractor() : BasicExtractor("Antiword") {}

bool AntiwordExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType, QVItemType& itemType,
                                   CFile*) {
  static const char* const sWord[] = {"doc", "dot", nullptr};
  return TakesExtension(metaType, sWord, kQVItemTypeWordProcessing, itemType);
}

bool AntiwordExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&,
                                        std::u16string& content, std::u16string& title,
                                        std::u16string& people, std::u16string& keywords,
                                        std::u16string& otherMetadata,
                                        std::u16string& spotlightAttributes, std::u16string&,
                                        long& date, std::u16string&, bool&, std::string&) {
  // Clears a stop request left from an earlier document, since the child process watches this same
  // flag.
  mAborted = false;
  const std::string& path = file.GetFullPath8bit();
  OleProperties properties;
  const bool hasProperties = OleSummaryInformation::Read(path, properties);

  // UTF-8 output, no line wrapping. The path is absolute, so it is never read as an option.
  std::string output;
  const ChildProcess::Outcome run = ChildProcess::Run(
      mProgram, {"-m", "UTF-8.txt", "-w", "0", path}, mTimeoutSeconds, kMaxOutputBytes, output, &mAborted);
  // Output cut at the 64 MiB limit counts as success whatever the exit status, so a huge document
  // keeps its first part.
  const bool extracted = run.started && !run.aborted && !run.timedOut &&
                         ((run.exitedNormally && run.exitStatus == 0) || run.outputCut);
  if (!extracted && !hasProperties) return false;
  // Tested before the first append, so an aborted run leaves the caller's fields untouched.
  if (mAborted) return false;

  if (extracted) DocumentFields::AppendContent(content, DocumentFields::Trimmed(DocumentFields::FromUTF8(output)));
  OleSummaryInformation::AppendToFields(properties, title, people, keywords, otherMetadata, spotlightAttributes, date);
  return extracted;
}
