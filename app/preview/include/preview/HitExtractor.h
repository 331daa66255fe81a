// HitExtractor: the excerpt listed for one hit: the hit with some words around it, cut at
// word boundaries, between two ellipses, on one line. No state.
#pragma once

#include <QString>

namespace HitExtractor {
struct Range {
  qsizetype location = 0, length = 0;
  bool operator==(const Range&) const = default;
};

// Whether the character at `index` of `text` is not part of a word (its code units are not
// all letters, numbers or non-spacing marks); `separator` then gets its place and length.
bool isWordSeparatorIn(const QString& text, qsizetype index, Range* separator);

// The excerpt around `hit`, reaching about `extension` characters to each side (the nearest
// word boundary to that point); with `extension` <= 0 the hit alone. `highlight`, when given,
// gets the hit's range inside the excerpt.
QString getExcerptFrom(const QString& text, Range hit, qsizetype extension, Range* highlight);

// The extension of an excerpt from the excerpt-length setting (0…1; negative: none set).
qsizetype extensionForCursor(double cursor);
}  // namespace HitExtractor
