// Small text helpers shared by the worker programs. Stateless; safe for concurrent access.
#pragma once

#include <cstdio>
#include <string>

// "‖ↂ‖": stands between the values of a multi-valued text.
inline constexpr char16_t kMetadataSeparator[] = u"\u2016\u2182\u2016";

// Reads one line of `file` into `line` without its line end ("\n", "\r\n"). Returns false at
// the end of the file when nothing was read; a last line without line end is returned.
bool FReadLine(FILE* file, std::string& line);

// Appends `text` to `out`, preceded by "‖ↂ‖" when `out` is not empty. A null text appends
// nothing.
void AppendWithSeparatorString(const char16_t* text, std::u16string& out);
