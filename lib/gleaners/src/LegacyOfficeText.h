// LegacyOfficeText: the text of Excel and PowerPoint 97-2003 files through catdoc's
// programs: xls2csv for workbooks (one line per row, cells separated by tabs, a blank line
// between sheets), catppt for presentations (one block per slide).
//
// The program is started through ChildProcess with an argument vector (never a shell) whose
// last element is the file's absolute path, so that it is never read as an option; it
// writes UTF-8, gets a time and an output limit and is killed past them or when the abort
// flag is set. Both programs report a file they cannot read on their error output and
// still exit with 0, so a run counts only when it wrote some text. Stateless; safe for
// concurrent use. Throws std::bad_alloc only.
#pragma once

#include <atomic>
#include <string>

namespace LegacyOfficeText {

enum class Format { kWorkbook, kPresentation };

// The programs run (looked up in PATH when they hold no "/") and their time limit.
struct Programs {
  std::string workbook = "xls2csv";
  std::string presentation = "catppt";
  double timeoutSeconds = 30;
};

// Output kept of one run; a longer one is cut there and what was read counts.
constexpr size_t kMaxOutputBytes = size_t(64) << 20;

// Replaces `text` with the document's text; false when the program did not start, was
// killed for its time or by `aborted`, failed, or wrote no text.
bool Read(const Programs& programs, Format format, const std::string& absolutePath,
          const std::atomic<bool>* aborted, std::u16string& text);

}  // namespace LegacyOfficeText
