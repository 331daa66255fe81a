#include "LegacyOfficeText.h"

#include <vector>

#include "ChildProcess.h"
#include "DocumentFields.h"

namespace LegacyOfficeText {

bool Read(const Programs& programs, Format format, const std::string& absolutePath,
          const std::atomic<bool>* aborted, std::u16string& text) {
  text.clear();
  if (absolutePath.empty() || absolutePath[0] != '/') return false;  // a relative one could pass for an option
  // UTF-8 output; cells unquoted and separated by tabs, sheets and slides by a line end
  // rather than a form feed.
  const bool workbook = format == Format::kWorkbook;
  std::vector<std::string> arguments = {"-d", "utf-8", "-b", "\n"};
  if (workbook) arguments.insert(arguments.end(), {"-q", "0", "-c", "\t"});
  arguments.push_back(absolutePath);
  std::string output;
  const ChildProcess::Outcome run =
      ChildProcess::Run(workbook ? programs.workbook : programs.presentation, arguments, programs.timeoutSeconds,
                        kMaxOutputBytes, output, aborted);
  const bool ranToItsEnd = run.started && !run.aborted && !run.timedOut &&
                           ((run.exitedNormally && run.exitStatus == 0) || run.outputCut);
  if (!ranToItsEnd) return false;
  text = DocumentFields::Trimmed(DocumentFields::FromUTF8(output));
  return !text.empty();
}

}  // namespace LegacyOfficeText
