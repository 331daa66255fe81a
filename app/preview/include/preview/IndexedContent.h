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

  bool hasMetadata() const {
    return !title.isEmpty() || !people.isEmpty() || !keywords.isEmpty() || !otherMetadata.isEmpty() ||
           !spotlightMetadata.isEmpty() || !tags.isEmpty();
  }
};
