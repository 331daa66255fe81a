// IndexedTextLayout: lays a document's indexed text out in the text view: its metadata as
// header lines ("Title: …", "People: …", "Keywords: …", "Other Metadata: …", "File
// Metadata: …", "Tags: …") on a header background above the body, a half-height break, then
// the body; plain text when there is no metadata; for a mail message its sender, subject,
// recipients and date. Body lines are broken at 4096 characters.
// No state.
#pragma once

#include <QColor>
#include <QString>

#include "preview/IndexedContent.h"

class MoreTextView;
class QPalette;
class QTextCursor;
class QFont;

namespace IndexedTextLayout {
constexpr int kMaxLineLength = 4096;

// A metadata text as shown: "‖ↂ‖" → " / ", "‖" → line break, "⦚" → " ‧ ", "＝" → ": ".
QString displayValue(const QString& value);
// Metadata attribute items ("key＝value" joined by "‖") with each key replaced by the
// attribute's display name.
QString readableAttributes(const QString& metadata);
// The background of the header lines.
QColor headerColor(const QPalette& palette);

// Lays `content` out in `view` (its text must not be empty or the content have metadata).
void layOut(MoreTextView* view, const IndexedContent& content);
// Lays a mail message out: from its file metadata the sender (bold, a little larger), the
// subject (or title), "To: " the recipients and "Date: " the date received (or modified),
// each line only when it has a value, then the body; all in the variable-width font.
void layOutMail(MoreTextView* view, const IndexedContent& content);
// The values of a list ("⦚" between them) joined by ", ", empty ones left out; null when none.
QString convertToCommaDelimitedList(const QString& list);
// A date text of the index ("yyyy-MM-dd HH:mm", UTC) as a long date with a short time in
// local time; any other text as it is.
QString parseDate(const QString& text);

// One header line: the label in bold (no label: the whole line bold), then the value and a
// line break, on the header background. Nothing for an empty value.
void addLabel(QTextCursor& cursor, const QString& label, const QString& value, const QFont& font, const QColor& text,
              const QColor& background);
// The body: a line break at half the font's size, then the text.
void addPlainText(QTextCursor& cursor, const QString& text, const QFont& font, const QColor& color);
}  // namespace IndexedTextLayout
