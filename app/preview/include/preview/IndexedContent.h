// IndexedContent: what the index holds for one document, as the engine delivers it to the
// preview (the indexed text and its metadata texts, with the index's separators in them).
// A plain value.
#pragma once

#include <QString>
#include <cstdint>

struct IndexedContent {
  QString path;
  int64_t sourceID = 0;
  uint64_t documentID = 0;
  QString text, title, people, keywords, otherMetadata, spotlightMetadata, displayName, tags;

  // The longest text the preview lays out and colours at once. A text view lays out and
  // recolours a longer one in stretches that freeze the window for seconds, so the preview
  // shows its beginning, cut at a line or word break, with a line saying so.
  static constexpr qsizetype kLongestPreviewText = qsizetype(1) << 20;
  // `text` itself when it is short enough, else its beginning and that line.
  static QString boundedForPreview(const QString& text);

  bool hasMetadata() const {
    return !title.isEmpty() || !people.isEmpty() || !keywords.isEmpty() || !otherMetadata.isEmpty() ||
           !spotlightMetadata.isEmpty() || !tags.isEmpty();
  }
};
