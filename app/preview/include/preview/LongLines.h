// LongLines: breaks the over-long lines of a document's indexed text before it is shown, so
// that the text view never lays out one line of megabytes. No state.
#pragma once

#include <QString>

namespace LongLines {
// `text` with a line feed put into every run of more than `maxLength` characters without a
// line end (LF, CR, U+0085, U+2028, U+2029): at the last white space of the run (replaced),
// else after its last punctuation, else before its last other non-alphanumeric character,
// else after `maxLength` characters. Text without such runs comes back unchanged.
QString wrapLongLines(const QString& text, int maxLength);
}  // namespace LongLines
