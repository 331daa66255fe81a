// IndexedTextLayout: lays a document's indexed text out in the text view: its metadata as
// header lines ("Title: …", "People: …", "Keywords: …", "Other Metadata: …", "File
// Metadata: …", "Tags: …") on a header background above the body, a half-height break, then
// the body; plain text when there is no metadata. Body lines are broken at 4096 characters.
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

// One header line: the label in bold (no label: the whole line bold), then the value and a
// line break, on the header background. Nothing for an empty value.
void addLabel(QTextCursor& cursor, const QString& label, const QString& value, const QFont& font, const QColor& text,
              const QColor& background);
// The body: a line break at half the font's size, then the text.
void addPlainText(QTextCursor& cursor, const QString& text, const QFont& font, const QColor& color);
}  // namespace IndexedTextLayout
