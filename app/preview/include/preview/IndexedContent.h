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

  // The longest text the preview shows, for memory's sake: laid out, a text takes some 30
  // bytes per character (its glyphs and lines), so 8 M characters take about 250 MB. A longer
  // one shows its beginning, cut at a line or word break, with a line saying so.
  static constexpr qsizetype kLongestPreviewText = qsizetype(8) << 20;
  // A file shown by its own viewer: its place in the index, no text yet.
  static IndexedContent ofFile(const QString& path, const QString& displayName = QString(), int64_t sourceID = 0,
                               uint64_t documentID = 0) {
    IndexedContent file;
    file.path = path;
    file.displayName = displayName;
    file.sourceID = sourceID;
    file.documentID = documentID;
    return file;
  }
  // `text` itself when it is no longer than `limit`, else its beginning and that line.
  static QString boundedForPreview(const QString& text, qsizetype limit = kLongestPreviewText);

  bool hasMetadata() const {
    return !title.isEmpty() || !people.isEmpty() || !keywords.isEmpty() || !otherMetadata.isEmpty() ||
           !spotlightMetadata.isEmpty() || !tags.isEmpty();
  }
};
